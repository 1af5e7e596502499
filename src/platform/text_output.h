// A text file handle for writing: closed or open on one created file. Bytes are buffered;
// they are handed to the system when the buffer is full, at flush() and at close(). While
// open, the file takes part in the console's output order (platform/output_order.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/file_system.h"
#include "platform/output_order.h"

namespace veskan::platform {

class TextOutput {
 public:
  /// party stands for this file in order while it is open. The buffer of buffer_size bytes
  /// is allocated at the first create and serves every file.
  TextOutput(FileSystem& file_system, OutputOrder& order, OutputOrder::File& party,
             std::size_t buffer_size);
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  TextOutput(TextOutput&&) = delete;
  TextOutput& operator=(TextOutput&&) = delete;
  ~TextOutput();

  /// Creates the file. StatusError when already open; otherwise as FileSystem::create.
  void create(std::string_view name);
  /// Hands the buffered bytes over and closes. StatusError when not open. The handle is
  /// closed even when handing over fails; that failure is then thrown as DeviceError.
  void close();
  bool isOpen() const { return file_.isOpen(); }
  /// Buffers bytes. StatusError when not open; DeviceError when a flush that it needs fails.
  void write(std::string_view bytes);
  /// Room for size more bytes at the end of the buffer, which is flushed first if it has not
  /// that much left; size must not exceed the buffer. commit() then keeps what was put there.
  /// StatusError when not open; DeviceError when the flush fails.
  char* reserve(std::size_t size);
  void commit(std::size_t size) { used_ += size; }
  /// Hands the buffered bytes to the system; they are dropped even when that fails, and the
  /// failure is thrown as DeviceError.
  void flush();

 private:
  FileSystem& file_system_;
  OutputOrder& order_;
  OutputOrder::File& party_;
  OpenFile file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_;
  std::size_t used_ = 0;
};

}  // namespace veskan::platform
