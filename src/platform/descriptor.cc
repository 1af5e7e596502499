/*
 * Closes an owned descriptor at most once, and writes in a loop that records its progress and
 * error for throwIfFailed to turn into an exception.
 */
#include "platform/descriptor.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

namespace veskan::platform {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() {
  close();
}

int Descriptor::close() {
  if (fd_ < 0) return 0;
  // fd_ is already -1 when the close runs, so a later call, the destructor's included, returns 0.
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0 ? 0 : errno;
}

WriteEnd writeFrom(int fd, std::string_view bytes, bool interruptible) {
  WriteEnd end;
  while (end.written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + end.written, bytes.size() - end.written);
    if (n >= 0) {
      // After a short write the rest follows: with 4 of 10 bytes taken, the next write offers 6
      // from offset 4.
      end.written += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      end.error = errno;
      break;
    } else if (interruptible && interruptionNoted()) {
      // A write that waits (a full pipe) ends when asked to.
      end.error = EINTR;
      break;
    }
  }
  return end;
}

void throwIfFailed(const WriteEnd& end) {
  if (end.error == EINTR) throwIfInterrupted();
  if (end.error != 0) throw DeviceError(end.error);
}

void writeAll(int fd, std::string_view bytes) {
  throwIfFailed(writeFrom(fd, bytes, /*interruptible=*/true));
}

bool readWouldWait(int fd) {
  struct pollfd wanted {
    fd, POLLIN, 0
  };
  // A failed poll gives -1, which counts as not waiting.
  return ::poll(&wanted, 1, 0) == 0;
}

}  // namespace veskan::platform
