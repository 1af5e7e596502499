#include "files/output_file.h"

#include <new>
#include <string>

#include "general/tuning.h"
#include "lines/line_ends.h"
#include "platform/failure.h"
#include "platform/jobs.h"

namespace veskan {
namespace {

// A piece is handed on whole, to the piece writer or to the system; the buffer holds a
// piece and the largest reservation beyond it.
constexpr std::size_t PIECE_SIZE = tuning::pick<std::size_t>(std::size_t{1} << 20, 61);
constexpr std::size_t BUFFER_SIZE = PIECE_SIZE + lines::LineSink::MAX_RESERVE;

// Runs work, which writes to the file, turning the platform's failures into the module's.
template <typename Work>
void mapFailures(Work work) {
  try {
    work();
  } catch (const platform::StatusError&) {
    throw OutputFile::FileNotOpen();
  } catch (const platform::Failure&) {
    throw OutputFile::DiskFull();
  }
}

}  // namespace

OutputFile::OutputFile(platform::FileSystem& file_system, platform::Console& console,
                       Writing writing)
    : file_system_(file_system), console_(console), writing_(writing) {}

OutputFile::~OutputFile() {
  if (isOpen()) console_.watch(nullptr);
}

void OutputFile::create(std::string_view name) {
  if (isOpen()) throw platform::StatusError();
  file_ = file_system_.create(name);
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(BUFFER_SIZE);
  used_ = 0;
  console_writes_here_ = console_.outputIsSameFileAs(file_.identity());
  // Only a regular file: a write to anything else may wait without end (a pipe without a
  // reader), and only the main thread can stop that wait.
  beside_ = writing_ == Writing::BESIDE && file_.identity().regular && !console_writes_here_;
  console_.watch(this);
}

void OutputFile::open(std::string_view name) {
  try {
    create(name);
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
    console_.readAnswer(answer, ANSWER_CAPACITY);
    try {
      create(answer.view());
      return;
    } catch (const platform::NameError&) {
      console_.writeLine(std::string(" Cannot create ").append(answer.view()));
    }
  }
}

void OutputFile::close() {
  if (!isOpen()) throw FileNotOpen();
  // The file is closed whatever happens to its last bytes.
  struct CloseOnExit {
    OutputFile& output;
    ~CloseOnExit() {
      output.console_.watch(nullptr);
      output.writer_.reset();
      output.file_.close();
    }
  } close_on_exit{*this};
  mapFailures([&] {
    flush();
    writer_.reset();
    if (const int error = file_.close(); error != 0) throw platform::DeviceError(error);
  });
}

void OutputFile::write(const Line& line) {
  lines::writeLine(*this, line.view());
}

char* OutputFile::reserve(std::size_t size) {
  mapFailures([&] {
    if (!isOpen()) throw platform::StatusError();
    if (used_ >= PIECE_SIZE || size > BUFFER_SIZE - used_) handOnPiece();
  });
  return buffer_.get() + used_;
}

void OutputFile::beforeConsoleUse() {
  try {
    flush();
  } catch (const platform::Failure&) {
    throw DiskFull();
  }
}

void OutputFile::handOnPiece() {
  if (!writer_ && beside_ && platform::usableProcessors() > 1) startWriter();
  if (!writer_) {
    flush();
    return;
  }
  const std::size_t used = used_;
  used_ = 0;
  try {
    writer_->handOver(buffer_, used);
  } catch (...) {
    // Reported once: the pieces after the failure go with the writer.
    writer_.reset();
    throw;
  }
}

void OutputFile::startWriter() {
  try {
    writer_ = std::make_unique<PieceWriter>(file_system_, file_, BUFFER_SIZE);
  } catch (const std::bad_alloc&) {
  }
  // Without a worker or the memory for one, the file is written as on one processor.
  if (!writer_ || !writer_->beside()) {
    writer_.reset();
    beside_ = false;
  }
}

void OutputFile::flush() {
  if (!isOpen()) return;
  if (writer_) {
    try {
      writer_->finish();
    } catch (...) {
      used_ = 0;
      writer_.reset();
      throw;
    }
  }
  if (used_ == 0) return;
  const std::size_t used = used_;
  used_ = 0;
  if (console_writes_here_) console_.flush();
  platform::throwIfFailed(file_system_.write(file_, {buffer_.get(), used}, true));
}

}  // namespace veskan
