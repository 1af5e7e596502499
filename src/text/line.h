// The fixed-capacity text line that carries every input line, verb, word, file name and file
// line through the program, the word list built from such lines, and the two banner strings
// of the paged-file format.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace veskan {

/// Capacity of a Line: every writer stores at most this many characters.
inline constexpr int LINE_CAPACITY = 200;

/// A text line of at most 200 characters; chars[0 .. length) are in use, the rest are
/// unspecified and never read.
struct Line {
  std::array<char, LINE_CAPACITY> chars{};
  std::int16_t length = 0;

  std::string_view view() const { return {chars.data(), static_cast<std::size_t>(length)}; }
};

struct LineNode;

/// A nullable link to a LineNode; null is the empty list.
using LineList = std::unique_ptr<LineNode>;

/// One node of the word list: one word and the link to the following node.
struct LineNode {
  Line item;
  LineList next;

  LineNode() = default;
  LineNode(const LineNode&) = delete;
  LineNode& operator=(const LineNode&) = delete;
  /// Unlinks the tail iteratively, so a long list cannot exhaust the stack.
  ~LineNode();
};

/// The opening and closing banner that the page command writes around each name line.
inline constexpr std::string_view DASHED_BANNER = "--::::::::::";
/// The other banner form that readers accept.
inline constexpr std::string_view COLON_BANNER = "::::::::::";

/// A Line holding the characters of s; throws RangeError when s has more than 200.
Line convert(std::string_view s);

/// The characters of the line, exactly length of them.
std::string convert(const Line& line);

/// Lower-cases "A" to "Z" in place; every other character stays as it is.
void tolower(Line& line);

/// A lower-cased copy of the line; the argument is not changed.
[[nodiscard]] Line tolower(const Line& line);

}  // namespace veskan
