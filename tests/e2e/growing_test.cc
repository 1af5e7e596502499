// While veskan waits for the next line of a named pipe (a component, an include file or a
// paged file), everything it has written so far has reached the system: the output file
// shows each line already read, and the console its text. The test feeds the pipe one
// part at a time and waits for each to show before it gives the next.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "live_veskan.h"
#include "paged_format.h"
#include "run_veskan.h"
#include "support/temp_folder.h"

namespace veskan::testing {
namespace {

namespace fs = std::filesystem;

// Opens the named pipe for writing once veskan has opened it for reading.
int openWhenRead(const fs::path& fifo) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// True once shown() holds, false when it does not within half a minute.
bool eventually(const std::function<bool()>& shown) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!shown()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// One part the pipe gives, and what must show before the next one is given: the bytes
// of the output file, and a text the console has shown by then.
struct Step {
  std::string part;
  std::string file_bytes;
  std::string console;
};

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string fifo;
  std::string output;  ///< the file that must grow, relative to the folder
  std::vector<Step> steps;
  std::string final_console;
};

const std::string A = component("a", {}) + crlf({"a1"});

const std::vector<Case> CASES = {
    {"a component of page",
     {"page", "a", "gate", "o.pag"},
     "gate",
     "o.pag",
     {{"g1\n", A + component("gate", {}) + crlf({"g1"}), " Adding a -- 1 Lines\n Adding gate"},
      {"g2\n", A + component("gate", {}) + crlf({"g1", "g2"}), ""}},
     " Adding a -- 1 Lines\n Adding gate -- 2 Lines\n"},
    {"an include file of page",
     {"page", "a", "@pipe.inc", "o.pag"},
     "pipe.inc",
     "o.pag",
     {{"b\n", A + component("b", {}) + crlf({"b1", "b2"}), " Adding b -- 2 Lines\n"},
      {"a\n", A + component("b", {}) + crlf({"b1", "b2"}) + A, ""}},
     " Adding a -- 1 Lines\n Adding b -- 2 Lines\n Adding a -- 1 Lines\n"},
    {"the paged file of unpage",
     {"unpage", "in.pag"},
     "in.pag",
     "x",
     {{component("x", {"x1"}), crlf({"x1"}), " Extracting x"}, {"x2\r\n", crlf({"x1", "x2"}), ""}},
     " Extracting x -- 2 Lines\n"},
    {"the paged file of list",
     {"list", "in.pag"},
     "in.pag",
     "",
     {{component("x", {"x1"}) + component("y", {}), "", " x -- 1 Lines\n"}},
     " x -- 1 Lines\n y -- 0 Lines\n"},
};

class GrowingTest : public ::testing::Test {
 protected:
  test::TempFolder temp_{"veskan-growing"};
};

TEST_F(GrowingTest, NothingWrittenIsHeldBackWhileAPipeWaits) {
  int run = 0;
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    const fs::path folder = temp_.path() / std::to_string(++run);
    fs::create_directories(folder);
    writeFile(folder / "a", "a1\n");
    writeFile(folder / "b", "b1\nb2\n");
    ASSERT_EQ(::mkfifo((folder / c.fifo).c_str(), 0644), 0);

    LiveVeskan veskan(folder, c.args);
    const int fd = openWhenRead(folder / c.fifo);
    ASSERT_GE(fd, 0) << "veskan never opened the pipe";
    for (const Step& step : c.steps) {
      ASSERT_EQ(::write(fd, step.part.data(), step.part.size()),
                static_cast<ssize_t>(step.part.size()));
      if (!c.output.empty()) {
        const bool shown = eventually([&] {
          return fs::exists(folder / c.output) && readFile(folder / c.output) == step.file_bytes;
        });
        EXPECT_TRUE(shown) << "never showed: " << step.file_bytes;
      }
      if (!step.console.empty()) {
        EXPECT_TRUE(veskan.waitFor(step.console));
      }
    }
    ::close(fd);
    EXPECT_EQ(veskan.wait(), 0);
    EXPECT_EQ(veskan.output(), c.final_console);
  }
}

}  // namespace
}  // namespace veskan::testing
