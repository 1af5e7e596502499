// The one way a large regular file is worked through on workers: cut into stretches (Stretches),
// each stretch's job handed to the job pipeline (pipeline/jobs.h) in file order and run on a
// worker with a slot of its own, and the results taken back on the main thread in the same
// order. A kind of work says only what one stretch's job does and what taking its result does.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "files/stretches.h"
#include "pipeline/jobs.h"
#include "platform/positioned_read.h"

namespace veskan {

/// One stretch of a file: its number and its bytes [begin, end), cut from the file's size as
/// it was seen (platform::RegularFile::size).
struct FileStretch {
  std::size_t number = 0;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  bool last = false;  ///< no stretch follows it within that size
};

/// What driveStretches runs:
///  - Work::Slot: what one stretch under way keeps, its buffers and its result; every slot is
///    made on the main thread before any job runs, and serves the stretches one after another.
///  - work.run(slot, stretch, jobs), const: the stretch's job, on a worker, with a slot that no
///    other job uses meanwhile; jobs.isUnwanted() tells it when its work has become useless.
///    What escapes it comes out of the take of its stretch, on the main thread.
///  - work.take(slot, stretch): on the main thread, in file order, once the stretch's job has
///    ended; takes its result, and returns false when no stretch after it is wanted.
template <typename Work>
concept StretchWork = std::default_initializable<typename Work::Slot> &&
    requires(Work& work, const Work& shared, typename Work::Slot& slot, const FileStretch& stretch,
             const Jobs& jobs) {
  shared.run(slot, stretch, jobs);
  { work.take(slot, stretch) } -> std::convertible_to<bool>;
};

/// The jobs under way or waiting for each worker: one running, one ready to follow.
inline constexpr std::size_t JOBS_PER_WORKER = 2;

namespace stretch_driving {

template <StretchWork Work>
class Driver {
 public:
  Driver(const platform::RegularFile& file, const Stretches& stretches, Work& work)
      : file_(file), stretches_(stretches), work_(work), count_(stretches.count(file.size)) {}

  bool run() {
    try {
      // Every slot's buffers are made here, before any worker starts: a worker touches no
      // heap, and the workers start only while memory is left beside everything made.
      const int workers = stretches_.workersFor(count_);
      slots_ = std::make_unique<Slot[]>(
          std::min(count_, static_cast<std::size_t>(workers) * JOBS_PER_WORKER));
      jobs_.emplace(workers, JOBS_PER_WORKER);
      if (!jobs_->threaded()) return false;
      bound_ = std::min(count_, jobs_->bound());
    } catch (const std::bad_alloc&) {
      return false;
    }
    submitMore();
    for (std::size_t number = 0; number < count_; ++number) {
      jobs_->take();
      if (!work_.take(slots_[number % bound_].own, stretchAt(number))) break;
      submitMore();
    }
    return true;
  }

 private:
  // Each slot on cache lines of its own, which the worker filling it shares with no other.
  struct alignas(64) Slot {
    typename Work::Slot own;
  };

  FileStretch stretchAt(std::size_t number) const {
    const std::uint64_t begin = std::uint64_t{number} * stretches_.stretch_size;
    return {number, begin, std::min(file_.size, begin + stretches_.stretch_size),
            number + 1 == count_};
  }

  void submitMore() {
    for (; submitted_ < count_ && jobs_->pending() < bound_; ++submitted_) {
      // Two words, which std::function holds without allocating.
      jobs_->submit([this, number = submitted_] {
        const Work& shared = work_;
        shared.run(slots_[number % bound_].own, stretchAt(number), *jobs_);
      });
    }
  }

  const platform::RegularFile& file_;
  const Stretches& stretches_;
  Work& work_;
  const std::size_t count_;
  std::size_t bound_ = 0;
  std::size_t submitted_ = 0;
  std::unique_ptr<Slot[]> slots_;
  std::optional<Jobs> jobs_;  // last: its workers are joined before the slots go
};

}  // namespace stretch_driving

/// Runs work over the stretches of the regular file up to file.size as stretches cuts them, on up
/// to stretches.threads workers, JOBS_PER_WORKER stretches at most under way for each. True once
/// every stretch is taken or a take wanted no more; false, having run nothing and read
/// nothing, when no worker or no memory for the slots can be had: the caller then does its
/// work in its plain form.
template <StretchWork Work>
bool driveStretches(const platform::RegularFile& file, const Stretches& stretches, Work& work) {
  return stretch_driving::Driver<Work>(file, stretches, work).run();
}

}  // namespace veskan
