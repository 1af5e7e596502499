#include "platform/file_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/failure.h"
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
  if (complete_) return 0;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw DeviceError(errno);
    throwIfInterrupted();  // a signal ends a read that waits, as it does for DescriptorSource
  }
}

}  // namespace veskan::platform
