// The job pipeline: jobs run on workers and are taken in the order submitted, never more
// are under way than the bound, a failure comes out of the take of its own job and the jobs
// after it are not run; without a worker no job is taken on.
#include "pipeline/jobs.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace veskan {
namespace {

TEST(JobsTest, TakenInOrderWithinTheBound) {
  for (const int threads : {1, 2, 5}) {
    for (const std::size_t per_thread : {1UL, 2UL, 7UL}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << per_thread << " each");
      constexpr std::size_t COUNT = 200;
      Jobs jobs(threads, per_thread);
      const std::size_t bound = jobs.bound();
      EXPECT_EQ(bound, per_thread * static_cast<std::size_t>(threads));
      std::vector<std::size_t> results(bound);
      std::atomic<std::size_t> under_way{0};
      std::atomic<std::size_t> most_under_way{0};
      std::atomic<bool> on_main_thread{true};
      const std::thread::id main_thread = std::this_thread::get_id();
      EXPECT_TRUE(jobs.threaded());
      std::size_t submitted = 0;
      auto submitMore = [&] {
        for (; submitted < COUNT && jobs.pending() < bound; ++submitted) {
          jobs.submit([&, job = submitted] {
            const std::size_t now = ++under_way;
            std::size_t most = most_under_way.load();
            while (now > most && !most_under_way.compare_exchange_weak(most, now)) {
            }
            if (std::this_thread::get_id() != main_thread) on_main_thread = false;
            results[job % bound] = job * job;
          });
        }
      };
      submitMore();
      EXPECT_THROW(jobs.submit([] {}), std::logic_error);
      for (std::size_t job = 0; job < COUNT; ++job) {
        EXPECT_EQ(jobs.taken(), job);
        jobs.take();
        EXPECT_EQ(results[job % bound], job * job);
        --under_way;
        submitMore();
      }
      EXPECT_LE(most_under_way.load(), bound);
      // Every job runs on a worker, none on the caller's thread.
      EXPECT_FALSE(on_main_thread.load());
    }
  }
}

TEST(JobsTest, AFailureComesOutOfItsOwnTakeAndTheJobsAfterItAreNotRun) {
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::atomic<int> ran_after{0};
    Jobs jobs(threads, 1);
    jobs.submit([] {});
    jobs.take();
    jobs.submit([] { throw std::runtime_error("job 1"); });
    EXPECT_THROW(jobs.take(), std::runtime_error);
    jobs.submit([&] { ++ran_after; });
    EXPECT_THROW(jobs.take(), std::runtime_error);  // the same failure again
    EXPECT_EQ(ran_after.load(), 0);
  }
}

// With no worker the pipeline says so, and takes no job: its callers do the work themselves.
TEST(JobsTest, WithoutAWorkerNoJobIsTakenOn) {
  Jobs jobs(0, 2);
  EXPECT_FALSE(jobs.threaded());
  bool ran = false;
  EXPECT_THROW(jobs.submit([&] { ran = true; }), std::logic_error);
  EXPECT_EQ(jobs.pending(), 0U);
  EXPECT_FALSE(ran);
}

// Leaving early drops the jobs not begun and waits for the one under way.
TEST(JobsTest, LeavingEarlyDropsTheJobsNotBegun) {
  std::atomic<int> ran{0};
  std::atomic<bool> saw_unwanted{false};
  std::atomic<bool> begun{false};
  {
    Jobs jobs(1, 4);
    jobs.submit([&] {
      begun = true;
      while (!jobs.isUnwanted()) std::this_thread::yield();
      saw_unwanted = true;
      ++ran;
    });
    for (int i = 0; i < 3; ++i) jobs.submit([&] { ++ran; });
    while (!begun.load()) std::this_thread::yield();
  }
  EXPECT_TRUE(saw_unwanted.load());
  EXPECT_EQ(ran.load(), 1);
}

TEST(JobsTest, WorkersRunWithEverySignalBlocked) {
  std::atomic<bool> blocked{false};
  {
    Jobs jobs(1, 1);
    jobs.submit([&] {
      sigset_t mask;
      ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
      blocked = ::sigismember(&mask, SIGINT) == 1 && ::sigismember(&mask, SIGTERM) == 1;
      // The stack holds far more than a page: this reaches well into it.
      volatile char deep[128 * 1024];
      deep[0] = 1;
      deep[sizeof deep - 1] = 1;
    });
    jobs.take();
  }
  EXPECT_TRUE(blocked.load());
  sigset_t mine;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mine);
  EXPECT_EQ(::sigismember(&mine, SIGINT), 0);
}

}  // namespace
}  // namespace veskan
