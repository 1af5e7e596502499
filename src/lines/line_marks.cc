/*
 * Finds places where a reading can restart. Both searches go forward to a line feed, check the
 * bytes behind it, and try the next one when these do not fit.
 */
#include "lines/line_marks.h"

#include "lines/control_bytes.h"

namespace veskan::lines {

std::optional<std::size_t> markAfterLineEnd(std::string_view bytes, std::size_t from) {
  auto ordinary = [](char c) { return !isSpecialByte(c); };
  for (std::size_t i = from < 1 ? 1 : from; i < bytes.size(); ++i) {
    if (bytes[i] != LINE_FEED) continue;
    if (ordinary(bytes[i - 1]) ||
        (isDroppedByte(bytes[i - 1]) && i >= 2 && ordinary(bytes[i - 2]))) {
      return i + 1;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> cutAfterShortLine(std::string_view bytes, std::size_t from,
                                             bool starts_input) {
  constexpr auto LONGEST = static_cast<std::size_t>(LINE_CAPACITY - 1);
  for (std::size_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] != LINE_FEED) continue;
    std::size_t line_end = i;
    if (line_end > 0 && bytes[line_end - 1] == CARRIAGE_RETURN) --line_end;
    std::size_t line_start = line_end;
    // Stops one character past LONGEST, enough for the length test to refuse the line.
    while (line_start > 0 && line_end - line_start <= LONGEST &&
           !isSpecialByte(bytes[line_start - 1])) {
      --line_start;
    }
    const std::size_t length = line_end - line_start;
    if (length == 0 || length > LONGEST) continue;
    // In x\nab\r\n from 3, line_start is 2, right after a line feed, so the result is 6.
    if (line_start == 0 ? starts_input : bytes[line_start - 1] == LINE_FEED) return i + 1;
  }
  return std::nullopt;
}

}  // namespace veskan::lines
