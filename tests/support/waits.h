// How a test sees that a running program waits where it is meant to: asleep in a given
// system call (the open of a named pipe that has no reader yet, a poll for a named pipe's
// writer), in a write to a pipe that is full, or beyond the opening of a file. A test then
// sends its signal into that very wait instead of sleeping for a while first.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace veskan::testing {

/// A system call as /proc/PID/syscall of the running veskan names it: by its number on the
/// kernel's side, which under an emulator is the host's number of the emulator's own call.
/// With an argument given, the call counts only where the bits of mask in that argument
/// are those of bits.
struct SystemCall {
  std::string_view name;
  long number;
  int argument = -1;  ///< from 0; -1: any arguments
  unsigned long mask = 0;
  unsigned long bits = 0;
};

/// The open of a file for writing, which for a FIFO sleeps until its other end is opened;
/// other opens may sleep too (the loading of a library, a read of a folder), but read only.
extern const SystemCall OPEN_FOR_WRITING_CALL;
/// The poll in which veskan waits for a descriptor to be ready, or for a stop.
extern const SystemCall POLL_CALL;
/// A write, which to a full pipe sleeps until its reader takes some bytes.
extern const SystemCall WRITE_CALL;

/// Whether the process (its main thread) sleeps in the system call now (/proc/PID/syscall).
bool isSleepingIn(pid_t pid, SystemCall call);
/// Waits until the process (its main thread) sleeps in the system call (/proc/PID/syscall);
/// fails the test (and returns false) when that does not happen within half a minute.
bool waitUntilSleepingIn(pid_t pid, SystemCall call);

/// Waits until the process is stopped (by SIGSTOP, say: /proc/PID/stat); fails the test (and
/// returns false) when it is not within half a minute.
bool waitUntilStopped(pid_t pid);

/// Waits until the process has a descriptor open on the file at path (/proc/PID/fd); fails
/// the test (and returns false) when it does not within half a minute.
bool waitUntilHolding(pid_t pid, const std::filesystem::path& path);

/// Waits until the pipe whose reading end is fd holds all but less than a page of what it
/// can, so that a writer of more waits; fails the test (and returns false) when it does not within
/// half a minute.
bool waitUntilFull(int fd);

}  // namespace veskan::testing
