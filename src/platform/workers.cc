#include "platform/workers.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>

#include "general/tuning.h"

namespace veskan::platform {

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = 1;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) count = std::max(1, CPU_COUNT(&set));
  return std::max(count, tuning::pick(1, 3));
}

std::jthread startWorker(std::function<void()> work) {
  // The new thread takes the mask in force where it is made: block everything around its
  // start, then put the caller's mask back.
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  struct RestoreMask {
    const sigset_t& mask;
    ~RestoreMask() { ::pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{before};
  return std::jthread(std::move(work));
}

}  // namespace veskan::platform
