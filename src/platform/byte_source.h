// A descriptor as the source of a line reader's bytes.
#pragma once

#include <cstddef>

#include "lines/byte_source.h"

namespace veskan::platform {

/// Reads a descriptor; a read failure is a DeviceError.
class DescriptorSource final : public lines::ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}
  std::size_t readSome(char* buffer, std::size_t capacity) override;

 private:
  int fd_;
};

}  // namespace veskan::platform
