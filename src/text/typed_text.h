// Typed bytes as the line editor's characters and back, losing none. The editor works in
// the wide characters of the locale. A byte that begins no character there (invalid UTF-8,
// say), and a character that the editor would take as a key rather than as text (the C1
// controls), become stand-ins: one character from U+DC80 to U+DCFF per byte, which turns
// back into that very byte. So the bytes handed on are exactly the bytes typed.
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veskan {

class TypedDecoder {
 public:
  /// Takes the next byte; appends to chars every character it completes (none while a
  /// character of several bytes is still open).
  void add(char byte, std::wstring& chars);
  /// Ends the input: the bytes of a character left open become stand-ins.
  void finish(std::wstring& chars);

 private:
  void take(std::size_t count);
  std::array<char, MB_LEN_MAX> open_{};
  std::size_t size_ = 0;
};

/// All of bytes as the editor's characters.
std::wstring typedChars(std::string_view bytes);
/// The characters as bytes; nothing when one of them has no bytes in the locale (which no
/// character made by TypedDecoder lacks).
std::optional<std::string> typedBytes(std::wstring_view chars);

}  // namespace veskan
