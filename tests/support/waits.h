// How a test sees that a running program waits where it is meant to: in the open of a named
// pipe that has no reader yet, in a poll for a named pipe's writer, in a write to a pipe
// that is full, or beyond the opening of a file. A test then sends
// its signal into that very wait instead of sleeping for a while first.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace veskan::testing {

/// The kernel's name for the wait in the open of a FIFO until its other end is opened.
inline constexpr std::string_view FIFO_OPEN_WAIT = "wait_for_partner";
/// The start of the kernel's name for the wait in poll.
inline constexpr std::string_view POLL_WAIT = "poll_schedule_timeout";

/// Waits until the process sleeps in a kernel wait whose name begins with kernel_wait
/// (/proc/PID/wchan); fails the test (and returns false) when that does not happen within
/// half a minute.
bool waitUntilWaitingIn(pid_t pid, std::string_view kernel_wait);

/// Waits until the process has a descriptor open on the file at path (/proc/PID/fd); fails
/// the test (and returns false) when it does not within half a minute.
bool waitUntilHolding(pid_t pid, const std::filesystem::path& path);

/// Waits until the pipe whose reading end is fd holds all but less than a page of what it
/// can, so that a writer of more waits; fails the test (and returns false) when it does not within
/// half a minute.
bool waitUntilFull(int fd);

}  // namespace veskan::testing
