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

}  // namespace

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = 1;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) count = std::max(1, CPU_COUNT(&set));
  return std::max(count, tuning::pick(1, 3));
}

struct Worker::State {
  std::function<void()> work;
  void* mapping = MAP_FAILED;
  std::size_t mapping_size = 0;
  pthread_t thread{};
  bool running = false;

  ~State() {
    if (mapping != MAP_FAILED) ::munmap(mapping, mapping_size);
  }

  static void* run(void* self) {
    static_cast<State*>(self)->work();
    return nullptr;
  }
};

Worker::Worker(std::function<void()> work) : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.work = std::move(work);
  // A page below the stack stays unmapped, so that running off its end faults.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  state.mapping_size = STACK_SIZE + page;
  state.mapping = ::mmap(nullptr, state.mapping_size, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (state.mapping == MAP_FAILED) throwSystemError(errno, "mmap");
  char* const stack = static_cast<char*>(state.mapping) + page;
  if (::mprotect(stack, STACK_SIZE, PROT_READ | PROT_WRITE) != 0) {
    throwSystemError(errno, "mprotect");
  }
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
  const int error = ::pthread_create(&state.thread, &attributes, &State::run, &state);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::pthread_attr_destroy(&attributes);
  if (error != 0) throwSystemError(error, "pthread_create");
  state.running = true;
}

Worker::Worker() = default;
Worker::Worker(Worker&& other) noexcept = default;

Worker& Worker::operator=(Worker&& other) noexcept {
  if (this != &other) {
    join();
    state_ = std::move(other.state_);
  }
  return *this;
}

Worker::~Worker() {
  join();
}

void Worker::join() {
  if (state_ == nullptr) return;
  if (state_->running) ::pthread_join(state_->thread, nullptr);
  state_.reset();
}

}  // namespace veskan::platform
