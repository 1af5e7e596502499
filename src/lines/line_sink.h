// Where the line rules write lines: a buffer that a copy sweep fills, CR LF ended lines only.
#pragma once

#include <cstddef>

namespace veskan::lines {

class LineSink {
 public:
  /// The most that one reserve() may ask for.
  static constexpr std::size_t MAX_RESERVE = std::size_t{64} * 1024;

  /// Room for size more bytes (at most MAX_RESERVE), valid until commit(); its failures
  /// pass through the sweep unchanged.
  virtual char* reserve(std::size_t size) = 0;
  /// Keeps the first size bytes of the room that reserve() gave.
  virtual void commit(std::size_t size) = 0;

 protected:
  ~LineSink() = default;
};

}  // namespace veskan::lines
