// An owned file descriptor, closed when the owner goes away.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace veskan::platform {

/// Owns one descriptor of the operating system; move-only. The destructor closes it and
/// ignores the result, so a caller that cares about the close calls close() first.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  /// Closes the descriptor; returns the errno of a failed close, 0 on success.
  int close();

 private:
  int fd_ = -1;
};

/// How far a write got: the bytes written, and the errno of the write that failed (0: none).
struct WriteEnd {
  std::size_t written = 0;
  int error = 0;
};

/// Writes bytes to fd up to their end or the first failed write. A write cut short by a
/// signal goes on. When interruptible and a stop is noted, it never waits: it writes what
/// fd takes at once and ends with EINTR where it would wait (a full pipe). A worker passes
/// false, since it never reads the signal note. Once a stop is noted, a pipe that nobody
/// reads fails the write with EPIPE instead of raising SIGPIPE (see Signals).
WriteEnd writeFrom(int fd, std::string_view bytes, bool interruptible);
/// Throws the failure that ended a write: Interrupted for a noted stop, else DeviceError.
void throwIfFailed(const WriteEnd& end);
/// Writes all of bytes to fd; throws as throwIfFailed.
void writeAll(int fd, std::string_view bytes);
/// True when a read of fd would wait now: no byte and no end of input is there yet.
bool readWouldWait(int fd);
/// True when fd's other side has gone: a terminal hung up, a pipe without a writer.
bool hungUp(int fd);
/// One read of at most size bytes: the bytes read, 0 at the end of input, -1 with errno.
long readOnce(int fd, char* buffer, std::size_t size);

}  // namespace veskan::platform
