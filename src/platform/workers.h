// Threads that work beside the main one. Signals stay with the main thread, which alone
// notes them and stops the work; a worker never reads the note itself.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace veskan::platform {

/// How many processors this process may run on (its affinity mask, as taskset sets it),
/// at least 1. A build with small pieces claims at least 3, so its threads always run.
int usableProcessors();

/// A thread that runs its work with every signal blocked, joined when it goes (or by
/// join()). Its stack is its own mapping, given back only once the thread has ended: a
/// stack the thread library owns is trimmed as the thread ends, which on a machine of many
/// processors stops every other thread of the process for a moment.
class Worker {
 public:
  Worker();
  /// Starts the thread; std::system_error when it cannot.
  explicit Worker(std::function<void()> work);
  Worker(Worker&& other) noexcept;
  Worker& operator=(Worker&& other) noexcept;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker();

  bool joinable() const { return state_ != nullptr; }
  void join();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// Starts a worker; the caller joins it before the command that started it ends.
inline Worker startWorker(std::function<void()> work) {
  return Worker(std::move(work));
}

}  // namespace veskan::platform
