// Huge inputs in constant memory: a gigabyte without a line feed, and a paged file of a
// hundred thousand components. The inputs are streamed through a pipe, so no disk space is
// needed; peak memory is the child's maximum resident set as the kernel reports it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "run_veskan.h"
#include "support/string_vector.h"
#include "support/temp_folder.h"

namespace veskan::testing {
namespace {

constexpr long MEMORY_LIMIT_KIB = 8L * 1024;
constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

struct StreamedRun {
  std::string output;
  int status;
  long peak_kib;
};

// Runs veskan in folder with args; feed writes its standard input through a pipe.
StreamedRun runStreamed(const std::filesystem::path& folder, const std::vector<std::string>& args,
                        const std::function<void(int)>& feed) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string out_path = (folder / "stdout.txt").string();
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {"pipe failed", -1, 0};
  const test::StringVector argv(VESKAN_BINARY, args);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::dup2(pipe_fds[0], 0) < 0 || ::dup2(out, 1) < 0 ||
        ::chdir(folder.c_str()) != 0) {
      ::_exit(127);
    }
    // The pipe's ends and the output file may sit on 0 or 1 when the test's own are
    // closed: close what lies above the three standard descriptors only.
    ::close_range(3, ~0U, 0);
    ::alarm(600);
    ::execv(argv.front(), argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[0]);
  feed(pipe_fds[1]);
  ::close(pipe_fds[1]);
  int wait_status = 0;
  struct rusage usage {};
  ::wait4(pid, &wait_status, 0, &usage);
  std::ifstream in(out_path, std::ios::binary);
  return {{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()},
          WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status),
          usage.ru_maxrss};
}

void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Writes count bytes of the letter a, with no line feed.
void feedLetters(int fd, std::uint64_t count) {
  const std::string block(1 << 16, 'a');
  for (std::uint64_t left = count; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    writeAll(fd, block.substr(0, n));
    left -= n;
  }
}

class HugeTest : public ::testing::Test {
 protected:
  void expectSmall(const StreamedRun& run) const {
#if defined(VESKAN_SANITIZED)
    (void)run;  // the sanitizers' own bookkeeping (shadow memory) dwarfs the program's memory
#else
#if defined(VESKAN_EMULATED)
    // The emulator's own memory counts too: the allowance comes on top of an idle run's.
    static const long idle_kib = runStreamed(folder_, {"help"}, [](int){}).peak_kib;
    EXPECT_LE(run.peak_kib, idle_kib + MEMORY_LIMIT_KIB) << "peak memory in KiB";
#else
    EXPECT_LE(run.peak_kib, MEMORY_LIMIT_KIB) << "peak memory in KiB";
#endif
    std::printf("peak memory %ld KiB\n", run.peak_kib);
#endif
  }

  test::TempFolder temp_{"veskan-huge"};
  std::filesystem::path folder_ = temp_.path();
};

TEST_F(HugeTest, AGigabyteWithoutALineFeed) {
  auto feed = [](int fd) {
    feedLetters(fd, GIB);
    writeAll(fd, "b");
  };
  const StreamedRun check = runStreamed(folder_, {"check", "/dev/stdin"}, feed);
  EXPECT_EQ(check.output, " Veskan Checksum (Hash) of /dev/stdin is 98\n");
  EXPECT_EQ(check.status, 0);
  expectSmall(check);

  const StreamedRun page = runStreamed(folder_, {"page", "/dev/stdin", "/dev/null"}, feed);
  EXPECT_EQ(page.output, " Adding /dev/stdin -- More Than 10000 Lines\n");
  EXPECT_EQ(page.status, 0);
  expectSmall(page);

  const StreamedRun list = runStreamed(folder_, {"list", "/dev/stdin"}, [](int fd) {
    writeAll(fd, "--::::::::::\r\n--big\r\n--::::::::::\r\n");
    feedLetters(fd, GIB);
  });
  EXPECT_EQ(list.output, " big -- More Than 10000 Lines\n");
  EXPECT_EQ(list.status, 0);
  expectSmall(list);
}

TEST_F(HugeTest, AHundredThousandComponents) {
  constexpr int COMPONENTS = 100000;
  auto feed = [](int fd) {
    std::string chunk;
    for (int i = 0; i < COMPONENTS; ++i) {
      chunk += "--::::::::::\r\n--c" + std::to_string(i) + "\r\n--::::::::::\r\nline\r\n";
      if (chunk.size() > 60000) {
        writeAll(fd, chunk);
        chunk.clear();
      }
    }
    writeAll(fd, chunk);
  };
  // Both runs come before the expected texts are built: a forked child's peak memory
  // counts the pages of the test process at the fork.
  const StreamedRun list = runStreamed(folder_, {"list", "/dev/stdin"}, feed);
  expectSmall(list);

  const StreamedRun unpage = runStreamed(folder_, {"unpage", "/dev/stdin"}, feed);
  expectSmall(unpage);
  std::string expected_list;
  std::string expected_unpage;
  for (int i = 0; i < COMPONENTS; ++i) {
    expected_list += " c" + std::to_string(i) + " -- 1 Lines\n";
    expected_unpage += " Extracting c" + std::to_string(i) + " -- 1 Lines\n";
  }
  EXPECT_TRUE(list.output == expected_list) << list.output.substr(0, 200);
  EXPECT_TRUE(unpage.output == expected_unpage) << unpage.output.substr(0, 200);
  EXPECT_EQ(unpage.status, 0);
  std::ifstream last(folder_ / ("c" + std::to_string(COMPONENTS - 1)), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(last), {}), "line\r\n");
}

}  // namespace
}  // namespace veskan::testing
