// How often a text shows in what a test has seen so far: what the waits for output count.
#pragma once

#include <string_view>

namespace veskan::testing {

inline int occurrences(std::string_view haystack, std::string_view needle) {
  int found = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++found;
  }
  return found;
}

}  // namespace veskan::testing
