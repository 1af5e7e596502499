// The signals by which the terminal tells a line editor that it changed under it: a new
// window size (SIGWINCH), a request to stop (Ctrl-Z, SIGTSTP) and the resumption after a stop
// (SIGCONT). They are taken only while the editor waits for a key, and are taken through a
// descriptor, so no handler and no global state is involved; the rest of the time they keep
// their default actions (Ctrl-Z during a command stops the program as before).
#pragma once

#include <signal.h>

#include "platform/descriptor.h"

namespace veskan::platform {

/// What the terminal said while the editor waited.
enum class TerminalSignal {
  NONE,
  RESIZED,    ///< the window has a new size
  SUSPENDED,  ///< Ctrl-Z: stop the program once the terminal is put back
  CONTINUED,  ///< the program runs again after a stop
};

class TerminalSignals {
 public:
  /// Fails silently: without a descriptor, nothing is ever taken.
  TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;
  TerminalSignals(TerminalSignals&&) = delete;
  TerminalSignals& operator=(TerminalSignals&&) = delete;
  ~TerminalSignals() = default;

  /// Holds the three signals back for the descriptor while it lives; puts the mask back.
  class Held {
   public:
    Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&&) = delete;
    Held& operator=(Held&&) = delete;
    ~Held();

   private:
    sigset_t before_{};
  };

  /// Readable when a held signal is pending; -1 when there is no descriptor.
  int descriptor() const { return descriptor_.get(); }
  /// Takes one pending signal, NONE when none is.
  TerminalSignal take();
  /// Stops the program as Ctrl-Z would have and returns once it runs again (at once where
  /// no job control can resume it); drops the resumption signal that this stop brings.
  /// Called while the signals are held.
  void stopHere();

 private:
  Descriptor descriptor_;
};

}  // namespace veskan::platform
