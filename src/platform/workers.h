// Threads that work beside the main one. Signals stay with the main thread, which alone
// notes them and stops the work; a worker never reads the note itself.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace veskan::platform {

/// How many processors this process may run on (its affinity mask, as taskset sets it),
/// at least 1. A build with small pieces claims at least 3, so its threads always run.
int usableProcessors();

/// Up to a given number of threads, each running its work with every signal blocked, all
/// joined when the object goes (or by join()). Their stacks are one mapping, made before
/// any of them starts and given back once all have ended. A stack that the thread library
/// makes is trimmed as its thread ends, and any mapping made while threads run elsewhere
/// makes every processor running the process flush its address translations: on a machine
/// of many processors, that cost more than the work of a small file.
class Workers {
 public:
  /// Maps the stacks for most threads. When that fails, no thread can be started.
  explicit Workers(int most);
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  Workers(Workers&&) = delete;
  Workers& operator=(Workers&&) = delete;
  ~Workers();

  /// Starts one more thread; std::system_error when it cannot or when most have started.
  void start(std::function<void()> work);
  /// Waits for every thread started to end.
  void join();
  int started() const { return static_cast<int>(threads_.size()); }

 private:
  struct Thread;

  int most_;
  void* mapping_ = nullptr;
  std::size_t mapping_size_ = 0;
  std::vector<std::unique_ptr<Thread>> threads_;
};

}  // namespace veskan::platform
