// An owned file descriptor, closed when the owner goes away.
#pragma once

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

}  // namespace veskan::platform
