// Builders for the bytes of text files and paged files in the end-to-end cases.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace veskan::testing {

/// The lines, each ended with carriage return and line feed.
inline std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string bytes;
  for (std::string_view line : lines) (bytes += line) += "\r\n";
  return bytes;
}

/// Text with line-feed ends as the page command writes it: a carriage return before each.
inline std::string withCarriageReturns(std::string_view text) {
  std::string bytes;
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

/// One component as the page command writes it.
inline std::string component(std::string_view name, std::initializer_list<std::string_view> lines) {
  return crlf({"--::::::::::", std::string("--") + std::string(name), "--::::::::::"}) +
         crlf(lines);
}

}  // namespace veskan::testing
