#include "platform/workers.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "general/tuning.h"

namespace veskan::platform {
namespace {

// Room for the deepest work and for the sanitizers' own use of the stack.
constexpr std::size_t STACK_SIZE = std::size_t{2} << 20;

[[noreturn]] void throwSystemError(int error, const char* what) {
  throw std::system_error(error, std::generic_category(), what);
}

std::size_t pageSize() {
  return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A thread's share of the mapping: an inaccessible page, so that running off the end of
// the stack faults, and the stack above it.
std::size_t slotSize() {
  return pageSize() + STACK_SIZE;
}

}  // namespace

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = 1;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) count = std::max(1, CPU_COUNT(&set));
  return std::max(count, tuning::pick(1, 3));
}

struct Workers::Thread {
  std::function<void()> work;
  pthread_t id{};

  static void* run(void* self) {
    static_cast<Thread*>(self)->work();
    return nullptr;
  }
};

Workers::Workers(int most) : most_(std::max(most, 0)) {
  if (most_ == 0) return;
  const std::size_t slot = slotSize();
  mapping_size_ = slot * static_cast<std::size_t>(most_);
  void* const mapping = ::mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) {
    most_ = 0;
    return;
  }
  mapping_ = mapping;
  for (int i = 0; i < most_; ++i) {
    if (::mprotect(static_cast<char*>(mapping_) + slot * static_cast<std::size_t>(i), pageSize(),
                   PROT_NONE) != 0) {
      ::munmap(mapping_, mapping_size_);
      mapping_ = nullptr;
      most_ = 0;
      return;
    }
  }
  threads_.reserve(static_cast<std::size_t>(most_));
}

Workers::~Workers() {
  join();
  if (mapping_ != nullptr) ::munmap(mapping_, mapping_size_);
}

void Workers::start(std::function<void()> work) {
  if (started() >= most_) throwSystemError(EAGAIN, "no stack left for a thread");
  auto thread = std::make_unique<Thread>();
  thread->work = std::move(work);
  char* const stack =
      static_cast<char*>(mapping_) + slotSize() * static_cast<std::size_t>(started()) + pageSize();
  pthread_attr_t attributes;
  if (const int error = ::pthread_attr_init(&attributes); error != 0) {
    throwSystemError(error, "pthread_attr_init");
  }
  ::pthread_attr_setstack(&attributes, stack, STACK_SIZE);
  // The new thread takes the mask in force where it is made: block everything around its
  // start, then put the caller's mask back.
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const int error = ::pthread_create(&thread->id, &attributes, &Thread::run, thread.get());
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::pthread_attr_destroy(&attributes);
  if (error != 0) throwSystemError(error, "pthread_create");
  threads_.push_back(std::move(thread));
}

void Workers::join() {
  for (const std::unique_ptr<Thread>& thread : threads_) ::pthread_join(thread->id, nullptr);
  threads_.clear();
}

}  // namespace veskan::platform
