#include "platform/file_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "general/tuning.h"
#include "platform/failure.h"
#include "platform/file_ahead.h"
#include "platform/signals.h"
#include "platform/workers.h"

namespace veskan::platform {
namespace {

// Large enough that the worker's reads are as few as a direct reader's, small enough that
// the ring stays at a megabyte.
constexpr std::size_t RING_BUFFERS = tuning::pick<std::size_t>(4, 3);
constexpr std::size_t RING_BUFFER_SIZE = tuning::pick<std::size_t>(std::size_t{256} * 1024, 1021);

ssize_t readRetrying(int fd, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, capacity);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

FileSource::FileSource(int fd, std::unique_ptr<char[]> bytes, std::size_t size, bool complete,
                       off_t rest)
    : fd_(fd), bytes_(std::move(bytes)), size_(size), complete_(complete) {
  if (complete_ || rest <= static_cast<off_t>(RING_BUFFERS * RING_BUFFER_SIZE) ||
      usableProcessors() < PROCESSORS_TO_READ_AHEAD) {
    return;
  }
  // Without memory or a thread for the ring, the rest is read directly.
  try {
    for (std::size_t i = 0; i < RING_BUFFERS; ++i) {
      ring_.push_back(std::make_unique_for_overwrite<char[]>(RING_BUFFER_SIZE));
    }
    lengths_.assign(RING_BUFFERS, 0);
    worker_ = startWorker([this] { fillRing(); });
  } catch (const std::exception&) {
    ring_.clear();
  }
}

FileSource::~FileSource() {
  if (!worker_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

std::size_t FileSource::readSome(char* buffer, std::size_t capacity) {
  throwIfInterrupted();
  if (taken_ < size_) {
    const std::size_t n = std::min(capacity, size_ - taken_);
    std::memcpy(buffer, bytes_.get() + taken_, n);
    taken_ += n;
    return n;
  }
  if (complete_) return 0;
  if (worker_.joinable()) return takeFromRing(buffer, capacity);
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw DeviceError(errno);
    throwIfInterrupted();  // a signal ends a read that waits, as it does for DescriptorSource
  }
}

std::size_t FileSource::takeFromRing(char* buffer, std::size_t capacity) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return filled_ > 0 || ended_; });
  if (filled_ == 0) {
    if (error_ != 0) throw DeviceError(error_);
    return 0;
  }
  const std::size_t n = std::min(capacity, lengths_[head_] - offset_);
  std::memcpy(buffer, ring_[head_].get() + offset_, n);
  offset_ += n;
  if (offset_ == lengths_[head_]) {
    offset_ = 0;
    head_ = (head_ + 1) % RING_BUFFERS;
    --filled_;
    lock.unlock();
    changed_.notify_all();
  }
  return n;
}

// The worker reads the descriptor in order into the free buffers until the end, a failure
// (kept for the reader to meet at its place) or a stop.
void FileSource::fillRing() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return filled_ < RING_BUFFERS || stopping_; });
    if (stopping_) return;
    const std::size_t slot = (head_ + filled_) % RING_BUFFERS;
    lock.unlock();
    const ssize_t n = readRetrying(fd_, ring_[slot].get(), RING_BUFFER_SIZE);
    const int error = n < 0 ? errno : 0;
    lock.lock();
    if (n <= 0) {
      error_ = error;
      ended_ = true;
      lock.unlock();
      changed_.notify_all();
      return;
    }
    lengths_[slot] = static_cast<std::size_t>(n);
    ++filled_;
    lock.unlock();
    changed_.notify_all();
    lock.lock();
  }
}

}  // namespace veskan::platform
