/*
 * Forks the veskan binary with two pipes as its standard input and output and lets a test drive it
 * step by step. Output is taken from the pipe only inside waitFor() and wait(), which both gather
 * it through readMore() into one growing string; between those calls it stays in the pipe and can
 * fill it. wait() also ends the input and reaps the child, and the destructor kills and reaps a
 * child that wait() has not.
 */
#include "live_veskan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/occurrences.h"
#include "support/string_vector.h"
#include "support/waits.h"

namespace veskan::testing {
namespace fs = std::filesystem;

namespace {

constexpr auto PATIENCE = std::chrono::seconds(30);

}  // namespace

LiveVeskan::LiveVeskan(const fs::path& folder, const std::vector<std::string>& args,
                       rlim_t file_size_limit) {
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipes";
    return;
  }
  const test::StringVector argv(VESKAN_BINARY, args);
  pid_ = ::fork();
  if (pid_ == 0) {
    if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0) ::_exit(127);
    // A pipe end that already was 0 or 1 (the test's own closed) keeps its close-on-exec
    // through dup2, which then changes nothing.
    if (::fcntl(0, F_SETFD, 0) != 0 || ::fcntl(1, F_SETFD, 0) != 0) ::_exit(127);
    // veskan starts with its three standard descriptors and none of the test runner's.
    ::close_range(3, ~0U, 0);
    if (file_size_limit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec: the write fails with EFBIG
      const rlimit limit{file_size_limit, file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    // The signal mask survives exec, so a signal that the test runner blocks would stay blocked in
    // veskan, and a SIGINT sent by a test would not arrive.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A test runner started in the background may hand down stop signals ignored.
    for (const int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) ::signal(number, SIG_DFL);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::alarm(120);
    ::execv(argv.front(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // With the parent's copy of out[1] closed, the pipe ends when veskan does, and readMore() then
  // gets end of file instead of waiting out its timeout.
  input_ = in[1];
  output_fd_ = out[0];
}

LiveVeskan::~LiveVeskan() {
  if (input_ >= 0) ::close(input_);
  // A child reaped by wait() is left alone, as its process id may belong to another process by
  // then.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (output_fd_ >= 0) ::close(output_fd_);
}

void LiveVeskan::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(input_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "cannot write to veskan's input";
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void LiveVeskan::closeInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void LiveVeskan::closeOutput() {
  if (output_fd_ >= 0) ::close(output_fd_);
  output_fd_ = -1;
}

// Timeout, closed output, end of file and a read error all give false: waitFor() goes on trying
// until its deadline, while wait() stops reading at the first.
bool LiveVeskan::readMore(int timeout_ms) {
  if (output_fd_ < 0) return false;
  pollfd ready{output_fd_, POLLIN, 0};
  if (::poll(&ready, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool LiveVeskan::waitFor(std::string_view text, int times) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (occurrences(output_, text) < times) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "veskan never showed \"" << text << "\"; it showed:\n" << output_;
      return false;
    }
    readMore(50);
  }
  return true;
}

bool LiveVeskan::waitUntilOutputFull() {
  return waitUntilFull(output_fd_);
}

bool LiveVeskan::waitForEnd() {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  for (;;) {
    siginfo_t info{};
    // WNOWAIT leaves it to be reaped by wait().
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "veskan did not end without its output read";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int LiveVeskan::wait() {
  // A veskan waiting for input gets end of file here, and reading before waitpid keeps it from
  // staying blocked on a full pipe.
  closeInput();
  while (readMore(30000)) {
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  ended_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace veskan::testing
