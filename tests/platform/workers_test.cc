#include "platform/workers.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <system_error>

namespace veskan::platform {
namespace {

// Every thread runs with every signal blocked, on a stack of room enough, and all are
// joined; one more than the group has room for is refused and the others still run.
TEST(WorkersTest, ThreadsRunWithEverySignalBlockedAndAreJoined) {
  constexpr int COUNT = 4;
  std::atomic<int> blocked{0};
  {
    Workers workers(COUNT);
    for (int i = 0; i < COUNT; ++i) {
      workers.start([&, i] {
        sigset_t mask;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        if (::sigismember(&mask, SIGINT) == 1 && ::sigismember(&mask, SIGTERM) == 1) ++blocked;
        // The stack holds far more than a page: this reaches well into it.
        volatile char deep[256 * 1024];
        deep[0] = static_cast<char>(i);
        deep[sizeof deep - 1] = static_cast<char>(i);
      });
    }
    EXPECT_EQ(workers.started(), COUNT);
    EXPECT_THROW(workers.start([] {}), std::system_error);
    workers.join();
    EXPECT_EQ(workers.started(), 0);
  }
  EXPECT_EQ(blocked.load(), COUNT);
  // The caller's own mask is as it was.
  sigset_t mine;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mine);
  EXPECT_EQ(::sigismember(&mine, SIGINT), 0);
}

}  // namespace
}  // namespace veskan::platform
