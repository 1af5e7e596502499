// Inputs for the tests that compare the forms of the line rules at the edges where the fast
// forms cut: ordinary lines to put things into, and the things to put at an edge.
#pragma once

#include <cstddef>
#include <string>

namespace veskan::test {

/// Ordinary lines, LF and CR LF ended, of lengths that move line starts across blocks.
inline std::string ordinaryLines(unsigned seed, std::size_t size) {
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  std::string text;
  while (text.size() < size) {
    text += std::string(next() % 90, static_cast<char>('a' + next() % 26));
    text += next() % 2 == 0 ? "\r\n" : "\n";
  }
  return text;
}

/// What goes at an edge: every special byte, both line ends, empty lines, a stop character
/// after a line feed, and lines around the capacity (a 200-character line is a full piece
/// and then an empty one).
inline const std::string EDGE_PIECES[] = {"\r",
                                          "\n",
                                          "\f",
                                          "\x1a",
                                          "\r\n",
                                          "\r\r\n",
                                          "\n\n",
                                          "\r\n\r\n",
                                          "\n\f",
                                          "\n:",
                                          std::string(199, 'w') + "\n",
                                          std::string(200, 'w') + "\r\n",
                                          std::string(201, 'w') + "\n",
                                          std::string(400, 'w') + "\r\n"};

}  // namespace veskan::test
