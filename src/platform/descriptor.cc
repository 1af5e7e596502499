#include "platform/descriptor.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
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

namespace {

// True when fd takes some bytes without waiting (or has a failure for write to report).
bool writableAtOnce(int fd) {
  struct pollfd wanted {
    fd, POLLOUT, 0
  };
  return ::poll(&wanted, 1, 0) == 1;
}

}  // namespace

WriteEnd writeFrom(int fd, std::string_view bytes, bool interruptible) {
  WriteEnd end;
  while (end.written < bytes.size()) {
    std::size_t size = bytes.size() - end.written;
    if (interruptible && interruptionNoted()) {
      // Once a stop is noted no write may wait (a full pipe): what fits at once still goes,
      // in writes no larger than the system takes whole, so that the report gets out.
      if (!writableAtOnce(fd)) {
        end.error = EINTR;
        break;
      }
      size = std::min<std::size_t>(size, PIPE_BUF);
    }
    const ssize_t n = ::write(fd, bytes.data() + end.written, size);
    if (n >= 0) {
      end.written += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      end.error = errno;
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

bool hungUp(int fd) {
  struct pollfd wanted {
    fd, POLLIN, 0
  };
  return ::poll(&wanted, 1, 0) == 1 && (wanted.revents & POLLHUP) != 0;
}

long readOnce(int fd, char* buffer, std::size_t size) {
  return static_cast<long>(::read(fd, buffer, size));
}

}  // namespace veskan::platform
