#include "files/output_file.h"

#include <string>

#include "platform/failure.h"
#include "platform/line_ends.h"

namespace veskan {
namespace {

constexpr std::size_t WRITE_BUFFER_SIZE = std::size_t{128} * 1024;
// writeLines converts this much at a time, which takes at most half of the buffer.
constexpr std::size_t LINES_SLICE = std::size_t{32} * 1024;

}  // namespace

OutputFile::OutputFile(platform::FileSystem& file_system, platform::Console& console)
    : console_(console), file_(file_system, console, WRITE_BUFFER_SIZE) {
  console_.setBeforeUse([this] { flushPending(); });
}

OutputFile::~OutputFile() {
  console_.setBeforeUse(nullptr);
}

template <typename Work>
void OutputFile::handOver(Work work) {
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
  handOver([&] { file_.close(); });
}

void OutputFile::write(const Line& line) {
  handOver([&] {
    file_.write(line.view());
    file_.write("\r\n");
  });
}

void OutputFile::writeLines(std::string_view lines) {
  handOver([&] {
    char before = 0;
    for (std::size_t at = 0; at < lines.size(); at += LINES_SLICE) {
      const std::string_view slice = lines.substr(at, LINES_SLICE);
      char* const room = file_.reserve(2 * slice.size());
      file_.commit(platform::withCarriageReturns(slice, before, room));
      before = slice.back();
    }
  });
}

void OutputFile::flushPending() {
  try {
    file_.flush();
  } catch (const platform::Failure&) {
    throw DiskFull();
  }
}

}  // namespace veskan
