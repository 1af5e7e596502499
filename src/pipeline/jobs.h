// The one way this program runs work beside the main thread: an ordered, bounded job
// pipeline. The main thread submits jobs numbered in sequence and takes them back in the
// same order; at most bound() jobs are submitted and not yet taken, so memory stays
// bounded however large the file. Workers run with every signal blocked and never read the
// signal note: only the main thread stops work.
//
// With no thread to be had (none asked for, the system refusing a thread or the mapping of
// its stack, or too little memory left beside it), no job can be submitted: every caller
// looks at threaded() first and then does its work in its plain form, on the main thread, as
// one usable processor does.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "pipeline/mutex.h"
#include "pipeline/thread_annotations.h"
#include "platform/memory.h"

namespace veskan {

class Jobs {
 public:
  using Job = std::function<void()>;

  /// Starts up to threads workers, as many as the system gives stacks and threads for while
  /// memory is left for the caller's own work (none when threads is 0), and allows
  /// per_thread jobs under way for each worker started. std::bad_alloc, with no worker
  /// started, when the slots of the jobs cannot be had.
  Jobs(int threads, std::size_t per_thread);
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;
  Jobs(Jobs&&) = delete;
  Jobs& operator=(Jobs&&) = delete;
  /// Drops the jobs not yet begun, waits for those running and joins the workers.
  ~Jobs();

  /// Submits the next job; std::logic_error when bound jobs are already submitted and not
  /// taken, or when no worker was started. A job submitted after one that failed is not
  /// run: taking it gives that failure again.
  void submit(Job job) EXCLUDES(mutex_);
  /// Waits for the oldest job submitted and not taken to end, takes it, and throws what
  /// escaped it. Throws Interrupted when a stop is noted before or during the wait, leaving
  /// the job untaken.
  void take() EXCLUDES(mutex_);
  /// Takes every job submitted; throws as take() at the first failure.
  void takeAll();

  /// Jobs submitted and not taken.
  std::size_t pending() const { return submitted_ - taken_; }
  /// How many jobs have been taken: the number of the next job take() waits for.
  std::uint64_t taken() const { return taken_; }
  std::size_t bound() const { return bound_; }
  /// True when workers were started; false when none could be, and no job can be submitted.
  bool threaded() const { return !threads_.empty(); }
  /// Turns true when the work of running jobs is no longer wanted (the pipeline is going
  /// away); long jobs look at it now and then.
  bool isUnwanted() const { return unwanted_.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    Job job;
    bool done = false;
    std::exception_ptr failure;
  };

  /// Starts up to wanted workers; before the bound is known, so none can begin a job.
  void startWorkers(std::size_t wanted);
  static void* runWorker(void* self);
  void work() EXCLUDES(mutex_);
  /// Runs a job and gives back what escaped it.
  static std::exception_ptr run(Job& job) noexcept;
  /// Records how a job ended.
  void finish(std::uint64_t number, std::exception_ptr failure) REQUIRES(mutex_);
  Slot& slotOf(std::uint64_t number) REQUIRES(mutex_) { return slots_[number % bound_]; }
  /// Whether a job is to be dropped unrun, since one before it failed.
  bool dropped(std::uint64_t number) const REQUIRES(mutex_) { return number > first_failed_; }

  std::size_t bound_ = 1;
  // Only the main thread moves these two; workers see them through the slots and next_.
  std::uint64_t submitted_ = 0;
  std::uint64_t taken_ = 0;
  std::atomic<bool> unwanted_{false};

  Mutex mutex_;
  Condition work_ready_;  // a job to run, or the end, for the workers
  Condition job_done_;    // a job ended, for the main thread
  std::vector<Slot> slots_ GUARDED_BY(mutex_);
  std::uint64_t queued_ GUARDED_BY(mutex_) = 0;  // jobs handed to the workers
  std::uint64_t next_ GUARDED_BY(mutex_) = 0;    // the next job for a worker to begin
  std::uint64_t first_failed_ GUARDED_BY(mutex_) = UINT64_MAX;
  std::exception_ptr first_failure_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::vector<platform::StackMapping> stacks_;  // one for each worker, unmapped once it is joined
  std::vector<pthread_t> threads_;              // last: started once the rest is in place
};

}  // namespace veskan
