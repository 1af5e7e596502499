#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace veskan::platform {

void openClosedStandardStreams() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open by now, so open() takes exactly this one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void reportWriteError(int error_number) noexcept {
  try {
    const std::string line =
        std::string("veskan: write error: ") + std::strerror(error_number) + "\n";
    // One write, so that the line is never split; what it cannot write is lost.
    while (::write(2, line.data(), line.size()) < 0 && errno == EINTR) {
    }
  } catch (...) {
    // No memory for the line: there is nothing left to say it with.
  }
}

}  // namespace veskan::platform
