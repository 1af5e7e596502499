// Builds a console message from its pieces.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace veskan {

inline std::string join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

}  // namespace veskan
