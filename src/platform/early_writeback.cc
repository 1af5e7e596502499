/*
 * The writing thread raises target_ under the mutex; the worker starts write-back from where it
 * last stopped up to that target, with the lock released so that written() need not wait for the
 * system call.
 */
#include "platform/early_writeback.h"

#include <fcntl.h>

namespace veskan::platform {

EarlyWriteback::EarlyWriteback(int fd) : fd_(fd) {
  thread_.start([this] { run(); });
}

EarlyWriteback::~EarlyWriteback() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wanted_.notify_one();
  thread_.join();
}

void EarlyWriteback::written(std::uint64_t position) {
  if (position < announced_ + STEP) return;
  announced_ = position;
  {
    const std::lock_guard lock(mutex_);
    target_ = position;
  }
  wanted_.notify_one();
}

void EarlyWriteback::run() {
  std::uint64_t started = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    // Targets set during a call merge into one range. A length of 0 would mean up to the file's
    // end, which target_ > started rules out.
    wanted_.wait(lock, [this, started] { return ending_ || target_ > started; });
    if (ending_) return;
    const std::uint64_t target = target_;
    lock.unlock();
    // Only a hint: a failure here changes nothing, and the close writes back what is left.
    (void)::sync_file_range(fd_, static_cast<off_t>(started), static_cast<off_t>(target - started),
                            SYNC_FILE_RANGE_WRITE);
    started = target;
    lock.lock();
  }
}

}  // namespace veskan::platform
