// Standard input and output as the program's console. Output is buffered and handed to the
// system before every read, when the buffer is full and at flush(); when it goes to a
// terminal, also at the end of every line, so that progress shows as it happens. Input is read one
// line at a time under the program's line rules; from a terminal, optionally with line editing,
// which shows the start of the current output line (the prompt) itself.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "editor/edited_input.h"
#include "lines/byte_source.h"
#include "lines/line_reader.h"
#include "platform/file_system.h"

namespace veskan {

class Console {
 public:
  /// Given a completer, input from a terminal can be read through the line editor, whose
  /// Tab key asks it, when the output goes to a terminal too (see editTypedLines).
  Console(int input_fd, int output_fd, Completer completer = {});
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  Console(Console&&) = delete;
  Console& operator=(Console&&) = delete;
  ~Console();

  /// Writes text with no line end.
  void write(std::string_view text);
  /// Writes text and a line end.
  void writeLine(std::string_view text);
  /// From now on, lines typed at the terminal are read through the line editor, which
  /// takes the terminal over while it waits for a line. Until then the terminal's modes are
  /// left alone, and typed lines are read as the terminal gives them. Called before the
  /// first read.
  void editTypedLines();
  /// Reads one line, at most capacity characters; the rest of a longer line stays pending
  /// for the next read. Throws EndError once standard input is used up. When a stop ends
  /// the wait for a line typed at a terminal, the output line is ended before Interrupted
  /// goes on, so that what follows starts on a row of its own.
  void readLine(Line& line, int capacity = LINE_CAPACITY);
  /// Reads an answer to a question as readLine does; at the line editor the answers have a
  /// history of their own, apart from the commands'.
  void readAnswer(Line& answer, int capacity);
  /// Hands the buffered output to the system.
  void flush();
  /// Before a read of another file that would wait (a pipe, a terminal, a device): hands
  /// over the watcher's bytes and then the console's own, so that everything written so far
  /// shows while the program waits. A failure of the watcher's bytes passes as it would at
  /// the console's next use.
  void handOverBeforeWait();
  /// At a terminal, hands the unfinished output line to the system now, so that it shows
  /// before a long piece of work; elsewhere the bytes stay buffered.
  void showUnfinishedLine();
  /// True when standard input is a terminal.
  bool inputIsTerminal() const;
  /// True when file is the very file that standard output writes to, so that the order of
  /// the bytes written to both is seen in one place.
  bool outputIsSameFileAs(const platform::FileIdentity& file) const;

  /// Told before every write and read of the console, and before the console hands its
  /// text to the system, so that bytes buffered elsewhere (the output file's) are handed
  /// over in their place among the console's text. A watcher that holds its bytes across
  /// console uses hands them over at beforeHandOver(); after a failure it may take back the
  /// console's text written since a place it noted (written(), cutBack()).
  class Watcher {
   public:
    virtual void beforeConsoleUse() = 0;
    virtual void beforeHandOver() = 0;

   protected:
    ~Watcher() = default;
  };
  /// watcher is told until it is replaced; nullptr ends the telling.
  void watch(Watcher* watcher) { watcher_ = watcher; }
  /// How many bytes have been written to the console in all: a place in its text.
  std::uint64_t written() const { return written_; }
  /// Drops the text written after place, which must not have been handed over yet.
  void cutBack(std::uint64_t place);

 private:
  void readTyped(Line& line, int capacity);
  /// Tells the watcher of a use and has it hand its bytes over.
  void handOverWatched();
  void restoreHeldPrompt();
  void endLineAfterStop();
  /// Writes the first size bytes of the buffered output and drops them, even on failure.
  void handOver(std::size_t size);
  void flushBeforeRead();

  int input_fd_;
  int output_fd_;
  Completer completer_;
  bool output_is_terminal_ = false;
  dev_t output_device_ = 0;
  ino_t output_inode_ = 0;
  std::string held_prompt_;  // the start of the current output line, shown by the line editor
  std::unique_ptr<lines::ByteSource> input_;
  EditedInput* edited_ = nullptr;  // input_ when it is the line editor
  lines::LineReader reader_;
  std::string pending_output_;
  std::uint64_t written_ = 0;
  Watcher* watcher_ = nullptr;
};

}  // namespace veskan
