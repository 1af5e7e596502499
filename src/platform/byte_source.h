// Where the line reader takes its bytes from: a descriptor in the program, a string in tests
// and fuzzers. Called once per buffer refill, never per byte.
#pragma once

#include <cstddef>
#include <string_view>

namespace veskan::platform {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Fills up to capacity bytes into buffer; returns how many, 0 only at the end.
  virtual std::size_t readSome(char* buffer, std::size_t capacity) = 0;
};

/// Reads a descriptor; a read failure is a DeviceError. A noted signal ends the read with
/// Interrupted; with may_wait (a terminal or a pipe, where a read can wait for ever), also
/// one that comes just before the read begins.
class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(int fd, bool may_wait = false) : fd_(fd), may_wait_(may_wait) {}
  std::size_t readSome(char* buffer, std::size_t capacity) override;

 private:
  int fd_;
  bool may_wait_;
};

/// Reads the bytes of a string, in pieces of at most chunk bytes.
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string_view bytes, std::size_t chunk = static_cast<std::size_t>(-1))
      : bytes_(bytes), chunk_(chunk) {}
  std::size_t readSome(char* buffer, std::size_t capacity) override;

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

}  // namespace veskan::platform
