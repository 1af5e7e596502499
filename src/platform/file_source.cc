/*
 * Serves the bytes read ahead, then the descriptor, which must already stand just after them.
 */
#include "platform/file_source.h"

#include <algorithm>
#include <cstring>

#include "platform/signals.h"

namespace veskan::platform {

std::size_t FileSource::readSome(char* buffer, std::size_t capacity) {
  throwIfInterrupted();
  if (taken_ < size_) {
    const std::size_t n = std::min(capacity, size_ - taken_);
    std::memcpy(buffer, bytes_.get() + taken_, n);
    taken_ += n;
    return n;
  }
  // A complete file's descriptor may already be closed, so rest_ stays untouched.
  if (complete_) return 0;
  return rest_.readSome(buffer, capacity);
}

}  // namespace veskan::platform
