// Standard input and output as the program's console. Output is buffered and handed to the
// system before every read, when the buffer is full and at flush(); when it goes to a
// terminal, also at the end of every line, so that progress shows as it happens. Input is read one
// line at a time under the program's line rules; from a terminal, optionally with line editing,
// which shows the start of the current output line (the prompt) itself.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "lines/byte_source.h"
#include "lines/line_reader.h"
#include "platform/file_system.h"
#include "platform/output_order.h"

namespace veskan::platform {

class Console {
 public:
  /// With line_editing, input from a terminal is read through the line editor when the
  /// output goes to a terminal too.
  Console(int input_fd, int output_fd, bool line_editing = false);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  Console(Console&&) = delete;
  Console& operator=(Console&&) = delete;
  ~Console();

  /// Writes text with no line end.
  void write(std::string_view text);
  /// Writes text and a line end.
  void writeLine(std::string_view text);
  /// Reads one line, at most capacity characters; the rest of a longer line stays pending
  /// for the next read. Throws EndError once standard input is used up.
  void readLine(Line& line, int capacity = LINE_CAPACITY);
  /// Hands the buffered output to the system.
  void flush();
  /// At a terminal, hands the unfinished output line to the system now, so that it shows
  /// before a long piece of work; elsewhere the bytes stay buffered.
  void showUnfinishedLine();
  /// True when standard input is a terminal.
  bool inputIsTerminal() const;
  /// True when file is the very file that standard output writes to, so that the order of
  /// the bytes written to both is seen in one place.
  bool outputIsSameFileAs(const FileIdentity& file) const;
  /// True when the output may wait in the buffer: it goes to a pipe or a file, not to a
  /// terminal, which shows every line at once.
  bool outputMayWait() const { return !output_is_terminal_; }
  /// How many bytes of output wait in the buffer.
  std::size_t heldOutputSize() const { return pending_output_.size(); }
  /// Takes back the output that waits beyond its first size bytes.
  void dropHeldOutputFrom(std::size_t size);

  /// The order of this console's text and the output file's bytes, which the output file
  /// joins while it is open.
  OutputOrder& order() { return order_; }

 private:
  void restoreHeldPrompt();
  /// Writes the first size bytes of the buffered output and drops them, even on failure.
  void handOver(std::size_t size);
  void flushBeforeRead();

  int input_fd_;
  int output_fd_;
  bool output_is_terminal_ = false;
  dev_t output_device_ = 0;
  ino_t output_inode_ = 0;
  std::string held_prompt_;  // the start of the current output line, shown by the line editor
  std::unique_ptr<lines::ByteSource> input_;
  bool editing_ = false;
  lines::LineReader reader_;
  std::string pending_output_;
  OutputOrder order_{*this};
};

/// How far a write got: the bytes written, and the errno of the write that failed (0: none).
struct WriteEnd {
  std::size_t written = 0;
  int error = 0;
};

/// Writes bytes to fd up to their end or the first failed write. A write cut short by a
/// signal goes on, unless interruptible and a stop is noted: then it ends with EINTR. A
/// worker passes false, since it never reads the signal note.
WriteEnd writeFrom(int fd, std::string_view bytes, bool interruptible);
/// Throws the failure that ended a write: Interrupted for a noted stop, else DeviceError.
void throwIfFailed(const WriteEnd& end);
/// Writes all of bytes to fd; throws as throwIfFailed.
void writeAll(int fd, std::string_view bytes);

}  // namespace veskan::platform
