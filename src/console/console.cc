#include "console/console.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "editor/edited_input.h"
#include "platform/byte_source.h"
#include "platform/descriptor.h"
#include "platform/failure.h"
#include "platform/signals.h"
#include "platform/terminal_modes.h"

namespace veskan {
namespace {

constexpr std::size_t INPUT_BUFFER_SIZE = 4096;

}  // namespace

Console::Console(int input_fd, int output_fd, Completer completer)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      completer_(std::move(completer)),
      input_is_terminal_(platform::isTerminal(input_fd)),
      output_is_terminal_(platform::isTerminal(output_fd)),
      output_identity_(platform::identityOfDescriptor(output_fd)),
      input_(std::make_unique<platform::DescriptorSource>(input_fd, /*may_wait=*/true)),
      reader_(INPUT_BUFFER_SIZE) {
  // The output buffer is made once, here, and never grows: a report can always be written.
  pending_output_.reserve(OUTPUT_FLUSH_SIZE);
  // Ctrl-D typed as the first key of a session ends it at once, as it does on an empty line.
  if (input_is_terminal_) reader_.giveEmptyInputNoLine();
  reader_.start(*input_);
}

Console::~Console() {
  try {
    flush();
  } catch (const platform::Failure&) {
    // Nothing is left to report a failed last write to.
  }
}

void Console::write(std::string_view text) {
  // The buffer is filled up to its size and handed over, as often as the text takes.
  while (!text.empty()) {
    const std::size_t room =
        OUTPUT_FLUSH_SIZE - std::min(pending_output_.size(), OUTPUT_FLUSH_SIZE);
    const std::string_view part = text.substr(0, room);
    text.remove_prefix(part.size());
    pending_output_ += part;
    if (pending_output_.size() >= OUTPUT_FLUSH_SIZE) {
      flush();
    } else if (output_is_terminal_ && part.find('\n') != std::string_view::npos) {
      // Complete lines only: an unfinished one may be the line editor's prompt.
      writeOut(pending_output_.rfind('\n') + 1);
    }
  }
}

void Console::showUnfinishedLine() {
  if (output_is_terminal_) flush();
}

void Console::writeLine(std::string_view text) {
  write(text);
  write("\n");
}

std::unique_ptr<EditedInput> Console::openEditor(Completer completer) {
  // The editor echoes what is typed; that belongs on a terminal, not in redirected output.
  if (!completer || !input_is_terminal_ || !output_is_terminal_) return nullptr;
  return EditedInput::open(input_fd_, output_fd_, held_prompt_, std::move(completer));
}

void Console::editTypedLines() {
  if (edited_ != nullptr) return;
  std::unique_ptr<EditedInput> edited = openEditor(std::move(completer_));
  if (!edited) return;
  edited_ = edited.get();
  input_ = std::move(edited);
  reader_.start(*input_);
}

void Console::readAnswer(Line& answer, int capacity) {
  // The answer's own editor, when there is none for every line, goes once it is read, and
  // the terminal is read plainly again.
  struct Restore {
    Console& console;
    std::unique_ptr<lines::ByteSource> plain;
    ~Restore() {
      if (console.edited_ != nullptr) {
        console.edited_->useHistory(EditedInput::History::COMMANDS);
      }
      if (plain) {
        console.edited_ = nullptr;
        console.input_ = std::move(plain);
        console.reader_.start(*console.input_);
      }
    }
  } restore{*this, nullptr};
  if (edited_ == nullptr) {
    if (std::unique_ptr<EditedInput> own = openEditor(completer_)) {
      edited_ = own.get();
      restore.plain = std::exchange(input_, std::move(own));
      reader_.start(*input_);
    }
  }
  if (edited_ != nullptr) edited_->useHistory(EditedInput::History::ANSWERS);
  readTyped(answer, capacity);
}

void Console::readLine(Line& line, int capacity) {
  readTyped(line, capacity);
}

void Console::readTyped(Line& line, int capacity) {
  if (edited_ != nullptr) {
    // The line editor shows the unfinished output line itself, as its prompt. When the read
    // needs no new line from the terminal, that text is written as usual, in the same order.
    const std::size_t line_start = pending_output_.rfind('\n') + 1;
    held_prompt_ = pending_output_.substr(line_start);
    pending_output_.resize(line_start);
  }
  flushBeforeRead();
  try {
    reader_.read(line, capacity);
  } catch (const lines::NoLineLeft&) {
    endOfInput();
  } catch (const platform::DeviceError&) {
    // Input that cannot be read any more (a closed descriptor, say) has ended.
    endOfInput();
  } catch (const platform::Interrupted&) {
    restoreHeldPrompt();
    if (inputIsTerminal()) endLineAfterStop();
    throw;
  } catch (...) {
    restoreHeldPrompt();
    throw;
  }
  restoreHeldPrompt();
  flushBeforeRead();
}

void Console::endOfInput() {
  restoreHeldPrompt();
  if (input_is_terminal_) {
    // The system sends a hang-up's SIGHUP to the terminal's session leader alone: in a
    // shell's job the end of input may be all that tells of it.
    if (platform::hungUp(input_fd_)) platform::raiseHangUp();
    // An end typed at the terminal ends this read; the terminal goes on giving lines.
    reader_.start(*input_);
  }
  // A stop noted as the input ends (the hang-up's SIGHUP, say) is what ends the program.
  platform::throwIfInterrupted();
  throw platform::EndError();
}

// The stop is what the caller must hear of: a failed write of the line end is dropped.
void Console::endLineAfterStop() {
  try {
    write("\n");
  } catch (const platform::Failure&) {
  }
}

void Console::restoreHeldPrompt() {
  // Into the buffer as it is, which keeps its size.
  if (held_prompt_.empty()) return;
  pending_output_.assign(held_prompt_);
  held_prompt_.clear();
}

void Console::flushBeforeRead() {
  try {
    flush();
  } catch (const platform::Failure&) {
  }
}

void Console::flush() {
  writeOut(pending_output_.size());
}

void Console::writeOut(std::size_t size) {
  if (size == 0) return;
  size = std::min(size, pending_output_.size());
  // The bytes are dropped even when the write fails, so one failure is reported once.
  struct DropOnExit {
    std::string& bytes;
    std::size_t size;
    ~DropOnExit() { bytes.erase(0, size); }
  } drop{pending_output_, size};
  try {
    platform::writeAll(output_fd_, std::string_view(pending_output_).substr(0, size));
  } catch (const platform::DeviceError& failure) {
    if (output_error_ == 0) output_error_ = failure.error_number;
    throw;
  }
}

bool Console::outputIsSameFileAs(const platform::FileIdentity& file) const {
  return output_identity_ && file.device == output_identity_->device &&
         file.inode == output_identity_->inode;
}

}  // namespace veskan
