// Threads that work beside the main one. Signals stay with the main thread, which alone
// notes them and stops the work; a worker never reads the note itself.
#pragma once

#include <functional>
#include <thread>

namespace veskan::platform {

/// How many processors this process may run on (its affinity mask, as taskset sets it),
/// at least 1. A build with small pieces claims at least 3, so its threads always run.
int usableProcessors();

/// Starts a thread that runs work with every signal blocked. The caller joins it (a
/// std::jthread joins when it goes) before the command that started it ends.
std::jthread startWorker(std::function<void()> work);

}  // namespace veskan::platform
