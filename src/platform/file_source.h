// The bytes of a component file: first those read ahead, if any, then the rest of its
// descriptor, read at its turn.
//
// A worker reading the rest into a ring of buffers was measured against reading it here:
// with the file in the page cache, the worker's extra copy and hand-overs cost page of a
// 200 MB file 10 to 20 percent more than the read calls it took off the main thread.
#pragma once

#include <cstddef>
#include <memory>

#include "lines/byte_source.h"
#include "platform/byte_source.h"

namespace veskan::platform {

class FileSource final : public lines::ByteSource {
 public:
  /// Reads fd after the size bytes given (complete: they are the whole file); may_wait as
  /// for DescriptorSource.
  FileSource(int fd, bool may_wait, std::unique_ptr<char[]> bytes, std::size_t size, bool complete)
      : rest_(fd, may_wait), bytes_(std::move(bytes)), size_(size), complete_(complete) {}

  /// As DescriptorSource: a noted signal ends the refill with Interrupted, a read failure
  /// is a DeviceError.
  std::size_t readSome(char* buffer, std::size_t capacity) override;

 private:
  DescriptorSource rest_;
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
  std::size_t taken_ = 0;
  bool complete_;
};

}  // namespace veskan::platform
