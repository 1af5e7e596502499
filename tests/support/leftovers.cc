#include "leftovers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace veskan::testing {

namespace {

std::set<int> numbersIn(const std::filesystem::path& folder) {
  std::set<int> numbers;
  std::error_code gone;
  // A folder that cannot be opened, as when the process is gone, gives an empty set instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, gone)) {
    numbers.insert(std::atoi(entry.path().filename().c_str()));
  }
  return numbers;
}

}  // namespace

std::set<int> threadsOf(pid_t pid) {
  return numbersIn("/proc/" + std::to_string(pid) + "/task");
}

std::set<int> descriptorsOf(pid_t pid) {
  return numbersIn("/proc/" + std::to_string(pid) + "/fd");
}

void expectOnlyTheMainThread(pid_t pid, int& sanitizer_thread) {
  // A thread that has been joined may still show for a moment while the kernel takes it
  // down, longer on a loaded machine; one that was left running stays past any deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    std::set<int> others = threadsOf(pid);
    others.erase(static_cast<int>(pid));
#if defined(VESKAN_THREAD_SANITIZED) || defined(VESKAN_EMULATED)
    if (sanitizer_thread == 0 && others.size() == 1) sanitizer_thread = *others.begin();
    others.erase(sanitizer_thread);
#else
    (void)sanitizer_thread;
#endif
    if (others.empty()) return;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << others.size() << " threads besides the main one";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace veskan::testing
