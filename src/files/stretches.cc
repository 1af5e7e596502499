#include "files/stretches.h"

#include <algorithm>

#include "general/tuning.h"
#include "platform/processors.h"

namespace veskan {

Stretches Stretches::usual() {
  // Below a few stretches the threads cost more than they save. Small stretches in the test build
  // are odd-sized and smaller than most test files, so that their edges fall everywhere.
  // More workers list and check a file faster (measured on 15 processors, 200 MB: 8.2 ms
  // with six, 6.6 ms with ten), but each costs processor time to start and to feed, more
  // than its share of a small file saves: a worker starts for every eight stretches.
  constexpr int MOST_WORKERS = 10;
  constexpr std::size_t LEAST_PER_WORKER = 8;
  return Stretches{
      .smallest_file = tuning::pick<std::uint64_t>(std::uint64_t{4} << 20, 1),
      .stretch_size = tuning::pick<std::size_t>(std::size_t{1} << 20, 61),
      .threads = std::min(platform::usableProcessors(), MOST_WORKERS),
      .least_per_worker = tuning::pick<std::size_t>(LEAST_PER_WORKER, 1),
  };
}

}  // namespace veskan
