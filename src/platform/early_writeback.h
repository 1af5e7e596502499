// Starts the system's write-back of a file's bytes on a worker while the file is written.
// The common Linux file systems write a file back when it is closed if it was emptied when
// opened, so that a crash cannot leave it empty; started early, beside the writing, that
// work is mostly done by the close. Nothing observable changes: only when bytes already in
// the file go to the disk.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "general/tuning.h"
#include "platform/workers.h"

namespace veskan::platform {

class EarlyWriteback {
 public:
  /// Starts the worker for the open file fd, which must stay open until this object goes.
  explicit EarlyWriteback(int fd);
  EarlyWriteback(const EarlyWriteback&) = delete;
  EarlyWriteback& operator=(const EarlyWriteback&) = delete;
  EarlyWriteback(EarlyWriteback&&) = delete;
  EarlyWriteback& operator=(EarlyWriteback&&) = delete;
  /// Stops the worker, without starting the write-back of what is left, and joins it.
  ~EarlyWriteback();

  /// Write-back is started for this many bytes at a time: each start is a system call.
  static constexpr std::uint64_t STEP = tuning::pick<std::uint64_t>(std::uint64_t{4} << 20, 8191);

  /// The file's first position bytes have been written. Called by one thread at a time.
  void written(std::uint64_t position);

 private:
  void run();

  const int fd_;
  std::uint64_t announced_ = 0;  // the writing side's own
  std::mutex mutex_;
  std::condition_variable wanted_;
  std::uint64_t target_ = 0;  // written back up to here is wanted
  bool ending_ = false;
  Workers thread_{1};  // last: started once the rest is ready
};

}  // namespace veskan::platform
