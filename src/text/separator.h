// The characters that separate words on a command line, at the prompt and in the command
// tail alike: every code from 0 to 32, the blank among them.
#pragma once

namespace veskan {

inline constexpr unsigned char LAST_SEPARATOR = 32;

constexpr bool isSeparator(char c) {
  return static_cast<unsigned char>(c) <= LAST_SEPARATOR;
}

}  // namespace veskan
