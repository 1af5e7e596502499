// A descriptor as the source of a line reader's bytes.
#pragma once

#include <cstddef>

#include "lines/byte_source.h"

namespace veskan::platform {

/// Reads a descriptor; a read failure is a DeviceError. A noted signal ends the read with
/// Interrupted; with may_wait (a terminal or a pipe, where a read can wait for ever), also
/// one that comes just before the read begins.
class DescriptorSource final : public lines::ByteSource {
 public:
  explicit DescriptorSource(int fd, bool may_wait = false) : fd_(fd), may_wait_(may_wait) {}
  std::size_t readSome(char* buffer, std::size_t capacity) override;

 private:
  int fd_;
  bool may_wait_;
};

}  // namespace veskan::platform
