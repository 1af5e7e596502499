#include "waits.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace veskan::testing {

#if defined(VESKAN_EMULATED)
// The emulated veskan's calls reach the kernel as the emulator's calls on the host, with the
// host's numbers, which the build takes from the host's <sys/syscall.h>. The access mode of
// an open is the same on every Linux.
constexpr long OPENAT = VESKAN_HOST_SYS_OPENAT;
constexpr long PPOLL = VESKAN_HOST_SYS_PPOLL;
constexpr long WRITE = VESKAN_HOST_SYS_WRITE;
#else
constexpr long OPENAT = SYS_openat;
constexpr long PPOLL = SYS_ppoll;
constexpr long WRITE = SYS_write;
#endif
// openat(folder, name, flags, mode)
const SystemCall OPEN_FOR_WRITING_CALL{.name = "openat for writing",
                                       .number = OPENAT,
                                       .argument = 2,
                                       .mask = O_ACCMODE,
                                       .bits = O_WRONLY};
const SystemCall POLL_CALL{.name = "ppoll", .number = PPOLL};
const SystemCall WRITE_CALL{.name = "write", .number = WRITE};

namespace {

constexpr auto PATIENCE = std::chrono::seconds(30);
constexpr auto LOOK_AGAIN = std::chrono::milliseconds(2);

// /proc/PID/syscall: the number of the call the process sleeps in and its six arguments in
// hex; "-1" when it sleeps outside any call, "running" when it runs, nothing once it ended.
std::string systemCallOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string call;
  std::getline(in, call);
  return call;
}

bool isIn(const std::string& seen, const SystemCall& call) {
  std::istringstream fields(seen);
  std::string number;
  if (!(fields >> number) || number != std::to_string(call.number)) return false;
  if (call.argument < 0) return true;
  std::string argument;
  for (int i = 0; i <= call.argument; ++i) {
    if (!(fields >> argument)) return false;
  }
  return (std::stoul(argument, nullptr, 16) & call.mask) == call.bits;
}

}  // namespace

bool isSleepingIn(pid_t pid, SystemCall call) {
  return isIn(systemCallOf(pid), call);
}

bool waitUntilSleepingIn(pid_t pid, SystemCall call) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  std::string seen;
  while (!isIn(seen = systemCallOf(pid), call)) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "process " << pid << " never slept in " << call.name << " (system call "
                    << call.number << "; last seen: \"" << seen << "\")";
      return false;
    }
    std::this_thread::sleep_for(LOOK_AGAIN);
  }
  return true;
}

bool waitUntilStopped(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  for (;;) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The state follows the command name, which is in parentheses.
    const std::size_t name_end = line.rfind(')');
    if (name_end != std::string::npos && line.compare(name_end, 3, ") T") == 0) return true;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "process " << pid << " was never stopped";
      return false;
    }
    std::this_thread::sleep_for(LOOK_AGAIN);
  }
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
