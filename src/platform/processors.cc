/*
 * Derives a processor count from the affinity mask, never below 1.
 */
#include "platform/processors.h"

#include <sched.h>

#include <algorithm>

#include "general/tuning.h"

namespace veskan::platform {

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = 1;
  // Stays 1 if the kernel's mask outgrows cpu_set_t and the call fails.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) count = std::max(1, CPU_COUNT(&set));
  return std::max(count, tuning::pick(1, 3));
}

}  // namespace veskan::platform
