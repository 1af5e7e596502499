/*
 * Buffers circulate between two threads: handOver() queues a full one in a ring, run() writes it
 * and puts it on the free stack, and handOver() takes its next one from there. One mutex guards
 * the ring, the counts, the error and the position. It is released during the write itself, so the
 * main thread can queue more meanwhile.
 */
#include "platform/writer_thread.h"

#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/workers.h"

namespace veskan::platform {

WriterThread::WriterThread(int fd, std::uint64_t position, std::size_t buffer_size)
    : fd_(fd), position_(position) {
  for (; free_count_ < BUFFERS - 1; ++free_count_) {
    free_[free_count_] = std::make_unique_for_overwrite<char[]>(buffer_size);
  }
  thread_.start([this] { run(); });
}

WriterThread::~WriterThread() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  work_.notify_one();
  thread_.join();
}

void WriterThread::handOver(std::unique_ptr<char[]>& buffer, std::size_t size) {
  std::unique_lock lock(mutex_);
  // The slot is free, as the caller's own buffer is one of the three. With first_ 2 and queued_ 1,
  // the piece goes to slot 0.
  queue_[(first_ + queued_) % BUFFERS] = Piece{std::move(buffer), size};
  ++queued_;
  work_.notify_one();
  done_.wait(lock, [this] { return free_count_ > 0; });
  buffer = std::move(free_[--free_count_]);
}

bool WriterThread::failed() {
  const std::lock_guard lock(mutex_);
  return error_ != 0;
}

WriterThread::End WriterThread::wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return queued_ == 0; });
  return {std::exchange(error_, 0), position_};
}

void WriterThread::drain() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return queued_ == 0; });
}

void WriterThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return queued_ > 0 || ending_; });
    // Tested after the wait, so pieces still queued at the end are handled first.
    if (queued_ == 0) return;
    Piece& piece = queue_[first_];
    if (error_ == 0) {
      // The piece stays queued while it is written, so the main thread cannot reuse it.
      lock.unlock();
      const WriteEnd end = writeFrom(fd_, {piece.bytes.get(), piece.size}, false);
      lock.lock();
      position_ += end.written;
      error_ = end.error;
    }
    // A dropped piece returns its buffer too, or handOver() could wait forever.
    free_[free_count_++] = std::move(piece.bytes);
    first_ = (first_ + 1) % BUFFERS;
    --queued_;
    done_.notify_one();
  }
}

}  // namespace veskan::platform
