#include "pipeline/jobs.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/memory.h"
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

// What the main thread may still take while workers run: the text it holds for the console,
// names, a step of the heap's growth. Workers that would leave less are not started.
constexpr std::size_t ROOM_LEFT_BESIDE = std::size_t{1} << 20;

}  // namespace

Jobs::Jobs(int threads, std::size_t per_thread) {
  const std::size_t wanted = static_cast<std::size_t>(std::max(threads, 0));
  const std::size_t each = std::max<std::size_t>(per_thread, 1);
  {
    // Made before any worker starts: a want of memory here starts none.
    const MutexLock lock(mutex_);
    slots_.resize(each * std::max<std::size_t>(wanted, 1));
  }
  startWorkers(wanted);
  bound_ = each * std::max<std::size_t>(threads_.size(), 1);
}

void Jobs::startWorkers(std::size_t wanted) {
  if (wanted == 0) return;
  try {
    threads_.reserve(wanted);
    stacks_.reserve(wanted);
  } catch (const std::bad_alloc&) {
    return;
  }
  // Every stack is mapped before any thread starts, as many as the system gives.
  try {
    while (stacks_.size() < wanted) stacks_.emplace_back(STACK_SIZE);
  } catch (const std::bad_alloc&) {
  }
  // The main thread's work goes on beside the workers and takes memory of its own: workers
  // start only while room for it is left.
  while (!stacks_.empty() && !platform::roomFor(ROOM_LEFT_BESIDE)) stacks_.pop_back();
  if (stacks_.empty()) return;
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) {
    stacks_.clear();
    return;
  }
  // A new thread takes the signal mask in force where it is made: block everything around
  // the starts, then put the caller's mask back.
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  for (const platform::StackMapping& stack : stacks_) {
    pthread_t id{};
    // A refusal (no thread to be had) leaves the jobs to the workers started so far; with
    // none, threaded() is false.
    if (::pthread_attr_setstack(&attributes, stack.base(), stack.size()) != 0 ||
        ::pthread_create(&id, &attributes, &Jobs::runWorker, this) != 0) {
      break;
    }
    threads_.push_back(id);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::pthread_attr_destroy(&attributes);
  // The stacks of the threads that did not start go back now.
  stacks_.erase(stacks_.begin() + static_cast<std::ptrdiff_t>(threads_.size()), stacks_.end());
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
