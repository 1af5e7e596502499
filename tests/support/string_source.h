// A string as the bytes of a line reader, handed over in chunks whose sizes follow a
// schedule (repeated), so that reads end at every kind of place in the reader's buffer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "lines/byte_source.h"

namespace veskan::test {

/// Chunks as large as the reader asks for.
inline constexpr std::size_t WHOLE = static_cast<std::size_t>(-1);

class StringSource final : public lines::ByteSource {
 public:
  explicit StringSource(std::string_view bytes, std::size_t chunk = WHOLE)
      : StringSource(bytes, std::vector<std::size_t>{chunk}) {}
  StringSource(std::string_view bytes, std::vector<std::size_t> chunks)
      : bytes_(bytes), chunks_(std::move(chunks)) {}

  std::size_t readSome(char* buffer, std::size_t capacity) override {
    const std::size_t chunk = chunks_[next_++ % chunks_.size()];
    const std::size_t n = std::min({capacity, chunk, bytes_.size()});
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::vector<std::size_t> chunks_;
  std::size_t next_ = 0;
};

}  // namespace veskan::test
