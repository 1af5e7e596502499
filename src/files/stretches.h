// How a large regular file is split into stretches for the job pipeline (pipeline/jobs.h),
// whose results the main thread takes one by one in file order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace veskan {

struct Stretches {
  std::uint64_t smallest_file = 0;   ///< smaller files are read in order on the main thread
  std::size_t stretch_size = 0;      ///< the bytes of one stretch
  int threads = 1;                   ///< workers; with one, the file is read in order
  std::size_t least_per_worker = 1;  ///< a worker starts only for this many stretches

  /// The sizes of this build (small ones in a build with small stretches) and a worker for
  /// each processor this process may use, six at most.
  static Stretches usual();
  /// True when a regular file of size bytes is worth reading in stretches.
  bool split(std::uint64_t size) const { return threads > 1 && size >= smallest_file; }
  /// The workers for count stretches: one for each least_per_worker of them, one at the
  /// least, and no more than threads.
  int workersFor(std::size_t count) const {
    const std::size_t usable = std::max<std::size_t>(1, count / least_per_worker);
    return static_cast<int>(std::min(static_cast<std::size_t>(threads), usable));
  }
  /// How many stretches a file of size bytes makes.
  std::size_t count(std::uint64_t size) const {
    return static_cast<std::size_t>((size + stretch_size - 1) / stretch_size);
  }
};

}  // namespace veskan
