#include "pipeline/jobs.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "platform/signals.h"

namespace veskan {
namespace {

// Room for the deepest job. The sanitizers want far more: the thread sanitizer's state of
// each thread is thread-local, and the thread library puts that at the top of the stack.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define VESKAN_SANITIZED_STACKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define VESKAN_SANITIZED_STACKS 1
#endif
#endif
#if defined(VESKAN_SANITIZED_STACKS)
constexpr std::size_t STACK_SIZE = std::size_t{8} << 20;
#else
constexpr std::size_t STACK_SIZE = std::size_t{512} << 10;
#endif

}  // namespace

Jobs::Jobs(int threads, std::size_t per_thread) {
  startWorkers(static_cast<std::size_t>(std::max(threads, 0)));
  bound_ = std::max<std::size_t>(per_thread, 1) * std::max<std::size_t>(threads_.size(), 1);
  const MutexLock lock(mutex_);
  slots_.resize(bound_);
}

void Jobs::startWorkers(std::size_t wanted) {
  if (wanted == 0) return;
  threads_.reserve(wanted);
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return;
  ::pthread_attr_setstacksize(&attributes, STACK_SIZE);
  // A new thread takes the signal mask in force where it is made: block everything around
  // the starts, then put the caller's mask back.
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  for (std::size_t i = 0; i < wanted; ++i) {
    pthread_t id{};
    // A refusal (no thread or stack to be had) leaves the jobs to the workers started so
    // far; with none, threaded() is false.
    if (::pthread_create(&id, &attributes, &Jobs::runWorker, this) != 0) break;
    threads_.push_back(id);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::pthread_attr_destroy(&attributes);
}

Jobs::~Jobs() {
  {
    // Both turn under the lock: a worker whose job ends on seeing the first then waits for
    // the lock, and so finds the second set before it could begin another job.
    const MutexLock lock(mutex_);
    unwanted_.store(true, std::memory_order_relaxed);
    stopping_ = true;
  }
  work_ready_.notifyAll();
  for (const pthread_t id : threads_) ::pthread_join(id, nullptr);
}

void* Jobs::runWorker(void* self) {
  static_cast<Jobs*>(self)->work();
  return nullptr;
}

std::exception_ptr Jobs::run(Job& job) noexcept {
  try {
    job();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void Jobs::finish(std::uint64_t number, std::exception_ptr failure) {
  Slot& slot = slotOf(number);
  slot.job = nullptr;
  slot.done = true;
  if (failure && number < first_failed_) {
    first_failed_ = number;
    first_failure_ = failure;
  }
  slot.failure = std::move(failure);
}

void Jobs::work() {
  mutex_.lock();
  for (;;) {
    while (!stopping_ && next_ == queued_) work_ready_.wait(mutex_);
    if (stopping_) break;
    const std::uint64_t number = next_++;
    Job job = std::move(slotOf(number).job);
    std::exception_ptr failure;
    if (dropped(number)) {
      failure = first_failure_;
    } else {
      mutex_.unlock();
      failure = run(job);
      mutex_.lock();
    }
    finish(number, std::move(failure));
    job_done_.notifyOne();
  }
  mutex_.unlock();
}

void Jobs::submit(Job job) {
  if (!threaded()) throw std::logic_error("a job submitted with no worker to run it");
  if (pending() >= bound_) throw std::logic_error("more jobs submitted than the bound");
  const std::uint64_t number = submitted_++;
  {
    const MutexLock lock(mutex_);
    Slot& slot = slotOf(number);
    slot.job = std::move(job);
    slot.done = false;
    slot.failure = nullptr;
    ++queued_;
  }
  work_ready_.notifyOne();
}

void Jobs::take() {
  // A signal does not end a wait on a condition, so the wait looks at the note now and then.
  constexpr auto LOOK_AT_SIGNALS_EVERY = std::chrono::milliseconds(20);
  if (pending() == 0) throw std::logic_error("no job to take");
  platform::throwIfInterrupted();
  std::exception_ptr failure;
  {
    const MutexLock lock(mutex_);
    Slot& slot = slotOf(taken_);
    while (!slot.done) {
      job_done_.waitFor(mutex_, LOOK_AT_SIGNALS_EVERY);
      if (platform::interruptionNoted()) throw platform::Interrupted();
    }
    slot.done = false;
    failure = std::exchange(slot.failure, nullptr);
  }
  ++taken_;
  if (failure) std::rethrow_exception(failure);
}

void Jobs::takeAll() {
  while (pending() != 0) take();
}

}  // namespace veskan
