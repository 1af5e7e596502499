// A text file handle for writing: closed or open on one created file. Bytes are buffered;
// they are handed to the system when a piece is full, at flush() and at close(). While
// open, the file takes part in the console's output order (platform/output_order.h).
//
// Two ways of writing, with the same bytes and the same failures at the same points. PLAIN
// writes each full piece in the calling thread. BESIDE hands the pieces of a regular file
// to a writer thread (platform/writer_thread.h), started when the first piece fills while
// more than one processor is usable, so that the work goes on during the kernel's write.
// A failed write is then taken up at the next piece or hand-over: the pieces between are
// made by the same work that the failure would have stopped, and nothing observable comes
// between (the console, the next file, close and the end of a command all hand over), so
// the failure shows where a plain writer's would.
//
// An existing file is written over in place (FileSystem::create), and its old bytes past
// the new ones are cut at the close, or earlier when the file system asks for it, or at
// once when the file is the console's own output, which writes at the file's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file_system.h"
#include "platform/output_order.h"
#include "platform/writer_thread.h"

namespace veskan::platform {

class TextOutput : private FileSystem::WritingOver {
 public:
  enum class Writing { PLAIN, BESIDE };

  /// Buffers of buffer_size bytes, allocated when first needed and kept for every file; a
  /// piece of piece_size bytes (at most buffer_size) is handed on as soon as it is full.
  /// party stands for this file in order while it is open.
  TextOutput(FileSystem& file_system, OutputOrder& order, OutputOrder::File& party,
             std::size_t buffer_size, std::size_t piece_size, Writing writing);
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
  /// Room for size more bytes at the end of the buffer, after handing on a full piece or a
  /// buffer without that much room; size must not exceed the buffer. commit() then keeps
  /// what was put there. StatusError when not open; DeviceError when a write has failed.
  char* reserve(std::size_t size);
  void commit(std::size_t size) { used_ += size; }
  /// Hands the buffered bytes to the system; they are dropped even when that fails, and the
  /// failure is thrown as DeviceError (Interrupted for a stopped wait).
  void flush();
  /// How many bytes the file holds once everything given to it is handed over.
  std::uint64_t position() const { return handed_on_ + used_; }

 private:
  /// Hands the full buffer on: to the writer thread, or to the system.
  void handOnPiece();
  /// Takes up a failure of the writer thread: the file holds end.position bytes.
  [[noreturn]] void failedAt(const WriterThread::End& end);
  /// Cuts the old bytes that a file written over holds past the new ones.
  void cutLeftover() noexcept override;

  FileSystem& file_system_;
  OutputOrder& order_;
  OutputOrder::File& party_;
  OpenFile file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_;
  std::size_t piece_size_;
  Writing writing_;
  std::size_t used_ = 0;
  std::uint64_t handed_on_ = 0;           // bytes before the buffer's
  std::unique_ptr<WriterThread> writer_;  // after file_: joined before the file closes
};

}  // namespace veskan::platform
