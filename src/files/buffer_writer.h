// Writes a regular output file's buffers on a worker beside the work: the main thread fills
// a buffer and hands it over, and the worker writes the buffers in the order they came while
// the main thread fills the next. Three buffers in all (the caller's and two here), so memory stays
// bounded however much is written. After a write fails, the buffers handed over later are not
// written: the file ends where a writer in the main thread, stopped by that failure, would have
// left it. The failure waits for the main thread, which meets it at a later write or at
// finish().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "pipeline/jobs.h"
#include "platform/file_system.h"

namespace veskan {

class BufferWriter {
 public:
  /// Writes to file, created by file_system, from buffers of buffer_size bytes, all made
  /// here: std::bad_alloc when they cannot be had.
  BufferWriter(platform::FileSystem& file_system, const platform::OpenFile& file,
               std::size_t buffer_size);
  BufferWriter(const BufferWriter&) = delete;
  BufferWriter& operator=(const BufferWriter&) = delete;
  BufferWriter(BufferWriter&&) = delete;
  BufferWriter& operator=(BufferWriter&&) = delete;
  /// Buffers not yet written when it goes are dropped: finish() first to keep them.
  ~BufferWriter() = default;

  /// Hands the first size bytes of buffer over, to be written at offset at of the file, and
  /// puts a free buffer in its place; waits while two buffers are still being written.
  /// Throws the failure of a buffer handed over earlier (DeviceError), and then keeps buffer.
  void write(std::unique_ptr<char[]>& buffer, std::size_t size, std::uint64_t at);
  /// Waits until every buffer handed over is written; throws the first failure.
  void finish() { jobs_.takeAll(); }
  /// Where the first failed write stopped: the offset of the first byte not written; none
  /// when no write failed (a stop ended the wait). Read once write() or finish() threw.
  std::optional<std::uint64_t> failedAt() const { return failed_at_; }
  /// True when the buffers are written on a worker; false when none could be had, and
  /// each buffer would be written at once.
  bool beside() const { return jobs_.threaded(); }

 private:
  static constexpr std::size_t IN_FLIGHT = 2;

  // A buffer handed over: its bytes and where they go.
  struct Handed {
    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
    std::uint64_t at = 0;
  };

  /// The job that writes a buffer handed over, on the worker.
  void writeOut(const Handed& handed);

  platform::FileSystem& file_system_;
  const platform::OpenFile& file_;
  Handed held_[IN_FLIGHT];                  // each buffer handed over
  std::optional<std::uint64_t> failed_at_;  // set by the failing job, read after it is taken
  Jobs jobs_{1, IN_FLIGHT};                 // last: joined before the buffers go
};

}  // namespace veskan
