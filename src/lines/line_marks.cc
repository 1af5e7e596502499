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

}  // namespace veskan::lines
