// Standard input from a terminal with line editing, history and file-name completion.
// Each edited line is handed on as exactly the bytes typed and a line feed, so the line
// rules (and the 200-character rule) apply to it as to piped input; a key quoted with
// Ctrl-V is one of those bytes, carriage return and line feed included. The editing keys are
// the program's own: no configuration file and no environment setting but the terminal
// type changes them. The editor follows the terminal while it waits for a key: a new window
// size and a resumption after Ctrl-Z redraw the line. When it goes, the terminal gets back
// the modes it had, with the input typed ahead still there for whoever reads next.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lines/byte_source.h"

namespace veskan {

/// What Tab does: the bytes to insert at the cursor, or when there are none, the names to
/// show.
struct Completion {
  std::string insert;
  std::vector<std::string> choices;
};
/// Gives the completion of a line from the bytes typed before the cursor.
using Completer = std::function<Completion(std::string_view typed)>;

class EditedInput final : public lines::ByteSource {
 public:
  /// An editor on the terminal of input_fd and output_fd whose Tab key asks complete; null
  /// when this build has no line editing or the terminal type is unset, dumb or unknown
  /// (plain reading then serves). prompt is the text shown before the next edited line; it
  /// is cleared once shown.
  static std::unique_ptr<EditedInput> open(int input_fd, int output_fd, std::string& prompt,
                                           Completer complete);
  EditedInput(const EditedInput&) = delete;
  EditedInput& operator=(const EditedInput&) = delete;
  ~EditedInput() override;

  /// Interrupted when a signal ends the wait for a line; the line typed so far is dropped,
  /// and the cursor is left after it, so that what is written next starts on a row below.
  std::size_t readSome(char* buffer, std::size_t capacity) override;

  /// The lines that the up arrow recalls: each kind of line has a history of its own.
  enum class History { COMMANDS, ANSWERS };
  /// The history that the lines edited from now on use and join.
  void useHistory(History history) { history_ = history; }

  struct Editor;
  /// Made by open() alone.
  EditedInput(std::unique_ptr<Editor> editor, std::string& prompt);

 private:
  std::unique_ptr<Editor> editor_;
  std::string& prompt_;
  std::string pending_;  // the part of the last edited line not handed on yet
  History history_ = History::COMMANDS;
};

}  // namespace veskan
