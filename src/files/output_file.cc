#include "files/output_file.h"

#include <string>

#include "lines/line_ends.h"
#include "platform/failure.h"

namespace veskan {
namespace {

constexpr std::size_t WRITE_BUFFER_SIZE = std::size_t{128} * 1024;
static_assert(WRITE_BUFFER_SIZE >= lines::LineSink::MAX_RESERVE);

}  // namespace

OutputFile::OutputFile(platform::FileSystem& file_system, platform::Console& console)
    : console_(console), file_(file_system, console.order(), *this, WRITE_BUFFER_SIZE) {}

template <typename Work>
void OutputFile::mapFailures(Work work) {
  try {
    work();
  } catch (const platform::StatusError&) {
    throw FileNotOpen();
  } catch (const platform::Failure&) {
    throw DiskFull();
  }
}

void OutputFile::open(std::string_view name) {
  try {
    file_.create(name);
  } catch (const platform::StatusError&) {
    throw FileAlreadyOpen();
  } catch (const platform::UseError&) {
    throw CannotCreateFile();
  } catch (const platform::NameError&) {
    openUnderNewName(name);
  }
}

void OutputFile::openUnderNewName(std::string_view refused_name) {
  if (isOpen()) throw FileAlreadyOpen();
  console_.writeLine(std::string(" Cannot create ").append(refused_name));
  Line answer;
  for (;;) {
    console_.write(" Enter New File Name: ");
    console_.readLine(answer, ANSWER_CAPACITY);
    try {
      file_.create(answer.view());
      return;
    } catch (const platform::NameError&) {
      console_.writeLine(std::string(" Cannot create ").append(answer.view()));
    }
  }
}

void OutputFile::close() {
  mapFailures([&] { file_.close(); });
}

void OutputFile::write(const Line& line) {
  lines::writeLine(*this, line.view());
}

char* OutputFile::reserve(std::size_t size) {
  char* room = nullptr;
  mapFailures([&] { room = file_.reserve(size); });
  return room;
}

void OutputFile::handOver() {
  try {
    file_.flush();
  } catch (const platform::Failure&) {
    throw DiskFull();
  }
}

}  // namespace veskan
