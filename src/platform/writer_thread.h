// Writes one file's bytes in a thread beside the work: the main thread fills a buffer and
// hands it over, and the thread writes the buffers in the order they came while the main
// thread fills the next. Three buffers in all, so memory stays bounded however much is
// written. After a write fails, the buffers handed over later are dropped unwritten: the
// file ends where a writer in the main thread, stopped by that failure, would have left
// it. The failure waits for the main thread, which takes it at its next hand-over point.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/workers.h"

namespace veskan::platform {

class WriterThread {
 public:
  /// How a stretch of writing ended: the errno of the write that failed (0: none) and how
  /// many bytes the file holds.
  struct End {
    int error = 0;
    std::uint64_t position = 0;
  };

  /// Writes to fd, which holds position bytes, from buffers of buffer_size bytes.
  WriterThread(int fd, std::uint64_t position, std::size_t buffer_size);
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;
  WriterThread(WriterThread&&) = delete;
  WriterThread& operator=(WriterThread&&) = delete;
  /// Writes what was handed over (unless a write failed) and joins the thread.
  ~WriterThread();

  /// Hands the first size bytes of buffer, which is buffer_size bytes long, to the thread
  /// and puts an empty buffer in its place; waits while the thread holds every other one.
  void handOver(std::unique_ptr<char[]>& buffer, std::size_t size);
  /// True when a write has failed and wait() has not reported it yet.
  bool failed();
  /// Waits until every buffer handed over is written or dropped; reports the failure since
  /// the last wait once.
  End wait();
  /// Waits as wait() does but keeps a failure for the next wait().
  void drain();

 private:
  struct Piece {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };
  static constexpr std::size_t BUFFERS = 3;  // the main thread's one and two spare

  void run();

  int fd_;
  std::mutex mutex_;
  std::condition_variable work_;  // a piece to write, or the end, for the thread
  std::condition_variable done_;  // a piece written, for the main thread
  Piece queue_[BUFFERS];          // pieces to write, oldest at first_
  std::size_t first_ = 0;
  std::size_t queued_ = 0;
  std::unique_ptr<char[]> free_[BUFFERS];
  std::size_t free_count_ = 0;
  bool ending_ = false;
  int error_ = 0;
  std::uint64_t position_;
  Workers thread_{1};  // last, so that it is joined before the rest goes
};

}  // namespace veskan::platform
