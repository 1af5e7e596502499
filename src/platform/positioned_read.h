// Reading a regular file at given places, so that several threads can read one file at
// once, each its own stretches, without sharing a file position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/failure.h"

namespace veskan::platform {

class FileSystem;

/// An open regular file: its descriptor, and its size when it was looked at.
struct RegularFile {
  int fd = -1;
  std::uint64_t size = 0;
  /// The file system that opened it, whose reads it goes through; none: the system's own.
  FileSystem* file_system = nullptr;

  /// As readAt below, through the file system.
  std::size_t readAt(char* buffer, std::size_t size, std::uint64_t offset) const;
};

/// Reads up to size bytes at offset, fewer only at the end of the file; a failure is a
/// DeviceError. Never reads the signal note, so workers may call it.
std::size_t readAt(int fd, char* buffer, std::size_t size, std::uint64_t offset);

}  // namespace veskan::platform
