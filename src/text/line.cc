/*
 * Copies text into and out of fixed-size lines, lower-cases it without regard to the locale, and
 * takes word lists apart.
 */
#include "text/line.h"

#include <algorithm>

#include "general/failures.h"

namespace veskan {

LineNode::~LineNode() {
  // Each step detaches the following node before the current one is destroyed, so the nested
  // destructor finds next null.
  LineList rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

Line convert(std::string_view s) {
  if (s.size() > static_cast<std::size_t>(LINE_CAPACITY)) throw RangeError();
  Line line;
  std::copy(s.begin(), s.end(), line.chars.begin());
  line.length = static_cast<std::int16_t>(s.size());
  return line;
}

std::string convert(const Line& line) {
  return std::string(line.view());
}

void tolower(Line& line) {
  for (int i = 0; i < line.length; ++i) {
    char& c = line.chars[static_cast<std::size_t>(i)];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
}

Line tolower(const Line& line) {
  Line copy = line;
  tolower(copy);
  return copy;
}

}  // namespace veskan
