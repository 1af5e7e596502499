// The bytes of a component file: first those read ahead, if any, then the rest of its
// descriptor. A large rest is read by a worker into a small ring of buffers, so that the
// main thread scans and copies while the system reads.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lines/byte_source.h"

namespace veskan::platform {

class FileSource final : public lines::ByteSource {
 public:
  /// Reads fd after the size bytes given (complete: they are the whole file). The rest, of
  /// about rest bytes (-1: not a regular file), is read on a worker when it is more than
  /// the ring holds and a second processor can run the worker.
  FileSource(int fd, std::unique_ptr<char[]> bytes, std::size_t size, bool complete, off_t rest);
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  FileSource(FileSource&&) = delete;
  FileSource& operator=(FileSource&&) = delete;
  /// Stops the worker and waits for it.
  ~FileSource() override;

  /// As DescriptorSource: a noted signal ends the refill with Interrupted, a read failure
  /// is a DeviceError, met at the same byte as a direct read would meet it.
  std::size_t readSome(char* buffer, std::size_t capacity) override;

 private:
  std::size_t takeFromRing(char* buffer, std::size_t capacity);
  void fillRing();

  int fd_;
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
  std::size_t taken_ = 0;
  bool complete_;

  // The ring: filled_ buffers from head_ on hold bytes; the worker fills the next free one.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<char[]>> ring_;
  std::vector<std::size_t> lengths_;
  std::size_t head_ = 0;
  std::size_t filled_ = 0;
  std::size_t offset_ = 0;  // bytes already taken from the head buffer
  bool ended_ = false;
  int error_ = 0;
  bool stopping_ = false;
  std::jthread worker_;
};

}  // namespace veskan::platform
