#include "files/output_file.h"

#include <string>

#include "general/tuning.h"
#include "lines/line_ends.h"
#include "platform/failure.h"

namespace veskan {
namespace {

// A piece is handed on whole, to the writer thread of a large file or to the system; the
// buffer holds a piece and the largest reservation beyond it.
constexpr std::size_t PIECE_SIZE = tuning::pick<std::size_t>(std::size_t{1} << 20, 61);
constexpr std::size_t WRITE_BUFFER_SIZE = PIECE_SIZE + lines::LineSink::MAX_RESERVE;

}  // namespace

OutputFile::OutputFile(platform::FileSystem& file_system, platform::Console& console,
                       platform::TextOutput::Writing writing)
    : console_(console),
      file_(file_system, console.order(), *this, WRITE_BUFFER_SIZE, PIECE_SIZE, writing) {}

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
