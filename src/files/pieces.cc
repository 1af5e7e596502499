#include "files/pieces.h"

#include "general/tuning.h"
#include "platform/jobs.h"

namespace veskan {

Pieces Pieces::usual() {
  // Below a few pieces the threads cost more than they save. Small pieces in the test build
  // are odd-sized and smaller than most test files, so that their edges fall everywhere.
  return Pieces{
      .smallest_file = tuning::pick<std::uint64_t>(std::uint64_t{4} << 20, 1),
      .piece_size = tuning::pick<std::size_t>(std::size_t{1} << 20, 61),
      .threads = platform::usableProcessors(),
  };
}

}  // namespace veskan
