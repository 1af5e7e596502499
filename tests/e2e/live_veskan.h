// Runs the built veskan in a folder while the test talks to it: standard input and output
// are pipes that the test holds, so that it can wait for a text, change files in the
// middle of a command, send the next command, and look at the process meanwhile.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veskan::testing {

class LiveVeskan {
 public:
  /// Starts veskan with args in folder. file_size_limit, when given, is the largest file
  /// the process may write (RLIMIT_FSIZE, with SIGXFSZ ignored: writes past it fail).
  LiveVeskan(const std::filesystem::path& folder, const std::vector<std::string>& args,
             rlim_t file_size_limit = RLIM_INFINITY);
  LiveVeskan(const LiveVeskan&) = delete;
  LiveVeskan& operator=(const LiveVeskan&) = delete;
  ~LiveVeskan();

  /// Writes bytes to its standard input.
  void send(std::string_view bytes);
  /// Closes its standard input.
  void closeInput();
  /// Closes the reading end of its standard output, as a reader that goes away does.
  void closeOutput();
  /// Waits until its output has shown text at least times times in all; fails the test
  /// (and returns false) when that does not happen within half a minute.
  bool waitFor(std::string_view text, int times = 1);
  /// Waits until the pipe of its output is full, unread, so that its next write waits.
  bool waitUntilOutputFull();
  /// Waits until it has ended, without reading its output; fails the test (and returns
  /// false) when it does not within half a minute. wait() then gives its status.
  bool waitForEnd();
  /// Reads its output to the end and waits for it to end: its exit status, or 128 + the
  /// signal that ended it.
  int wait();
  /// Everything it has written so far.
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  bool readMore(int timeout_ms);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_fd_ = -1;
  std::string output_;
  bool ended_ = false;
};

}  // namespace veskan::testing
