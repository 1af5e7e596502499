#include "platform/signals.h"

#include <poll.h>
#include <signal.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace veskan::platform {
namespace {

// SIGQUIT (Ctrl-\) too: its default would end the program with the terminal left raw.
constexpr std::array<int, Signals::COUNT> STOP_SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The one state that a signal handler must reach: the number of the signal noted
// and not yet taken, 0 when there is none. Nothing else in the program is global.
volatile std::sig_atomic_t noted_signal = 0;

extern "C" void noteSignal(int signal) {
  // A reader of standard output gone after the stop (killed by the same Ctrl-C, say) turns
  // the last writes into failures; ignoring SIGPIPE also drops one that is pending.
  const int saved_errno = errno;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  errno = saved_errno;
  noted_signal = signal;
}

sigset_t stopSignalSet() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int signal : STOP_SIGNALS) ::sigaddset(&set, signal);
  return set;
}

}  // namespace

Signals::Signals() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns, so it can be ended
  ::sigaction(SIGPIPE, nullptr, &pipe_before_);
  for (std::size_t i = 0; i < STOP_SIGNALS.size(); ++i) {
    struct sigaction& before = before_[i];
    if (::sigaction(STOP_SIGNALS[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN) {
      continue;
    }
    replaced_[i] = ::sigaction(STOP_SIGNALS[i], &action, nullptr) == 0;
  }
}

Signals::~Signals() {
  for (std::size_t i = 0; i < STOP_SIGNALS.size(); ++i) {
    if (replaced_[i]) ::sigaction(STOP_SIGNALS[i], &before_[i], nullptr);
    replaced_[i] = false;
  }
  ::sigaction(SIGPIPE, &pipe_before_, nullptr);
}

void Signals::goOn() {
  // With the stop signals held, none is noted between the test and the change.
  const sigset_t set = stopSignalSet();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &set, &before);
  if (noted_signal == 0) ::sigaction(SIGPIPE, &pipe_before_, nullptr);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

StopRequest Signals::take() {
  const int signal = noted_signal;
  if (signal == 0) return StopRequest::NONE;
  noted_signal = 0;
  taken_ = signal;
  return signal == SIGINT ? StopRequest::INTERRUPT : StopRequest::END;
}

void Signals::endAsSignalled() {
  if (taken_ == 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(taken_, &action, nullptr);
  const sigset_t set = stopSignalSet();
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(taken_);
}

void raiseFileSizeSignalFor(const Failure& failure) {
  const auto* const device = dynamic_cast<const DeviceError*>(&failure);
  if (device == nullptr || device->error_number != EFBIG) return;
  struct sigaction now {};
  if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
  ::raise(SIGXFSZ);
}

void raiseHangUp() {
  ::raise(SIGHUP);
}

void throwIfInterrupted() {
  if (interruptionNoted()) throw Interrupted();
}

bool interruptionNoted() {
  return noted_signal != 0;
}

void waitForInput(int fd) {
  waitForInputOr(fd, -1);
}

bool waitForInputOr(int fd, int other) {
  // With the signals blocked, one that comes after the test stays pending until ppoll
  // unblocks them, and then ends the wait at once.
  const sigset_t set = stopSignalSet();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &set, &before);
  struct Unblock {
    sigset_t& mask;
    ~Unblock() { ::sigprocmask(SIG_SETMASK, &mask, nullptr); }
  } unblock{before};
  for (;;) {
    throwIfInterrupted();
    // A negative descriptor is not watched.
    std::array<struct pollfd, 2> wanted{{{fd, POLLIN, 0}, {other, POLLIN, 0}}};
    if (::ppoll(wanted.data(), wanted.size(), nullptr, &before) >= 0) {
      return (wanted[1].revents & POLLIN) != 0 && (wanted[0].revents & POLLIN) == 0;
    }
    if (errno != EINTR) return false;
  }
}

}  // namespace veskan::platform
