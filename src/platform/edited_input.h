// Standard input from a terminal with line editing, history and file-name completion.
// Each edited line is handed on as its bytes and a line feed, so the line rules (and the
// 200-character rule) apply to what was typed exactly as to piped input.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "lines/byte_source.h"

namespace veskan::platform {

/// True when this build has line editing.
bool lineEditingAvailable();

class EditedInput final : public lines::ByteSource {
 public:
  /// prompt is the text shown before the next edited line; it is cleared once shown.
  explicit EditedInput(std::string& prompt) : prompt_(prompt) {}
  std::size_t readSome(char* buffer, std::size_t capacity) override;

 private:
  std::string& prompt_;
  std::string pending_;  // the part of the last edited line not handed on yet
};

}  // namespace veskan::platform
