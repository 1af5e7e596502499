// A file system that fails the k-th open or the k-th write on cue, as a full disk or a
// refused open would, and lets every other call through. Writes may come from a worker.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/file_system.h"

namespace veskan::test {

class FailingFileSystem : public platform::FileSystem {
 public:
  static constexpr std::uint64_t NEVER = UINT64_MAX;

  /// The write numbered failing_write (from 0) fails with write_error before writing any
  /// byte; so does every one after it when sticky, as on a full disk. The open numbered
  /// failing_open fails with open_error, and the read of a file in stretches numbered
  /// failing_read with read_error.
  struct Plan {
    std::uint64_t failing_write = NEVER;
    int write_error = ENOSPC;
    bool sticky = true;
    std::uint64_t failing_open = NEVER;
    int open_error = EMFILE;
    std::uint64_t failing_read = NEVER;
    int read_error = EIO;
  };

  explicit FailingFileSystem(Plan plan) : plan_(plan) {}

  platform::WriteEnd write(const platform::OpenFile& file, std::string_view bytes,
                           bool interruptible) override {
    const std::uint64_t number = writes_++;
    if (number == plan_.failing_write || (plan_.sticky && number > plan_.failing_write)) {
      return {0, plan_.write_error};
    }
    return FileSystem::write(file, bytes, interruptible);
  }

  std::size_t readAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) override {
    if (reads_++ == plan_.failing_read) throw platform::DeviceError(plan_.read_error);
    return FileSystem::readAt(fd, buffer, size, offset);
  }

 protected:
  int openSystem(const std::string& name, int flags) override {
    if (opens_++ == plan_.failing_open) {
      errno = plan_.open_error;
      return -1;
    }
    return FileSystem::openSystem(name, flags);
  }

 private:
  Plan plan_;
  std::atomic<std::uint64_t> writes_{0};
  std::atomic<std::uint64_t> reads_{0};
  std::uint64_t opens_ = 0;
};

}  // namespace veskan::test
