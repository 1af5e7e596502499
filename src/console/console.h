// Standard input and output as the program's console. Output is buffered and handed to the
// system before every read, when the buffer is full and at flush(); when it goes to a
// terminal, also at the end of every line, so that progress shows as it happens. Input is read one
// line at a time under the program's line rules; from a terminal, optionally with line editing,
// which shows the start of the current output line (the prompt) itself.
#pragma once

#include <memory>
#include <optional>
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
  /// for the next read. Throws EndError once standard input is used up; at a terminal an
  /// end typed (Ctrl-D) ends this read only, and the next reads the terminal again. An end
  /// that comes with a stop is the stop: Interrupted, and a hang-up of the terminal is told
  /// as SIGHUP. When a stop ends the wait for a line typed at a terminal, the output line
  /// is ended before Interrupted goes on, so that what follows starts on a row of its own.
  void readLine(Line& line, int capacity = LINE_CAPACITY);
  /// Reads an answer to a question as readLine does; at the line editor the answers have a
  /// history of their own, apart from the commands'. Without the editor for every line (a
  /// one-shot command), an answer typed at a terminal is edited by one of its own, which
  /// gives the terminal back once the answer is read.
  void readAnswer(Line& answer, int capacity);
  /// Hands the buffered output to the system.
  void flush();
  /// Hands the buffered output to the system before a read; a failure is dropped, since
  /// the read goes on: otherwise a session whose output is gone would prompt for ever
  /// without reading to the end of its input.
  void flushBeforeRead();
  /// At a terminal, hands the unfinished output line to the system now, so that it shows
  /// before a long task; elsewhere the bytes stay buffered.
  void showUnfinishedLine();
  /// True when standard input is a terminal.
  bool inputIsTerminal() const { return input_is_terminal_; }
  /// True when standard output is a terminal, where each line is handed over as it ends.
  bool outputIsTerminal() const { return output_is_terminal_; }
  /// True when file is the very file that standard output writes to, so that the order of
  /// the bytes written to both is seen in one place.
  bool outputIsSameFileAs(const platform::FileIdentity& file) const;
  /// The errno of the first write of standard output that failed, dropped or not; 0 while
  /// none has. Only what cannot be written counts, not a write that a stop cut short.
  int outputError() const { return output_error_; }

  /// Buffered output beyond this is handed to the system.
  static constexpr std::size_t OUTPUT_FLUSH_SIZE = std::size_t{64} * 1024;

 private:
  /// The line editor on the console's terminal, completing with completer; null when
  /// input or output is no terminal, or the editor cannot serve.
  std::unique_ptr<EditedInput> openEditor(Completer completer);
  void readTyped(Line& line, int capacity);
  [[noreturn]] void endOfInput();
  void restoreHeldPrompt();
  void endLineAfterStop();
  /// Writes the first size bytes of the buffered output and drops them, even on failure.
  void writeOut(std::size_t size);

  int input_fd_;
  int output_fd_;
  Completer completer_;
  bool input_is_terminal_ = false;  // known from the start: a hung-up terminal is none
  bool output_is_terminal_ = false;
  std::optional<platform::FileIdentity> output_identity_;
  std::string held_prompt_;  // the start of the current output line, shown by the line editor
  std::unique_ptr<lines::ByteSource> input_;
  EditedInput* edited_ = nullptr;  // input_ when it is the line editor
  lines::LineReader reader_;
  std::string pending_output_;
  int output_error_ = 0;
};

}  // namespace veskan
