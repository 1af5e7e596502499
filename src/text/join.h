// Builds a console message from its parts.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace veskan {

inline std::string join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

}  // namespace veskan
