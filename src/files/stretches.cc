#include "files/stretches.h"

#include <algorithm>

#include "general/tuning.h"
#include "platform/processors.h"

namespace veskan {

Stretches Stretches::usual() {
  // Below a few stretches the threads cost more than they save. Small stretches in the test build
  // are odd-sized and smaller than most test files, so that their edges fall everywhere.
  // Up to ten workers list and check a file faster, for about the same processor time
  // (measured on 15 processors: 8.2 ms with six, 6.6 ms with ten for 200 MB); beyond that the
  // copies out of the page cache gain little, while each worker's stack costs the system
  // mappings that every processor of the process must hear of.
  constexpr int MOST_WORKERS = 10;
  return Stretches{
      .smallest_file = tuning::pick<std::uint64_t>(std::uint64_t{4} << 20, 1),
      .stretch_size = tuning::pick<std::size_t>(std::size_t{1} << 20, 61),
      .threads = std::min(platform::usableProcessors(), MOST_WORKERS),
  };
}

}  // namespace veskan
