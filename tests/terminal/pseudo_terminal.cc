/*
 * Forks a child onto the slave side of a new pseudo-terminal and drives it from the master side.
 * Output arrives only when a method reads the master: readMore() appends it to screen_, and the
 * waiting loops call it both to look for text and to keep the program from blocking on a full
 * terminal. Whichever of waitFor() and waitForEnd() first reaps the child stores the result in
 * ended_ and status_, since a process can be reaped only once. The signal details behind endedBy()
 * are filled in by waitForEnd(), so that call comes first.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/occurrences.h"
#include "support/string_vector.h"

namespace veskan::testing {
namespace {

// Limit for each polling wait below, well short of the 120-second alarm that the child sets for
// itself.
constexpr auto PATIENCE = std::chrono::seconds(30);

}  // namespace

// The error file lies beside the folder, not in it, so tests that count the folder's entries don't
// see it: /tmp/a gives /tmp/a.stderr.
PseudoTerminal::PseudoTerminal(const std::filesystem::path& folder,
                               const std::vector<std::string>& args,
                               const std::vector<std::string>& env, const std::string& input_from)
    : error_file_(folder.parent_path() / (folder.filename().string() + ".stderr")) {
  std::vector<std::string> argv{VESKAN_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  start(folder, argv, env, input_from);
}

PseudoTerminal::PseudoTerminal(const std::filesystem::path& folder, const ShellScript& script,
                               const std::vector<std::string>& env, const std::string& input_from)
    : error_file_(folder.parent_path() / (folder.filename().string() + ".stderr")) {
  // Here pid_ is the shell's process, so signal(), endedBy() and the exit status concern the shell
  // unless the script runs veskan by exec.
  start(folder, {"/bin/sh", "-c", script.text, VESKAN_BINARY}, env, input_from);
}

void PseudoTerminal::start(const std::filesystem::path& folder,
                           const std::vector<std::string>& command_line,
                           const std::vector<std::string>& env, const std::string& input_from) {
  // O_NOCTTY keeps the test runner from acquiring this as its own controlling terminal.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return;
  }
  const std::string slave_name = ::ptsname(master_);
  // The argument and environment arrays are built before the fork, leaving the child little to do
  // but system calls.
  const test::StringVector argv(command_line);
  const test::StringVector envp(env);
  const std::string error_path = error_file_.string();
  // Its write end closes when the child has become the program: the tests that follow look
  // at the program's own waits, never at the child's opens before it.
  int started[2];
  if (::pipe2(started, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe";
    return;
  }

  pid_ = ::fork();
  if (pid_ == 0) {
    ::setsid();
    const int slave = ::open(slave_name.c_str(), O_RDWR);
    const int errors = ::open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // TIOCSCTTY needs a session leader without a terminal, hence setsid() first. As the
    // controlling terminal it can turn typed keys such as Ctrl-C into signals.
    if (slave < 0 || errors < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(127);
    struct winsize size {};
    size.ws_row = 24;
    // Tests resize relative to this width: 40 columns is narrower, 132 wider.
    size.ws_col = 100;
    ::ioctl(slave, TIOCSWINSZ, &size);
    // Opening a named pipe for reading blocks until it has a writer, and the constructor waits
    // with it, so the test must hold the pipe open beforehand.
    const int input = input_from.empty() ? slave : ::open(input_from.c_str(), O_RDONLY);
    if (input < 0) ::_exit(127);
    ::dup2(input, 0);
    ::dup2(slave, 1);
    ::dup2(errors, 2);
    ::close(slave);
    ::close(errors);
    ::close(master_);
    // veskan starts with its three standard descriptors and none of the test runner's.
    ::close_range(3, static_cast<unsigned>(started[1]) - 1, 0);
    ::close_range(static_cast<unsigned>(started[1]) + 1, ~0U, 0);
    // The test runner may have left signals ignored or blocked; a user's shell does not.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A handled signal falls back to its default at execve, but an ignored one stays ignored.
    for (const int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(number, SIG_DFL);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::alarm(120);
    ::execve(argv.front(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(started[1]);
  char ignored = 0;
  // Nothing is ever written to this pipe: read returns 0 once the exec, or an early exit of the
  // child, closes the last write end.
  while (::read(started[0], &ignored, 1) < 0 && errno == EINTR) {
  }
  ::close(started[0]);
}

PseudoTerminal::~PseudoTerminal() {
  // Once reaped, the process id may belong to another process, so it must not be killed.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  std::error_code ignored;
  std::filesystem::remove(error_file_, ignored);
}

void PseudoTerminal::type(std::string_view bytes) {
  // A write may take only part of the bytes; the rest goes in the next round.
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "cannot type";
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PseudoTerminal::typeToEditor(std::string_view bytes) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  for (;;) {
    struct termios modes {};
    if (::tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ICANON) == 0) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the line editor never took the terminal; the screen was:\n" << screen_;
      return;
    }
    // Serves as the pause between checks and takes the output meanwhile.
    readMore(5);
  }
  type(bytes);
}

bool PseudoTerminal::terminalEditsLines() const {
  struct termios modes {};
  return ::tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ICANON) != 0 &&
         (modes.c_lflag & ECHO) != 0;
}

bool PseudoTerminal::readMore(int timeout_ms) {
  struct pollfd wanted {
    master_, POLLIN, 0
  };
  // A timeout and an interrupted poll both give false, so false alone doesn't mean that the
  // program has ended.
  if (::poll(&wanted, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;  // EIO: the program has closed the terminal
  screen_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

void PseudoTerminal::takeShown() {
  while (readMore(0)) {
  }
}

bool PseudoTerminal::waitFor(std::string_view text, int times) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (occurrences(screen_, text) < times) {
    // ended_ was set in an earlier round, so output left in the terminal is still read after the
    // exit, and failure comes only when nothing remains.
    if (std::chrono::steady_clock::now() > deadline || (!readMore(100) && ended_)) {
      ADD_FAILURE() << "never saw \"" << text << "\" " << times << " times; the screen was:\n"
                    << screen_;
      return false;
    }
    if (!ended_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        status_ = status;
      }
    }
  }
  return true;
}

termios PseudoTerminal::modes() const {
  termios modes{};
  if (::tcgetattr(master_, &modes) != 0) ADD_FAILURE() << "no terminal modes";
  return modes;
}

void PseudoTerminal::setModes(const termios& modes) {
  if (::tcsetattr(master_, TCSANOW, &modes) != 0) ADD_FAILURE() << "cannot set the modes";
}

void PseudoTerminal::resize(int rows, int columns) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) ADD_FAILURE() << "cannot resize";
}

void PseudoTerminal::signal(int number) {
  ::kill(pid_, number);
}

void PseudoTerminal::hangUp() {
  // Output still unread would be lost with the master.
  takeShown();
  ::close(master_);
  // poll ignores a negative descriptor, so readMore() in waitForEnd() becomes a plain pause, and
  // the destructor doesn't close twice.
  master_ = -1;
}

bool PseudoTerminal::waitUntilStopped() {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  const std::string stat = "/proc/" + std::to_string(pid_) + "/stat";
  while (std::chrono::steady_clock::now() < deadline) {
    // Opened anew each round to get the current state.
    std::ifstream in(stat);
    std::string line;
    std::getline(in, line);
    // The state follows the command name, which is in parentheses.
    const std::size_t name_end = line.rfind(')');
    // For "42 (veskan) T 1", the three characters from the last parenthesis are ") T". The last
    // one is sought because a command name may itself contain parentheses. An unreadable file
    // gives an empty line and no match.
    if (name_end != std::string::npos && line.compare(name_end, 3, ") T") == 0) return true;
    readMore(10);
  }
  ADD_FAILURE() << "the program was never stopped";
  return false;
}

int PseudoTerminal::waitForEnd() {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  // Skipped when waitFor() has already reaped the child; status_ then holds its result.
  while (!ended_) {
    readMore(50);
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      status_ = status;
    } else if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the program did not end; the screen was:\n" << screen_;
      return -1;
    }
  }
  // Collects what the program wrote just before it ended.
  while (readMore(0)) {
  }
  signaled_ = WIFSIGNALED(status_);
  ended_by_ = signaled_ ? WTERMSIG(status_) : 0;
  // Follows the shell's convention: SIGHUP, number 1, gives 129.
  return signaled_ ? 128 + ended_by_ : WEXITSTATUS(status_);
}

// Reads the file afresh at each call, so the text is complete only after the program has ended.
std::string PseudoTerminal::errors() const {
  std::ifstream in(error_file_, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace veskan::testing
