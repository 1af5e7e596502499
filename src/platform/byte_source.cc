/*
 * Waits for input or checks for a noted stop, then reads once, starting over when a signal cuts
 * the read short.
 */
#include "platform/byte_source.h"

#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/signals.h"

namespace veskan::platform {

std::size_t DescriptorSource::readSome(char* buffer, std::size_t capacity) {
  for (;;) {
    if (may_wait_) {
      waitForInput(fd_);
    } else {
      throwIfInterrupted();
    }
    const ssize_t n = ::read(fd_, buffer, capacity);
    // Zero, the end of input, is returned too.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw DeviceError(errno);
  }
}

}  // namespace veskan::platform
