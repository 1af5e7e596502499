// The bytes that the line rules treat specially, named once. Everything else, the vector
// masks of the fast forms included, is built from these names.
#pragma once

#include <array>

namespace veskan::lines {

inline constexpr char LINE_FEED = 10;        ///< ends a line
inline constexpr char FORM_FEED = 12;        ///< a page mark, never delivered
inline constexpr char CARRIAGE_RETURN = 13;  ///< dropped wherever it stands
inline constexpr char CTRL_Z = 26;           ///< dropped wherever it stands

/// All of them, in ascending order.
inline constexpr std::array<char, 4> SPECIAL_BYTES = {LINE_FEED, FORM_FEED, CARRIAGE_RETURN,
                                                      CTRL_Z};

/// True for the bytes that the rules drop wherever they stand.
constexpr bool isDroppedByte(char c) {
  return c == CARRIAGE_RETURN || c == CTRL_Z;
}

/// The highest special byte: a byte above it is an ordinary character.
inline constexpr char HIGHEST_SPECIAL_BYTE = SPECIAL_BYTES.back();

/// The line end that every written line gets.
inline constexpr char LINE_END[] = {CARRIAGE_RETURN, LINE_FEED, '\0'};

/// True for the special bytes; every other byte is copied into lines as it is.
constexpr bool isSpecialByte(char c) {
  for (const char special : SPECIAL_BYTES) {
    if (c == special) return true;
  }
  return false;
}

}  // namespace veskan::lines
