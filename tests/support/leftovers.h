// What a running veskan holds between commands, read from /proc: its threads and its open
// descriptors, so that a test can show that a command left neither behind.
#pragma once

#include <sys/types.h>

#include <set>

namespace veskan::testing {

/// The thread ids of a running process.
std::set<int> threadsOf(pid_t pid);
/// The open descriptors of a running process.
std::set<int> descriptorsOf(pid_t pid);

/// Expects the process to run its main thread alone, within a moment. A thread-sanitizer
/// build, and the emulator of a cross build, has one thread of its own besides, kept to the
/// end: the one other thread seen at the first check is taken for it, and kept in
/// sanitizer_thread (0 at first) for the later checks.
void expectOnlyTheMainThread(pid_t pid, int& sanitizer_thread);

}  // namespace veskan::testing
