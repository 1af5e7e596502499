// The requests to stop that reach the program as signals: Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT),
// SIGTERM and SIGHUP. The handler notes the signal, and from then on SIGPIPE is ignored, so
// that the program ends by the stop's own signal whatever its last writes meet. Work in
// progress ends at the next interruption point (a buffer refill, a wait for input, an
// interrupted write) with Interrupted, a failure like any other, so every file is closed on
// the way out with what was written.
#pragma once

#include <signal.h>

#include <array>

#include "platform/failure.h"

namespace veskan::platform {

/// The work in progress was stopped by a signal.
struct Interrupted : Failure {
  Interrupted() : Failure("interrupted") {}
};

/// What a taken signal asks for.
enum class StopRequest {
  NONE,       ///< no signal since the last take
  INTERRUPT,  ///< Ctrl-C: end the command, keep the shell
  END,        ///< SIGTERM, SIGHUP or SIGQUIT: end the program
};

/// Installs the handlers for the four signals (leaving alone any that the program was
/// started with ignored) and puts back the earlier ones when it goes. One per program.
class Signals {
 public:
  Signals();
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;
  ~Signals();

  /// Takes the signal noted since the last take, so that it stops nothing more.
  StopRequest take();
  /// The program goes on after the stop it took (Ctrl-C in the shell at a terminal): a
  /// write to a pipe that nobody reads raises SIGPIPE again, as it did before the stop.
  void goOn();
  /// Ends the program as the last signal taken would have, its handler put back first;
  /// returns when none was taken or the signal does not end the program.
  void endAsSignalled();
  /// The exit status that tells of the last signal taken: 128 + its number.
  int signalledStatus() const { return 128 + taken_; }

  /// How many signals it handles.
  static constexpr std::size_t COUNT = 4;

 private:
  std::array<struct sigaction, COUNT> before_{};  // the handlers in place before ours
  std::array<bool, COUNT> replaced_{};
  struct sigaction pipe_before_ {};  // SIGPIPE's handling, which a stop sets aside
  int taken_ = 0;
};

/// For a write's failure met on the main thread, also one that a worker made: the system
/// sends SIGXFSZ to the thread that writes past the file size limit, and a worker blocks
/// every signal, so it meets EFBIG alone. For EFBIG, with SIGXFSZ at its default disposition,
/// sends it to the calling thread, which ends the program as a write of its own would have
/// (where that thread blocks it, it stays pending, as the system's would). Returns for any
/// other failure, or when SIGXFSZ is ignored.
void raiseFileSizeSignalFor(const Failure& failure);
/// Tells the program that its terminal hung up, as the system tells the terminal's session
/// leader: by SIGHUP (nothing when it is ignored). A program in a shell's job meets the end
/// of input first, and hears of SIGHUP from the shell later, or never.
void raiseHangUp();
/// Throws Interrupted when a signal has been noted and not taken.
void throwIfInterrupted();
/// True when a signal has been noted and not taken. The main thread's alone to ask.
bool interruptionNoted();

/// Waits until fd has bytes to read (or its end), and throws Interrupted when a signal is
/// noted before or during the wait. A signal cannot slip in between the test and the wait.
void waitForInput(int fd);
/// As waitForInput, and ends too when other (a descriptor that signals come through, say)
/// has bytes to read: true then, false when fd has.
bool waitForInputOr(int fd, int other);

}  // namespace veskan::platform
