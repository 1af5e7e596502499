/*
 * Gathers short reads into one buffer, stopping early only at the end of the file or by throwing.
 */
#include "platform/positioned_read.h"

#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"

namespace veskan::platform {

std::size_t readAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t n =
        ::pread(fd, buffer + filled, size - filled, static_cast<off_t>(offset + filled));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw DeviceError(errno);
    }
    // After 300 of 1000 bytes, the next pass asks for 700 at offset + 300.
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

}  // namespace veskan::platform
