// The descriptors of a console whose output goes to a pipe that the test reads back once the
// console is gone, and whose input is empty.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/descriptor.h"

namespace veskan::test {

class ConsolePipe {
 public:
  ConsolePipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end_ = platform::Descriptor(fds[0]);
    write_end_ = platform::Descriptor(fds[1]);
  }

  int input() const { return no_input_.get(); }
  int output() const { return write_end_.get(); }

  /// Closes the write end and gives back everything written to it.
  std::string drain() {
    write_end_.close();
    std::string shown;
    char bytes[4096];
    for (ssize_t n; (n = ::read(read_end_.get(), bytes, sizeof bytes)) > 0;) {
      shown.append(bytes, static_cast<std::size_t>(n));
    }
    return shown;
  }

 private:
  platform::Descriptor no_input_{::open("/dev/null", O_RDONLY)};
  platform::Descriptor read_end_;
  platform::Descriptor write_end_;
};

}  // namespace veskan::test
