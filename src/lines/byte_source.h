// Where a line reader takes its bytes from: a descriptor in the program, a string in tests
// and fuzzers. Called once per buffer refill, never per byte.
#pragma once

#include <cstddef>

namespace veskan::lines {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Fills up to capacity bytes into buffer; returns how many, 0 only at the end. Its
  /// failures pass through the reader unchanged.
  virtual std::size_t readSome(char* buffer, std::size_t capacity) = 0;
};

}  // namespace veskan::lines
