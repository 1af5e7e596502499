#include "files/output_file.h"

#include <algorithm>
#include <new>
#include <string>

#include "general/tuning.h"
#include "lines/line_ends.h"
#include "pipeline/jobs.h"
#include "platform/failure.h"
#include "platform/processors.h"

namespace veskan {
namespace {

// A piece is handed on whole, to the piece writer or to the system; the buffer holds a
// piece and the largest reservation beyond it.
constexpr std::size_t PIECE_SIZE = tuning::pick<std::size_t>(std::size_t{1} << 20, 61);
constexpr std::size_t BUFFER_SIZE = PIECE_SIZE + lines::LineSink::MAX_RESERVE;

}  // namespace

OutputFile::OutputFile(platform::FileSystem& file_system, Console& console, Writing writing)
    : file_system_(file_system), console_(console), writing_(writing) {}

OutputFile::~OutputFile() {
  if (isOpen()) console_.watch(nullptr);
}

void OutputFile::create(std::string_view name) {
  if (isOpen()) throw platform::StatusError();
  file_ = file_system_.create(name);
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(BUFFER_SIZE);
  used_ = 0;
  handed_ = 0;
  holding_ = false;
  marked_ = 0;
  marks_.clear();
  parts_.clear();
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
  handingOver([&] {
    flush();
    writer_.reset();
  });
  if (const int error = file_.close(); error != 0) throw DiskFull();
}

void OutputFile::write(const Line& line) {
  lines::writeLine(*this, line.view());
}

void OutputFile::startPart(std::string_view name) {
  if (!isOpen()) throw FileNotOpen();
  // Held bytes stay in order only when the console writes elsewhere.
  holding_ = !console_writes_here_;
  if (parts_.size() == MAX_PARTS || !holding_) {
    if (holding_) settle();
    parts_.clear();
  }
  parts_.emplace_back(name);
}

void OutputFile::settle() {
  if (!isOpen()) return;
  handingOver([&] { flush(); });
  marks_.clear();
  marked_ = handed_;
}

char* OutputFile::reserve(std::size_t size) {
  if (!isOpen()) throw FileNotOpen();
  if (used_ >= PIECE_SIZE || size > BUFFER_SIZE - used_) handingOver([&] { handOnPiece(); });
  return buffer_.get() + used_;
}

void OutputFile::beforeConsoleUse() {
  if (!isOpen()) return;
  if (!holding_) {
    handingOver([&] { flush(); });
    return;
  }
  const std::uint64_t given = handed_ + used_;
  if (given == marked_) return;
  if (marks_.size() == MAX_MARKS) {
    settle();
    return;
  }
  marks_.push_back({given, console_.written(), parts_.size() - 1});
  marked_ = given;
}

void OutputFile::beforeHandOver() {
  if (holding_) settle();
}

template <typename Work>
void OutputFile::handingOver(Work work) {
  try {
    work();
  } catch (const platform::StatusError&) {
    throw FileNotOpen();
  } catch (const platform::Failure&) {
    throw DiskFull(charge());
  }
}

std::string OutputFile::charge() {
  const std::string at_hand = parts_.empty() ? std::string() : parts_.back();
  std::string part = at_hand;
  const auto struck = std::find_if(marks_.begin(), marks_.end(),
                                   [&](const Mark& mark) { return mark.end > failed_at_; });
  if (struck != marks_.end()) {
    console_.cutBack(struck->console);
    part = parts_[struck->part];
  }
  // The bytes after the failure are dropped; later writes go on from where it stopped.
  used_ = 0;
  handed_ = failed_at_;
  marked_ = failed_at_;
  marks_.clear();
  if (!parts_.empty()) parts_.assign(1, at_hand);
  return part;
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
    writer_->handOver(buffer_, used, handed_);
    handed_ += used;
  } catch (...) {
    // Reported once: the pieces after the failure go with the writer. A stop during the
    // wait fails no byte.
    failed_at_ = writer_->failedAt().value_or(handed_ + used);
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
      failed_at_ = writer_->failedAt().value_or(handed_ + used_);
      used_ = 0;
      writer_.reset();
      throw;
    }
  }
  if (used_ == 0) return;
  const std::size_t used = used_;
  used_ = 0;
  if (console_writes_here_) console_.flush();
  const platform::WriteEnd end = file_system_.write(file_, {buffer_.get(), used}, true);
  handed_ += end.written;
  failed_at_ = handed_;
  platform::throwIfFailed(end);
}

}  // namespace veskan
