/*
 * Polls /proc, or the pipe itself, until a process is seen to have reached a given state. The
 * waits share one pattern: look, return true on a match, sleep briefly, and record a test failure
 * once the deadline has passed. That failure does not stop the test, so the caller has to heed the
 * false returned.
 */
#include "waits.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace veskan::testing {
namespace {

constexpr auto PATIENCE = std::chrono::seconds(30);
constexpr auto LOOK_AGAIN = std::chrono::milliseconds(2);

// Shows the main thread's wait only. When the file cannot be read the result is empty, which
// matches no named wait, and the polling goes on.
std::string kernelWaitOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
  std::string wait;
  std::getline(in, wait);
  return wait;
}

}  // namespace

bool waitUntilWaitingIn(pid_t pid, std::string_view kernel_wait) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  std::string seen;
  // Comparing the start lets a name with a suffix match too, such as
  // poll_schedule_timeout.constprop.0.
  while (!(seen = kernelWaitOf(pid)).starts_with(kernel_wait)) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "process " << pid << " never waited in " << kernel_wait << " (last seen: \""
                    << seen << "\")";
      return false;
    }
    std::this_thread::sleep_for(LOOK_AGAIN);
  }
  return true;
}

bool waitUntilHolding(pid_t pid, const std::filesystem::path& path) {
  // The links in /proc name resolved absolute paths, so the path is resolved likewise; the weak
  // form allows a file not made yet.
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path);
  const auto holds = [&] {
    std::error_code gone;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, gone)) {
      // A descriptor closed since the listing gives an empty path and no match.
      if (std::filesystem::read_symlink(entry.path(), gone) == wanted) return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "process " << pid << " never opened " << wanted;
      return false;
    }
    std::this_thread::sleep_for(LOOK_AGAIN);
  }
  return true;
}

// With a pipe of 65536 bytes and pages of 4096, 61440 bytes held count as full.
bool waitUntilFull(int fd) {
  // A pipe holds its bytes in pages, and the last small write may hold one of them: with
  // less than a page free, a writer of more than that waits.
  const int capacity = ::fcntl(fd, F_GETPIPE_SZ) - static_cast<int>(::sysconf(_SC_PAGESIZE));
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  int held = 0;
  while (::ioctl(fd, FIONREAD, &held) == 0 && held < capacity) {
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(LOOK_AGAIN);
  }
  // A failed F_GETPIPE_SZ leaves capacity negative, which ends the loop at once; the second test
  // keeps that from passing as full.
  if (held >= capacity && capacity > 0) return true;
  ADD_FAILURE() << "the pipe never filled: " << held << " of " << capacity << " bytes";
  return false;
}

}  // namespace veskan::testing
