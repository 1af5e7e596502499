#include "files/ordered_console.h"

#include <algorithm>
#include <new>

#include "general/tuning.h"
#include "platform/failure.h"
#include "platform/processors.h"
#include "platform/signals.h"

namespace veskan {
namespace {

// A buffer is passed on whole, to the buffer writer or to the system; it holds BUFFER_FILL
// bytes and the largest reservation beyond them.
constexpr std::size_t BUFFER_FILL = tuning::pick<std::size_t>(std::size_t{1} << 20, 61);
constexpr std::size_t BUFFER_SIZE = BUFFER_FILL + lines::LineSink::MAX_RESERVE;
// Held text beyond this is handed over with its bytes, as the console would write it out.
constexpr std::size_t MAX_HELD_TEXT = Console::OUTPUT_FLUSH_SIZE;

}  // namespace

OrderedConsole::OrderedConsole(Console& console, Writing writing)
    : console_(console), writing_(writing) {}

void OrderedConsole::write(std::string_view text) {
  if (file_ == nullptr) {
    console_.write(text);
    return;
  }
  if (!holding_) {
    handingOver([&] { flush(); });
    console_.write(text);
    return;
  }
  noteWrite();
  held_text_ += text;
  if (held_text_.size() >= MAX_HELD_TEXT ||
      (console_.outputIsTerminal() && text.find('\n') != std::string_view::npos)) {
    settle();
  }
}

void OrderedConsole::writeLine(std::string_view text) {
  write(text);
  write("\n");
}

void OrderedConsole::showUnfinishedLine() {
  if (!console_.outputIsTerminal()) return;
  settle();
  console_.flush();
}

void OrderedConsole::showBeforeWait() {
  settle();
  console_.flushBeforeRead();
}

void OrderedConsole::attach(platform::FileSystem& file_system, const platform::OpenFile& file) {
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(BUFFER_SIZE);
  file_system_ = &file_system;
  file_ = &file;
  used_ = 0;
  handed_ = 0;
  part_begun_at_ = 0;
  holding_ = false;
  noted_ = 0;
  writes_.clear();
  parts_.clear();
  console_writes_here_ = console_.outputIsSameFileAs(file.identity());
  // Only a regular file: a write to anything else may wait without end (a pipe without a
  // reader), and only the main thread can stop that wait.
  beside_ = writing_ == Writing::BESIDE && file.identity().regular && !console_writes_here_;
}

void OrderedConsole::detach() {
  if (file_ == nullptr) return;
  struct ReleaseOnExit {
    OrderedConsole& order;
    ~ReleaseOnExit() { order.release(); }
  } release_on_exit{*this};
  handingOver([&] {
    flush();
    writer_.reset();
  });
  giveBackRoom();
  releaseText();
}

void OrderedConsole::release() noexcept {
  writer_.reset();
  if (file_ != nullptr) giveBackRoom();
  file_ = nullptr;
  holding_ = false;
  used_ = 0;
  writes_.clear();
  parts_.clear();
  try {
    releaseText();
  } catch (const platform::Failure&) {
    // The console's own failure: nothing is left to report it to.
  }
}

void OrderedConsole::startPart(std::string_view name) {
  if (file_ == nullptr) return;
  // Held bytes stay in order only when the console writes elsewhere.
  holding_ = !console_writes_here_;
  if (parts_.size() == MAX_PARTS || !holding_) {
    if (holding_) settle();
    parts_.clear();
  }
  parts_.emplace_back(name);
  part_begun_at_ = handed_ + used_;
}

void OrderedConsole::settle() {
  if (file_ == nullptr) return;
  handingOver([&] { flush(); });
  writes_.clear();
  noted_ = handed_;
  releaseText();
}

void OrderedConsole::writeFileBytes(std::string_view bytes) {
  if (file_ == nullptr) throw platform::StatusError();
  handingOver([&] {
    flush();
    handToSystem(bytes);
  });
}

void OrderedConsole::expectFileBytes(std::uint64_t size) {
  if (file_ == nullptr || !file_->identity().regular || console_writes_here_) return;
  room_set_aside_ |= file_system_->setAsideRoom(*file_, handed_ + used_, size);
}

char* OrderedConsole::reserve(std::size_t size) {
  if (file_ == nullptr) throw platform::StatusError();
  if (used_ >= BUFFER_FILL || size > BUFFER_SIZE - used_) handingOver([&] { passBufferOn(); });
  return buffer_.get() + used_;
}

void OrderedConsole::noteWrite() {
  const std::uint64_t given = handed_ + used_;
  if (given == noted_) return;
  if (writes_.size() == MAX_WRITES) {
    settle();
    return;
  }
  writes_.push_back({given, held_text_.size(), parts_.size() - 1});
  noted_ = given;
}

template <typename Work>
void OrderedConsole::handingOver(Work work) {
  try {
    work();
  } catch (const platform::Failure& failure) {
    // A write past the file size limit ends the program here when a worker made it, as it
    // would have ended it at the write on this thread: before any text after that write shows.
    platform::raiseFileSizeSignalFor(failure);
    throw DiskFull(meetFailure());
  }
}

std::string OrderedConsole::meetFailure() {
  const std::string at_hand = parts_.empty() ? std::string() : parts_.back();
  std::string part = at_hand;
  const auto struck = std::find_if(writes_.begin(), writes_.end(),
                                   [&](const HeldWrite& held) { return held.end > failed_at_; });
  if (struck != writes_.end()) {
    held_text_.resize(struck->text);
    part = parts_[struck->part];
  }
  // The bytes after the failure are dropped; later writes go on from where it stopped.
  used_ = 0;
  handed_ = failed_at_;
  noted_ = failed_at_;
  writes_.clear();
  if (!parts_.empty()) parts_.assign(1, at_hand);
  // The failure is what the caller must hear of: a failure of the console here is dropped.
  try {
    releaseText();
  } catch (const platform::Failure&) {
  }
  return part;
}

void OrderedConsole::releaseText() {
  if (held_text_.empty()) return;
  const std::string text = std::exchange(held_text_, std::string());
  console_.write(text);
}

void OrderedConsole::passBufferOn() {
  // Only a part that fills a buffer by itself is worth a writer: for small parts it gains
  // nothing and costs a thread.
  if (!writer_ && beside_ && part_begun_at_ <= handed_ && platform::usableProcessors() > 1) {
    startWriter();
  }
  if (!writer_) {
    flush();
    return;
  }
  const std::size_t used = used_;
  used_ = 0;
  try {
    writer_->write(buffer_, used, handed_);
    handed_ += used;
  } catch (...) {
    // Reported once: the buffers after the failure go with the writer. A stop during the
    // wait fails no byte.
    failed_at_ = writer_->failedAt().value_or(handed_ + used);
    writer_.reset();
    throw;
  }
}

void OrderedConsole::startWriter() {
  try {
    writer_ = std::make_unique<BufferWriter>(*file_system_, *file_, BUFFER_SIZE);
  } catch (const std::bad_alloc&) {
  }
  // Without a worker or the memory for one, the file is written as on one processor.
  if (!writer_ || !writer_->beside()) {
    writer_.reset();
    beside_ = false;
  }
}

void OrderedConsole::flush() {
  if (file_ == nullptr) return;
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
  handToSystem({buffer_.get(), used});
}

void OrderedConsole::handToSystem(std::string_view bytes) {
  if (console_writes_here_) console_.flush();
  const platform::WriteEnd end = file_system_->write(*file_, bytes, true);
  handed_ += end.written;
  failed_at_ = handed_;
  platform::throwIfFailed(end);
}

void OrderedConsole::giveBackRoom() noexcept {
  if (!room_set_aside_) return;
  room_set_aside_ = false;
  file_system_->giveBackRoomBeyondEnd(*file_);
}

}  // namespace veskan
