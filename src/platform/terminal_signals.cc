#include "platform/terminal_signals.h"

#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <array>

namespace veskan::platform {
namespace {

constexpr std::array<int, 3> TERMINAL_SIGNALS = {SIGWINCH, SIGTSTP, SIGCONT};

sigset_t terminalSignalSet() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int signal : TERMINAL_SIGNALS) ::sigaddset(&set, signal);
  return set;
}

sigset_t oneSignal(int signal) {
  sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, signal);
  return set;
}

}  // namespace

TerminalSignals::TerminalSignals() {
  const sigset_t set = terminalSignalSet();
  descriptor_ = Descriptor(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
}

TerminalSignals::Held::Held() {
  const sigset_t set = terminalSignalSet();
  ::sigprocmask(SIG_BLOCK, &set, &before_);
}

TerminalSignals::Held::~Held() {
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

TerminalSignal TerminalSignals::take() {
  if (!descriptor_.valid()) return TerminalSignal::NONE;
  signalfd_siginfo info{};
  if (::read(descriptor_.get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
    return TerminalSignal::NONE;
  }
  switch (static_cast<int>(info.ssi_signo)) {
    case SIGWINCH:
      return TerminalSignal::RESIZED;
    case SIGTSTP: {
      // Held, it arrives even where the program was started with it ignored.
      struct sigaction action {};
      ::sigaction(SIGTSTP, nullptr, &action);
      return action.sa_handler == SIG_IGN ? TerminalSignal::NONE : TerminalSignal::SUSPENDED;
    }
    case SIGCONT:
      return TerminalSignal::CONTINUED;
    default:
      return TerminalSignal::NONE;
  }
}

void TerminalSignals::stopHere() {
  // SIGTSTP keeps its default action; let through once, it stops the program, unless the
  // program's process group has no shell to resume it (the system then drops it).
  const sigset_t stop = oneSignal(SIGTSTP);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::sigprocmask(SIG_BLOCK, &stop, nullptr);
  const sigset_t resumed = oneSignal(SIGCONT);
  const timespec now{};
  ::sigtimedwait(&resumed, nullptr, &now);
}

}  // namespace veskan::platform
