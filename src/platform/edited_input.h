// Standard input from a terminal with line editing, history and file-name completion.
// Each edited line is handed on as exactly the bytes typed and a line feed, so the line
// rules (and the 200-character rule) apply to it as to piped input. The editing keys are
// the program's own: no configuration file and no environment setting but the terminal
// type changes them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lines/byte_source.h"

namespace veskan::platform {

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

  /// Interrupted when a signal ends the wait for a line; the line typed so far is dropped.
  std::size_t readSome(char* buffer, std::size_t capacity) override;

  struct Editor;
  /// Made by open() alone.
  EditedInput(std::unique_ptr<Editor> editor, std::string& prompt);

 private:
  std::unique_ptr<Editor> editor_;
  std::string& prompt_;
  std::string pending_;  // the part of the last edited line not handed on yet
};

}  // namespace veskan::platform
