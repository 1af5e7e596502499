// page reads later components ahead while it copies the current one. Nothing of that may
// show: these cases change the later files while an earlier FIFO holds the command back,
// after the workers have read them, and compare everything with what the sequential work
// gives; and they compare runs with every processor against runs pinned to one, where
// nothing is read ahead, on generated files around the sizes where the work is split.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "live_veskan.h"
#include "paged_format.h"
#include "run_veskan.h"
#include "support/leftovers.h"
#include "support/string_vector.h"
#include "support/temp_folder.h"

namespace veskan::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A fresh folder with a work folder in it, removed at the end.
struct Folder {
  Folder() { fs::create_directories(work()); }
  fs::path work() const { return root / "work"; }
  test::TempFolder temp{"veskan-ahead"};
  fs::path root = temp.path();
};

/// Waits until every one of names has been opened for reading and closed again in folder,
/// or two seconds pass: a build that reads nothing ahead never gets there, and the case
/// still holds, only without a read-ahead to test.
class ReadWatch {
 public:
  ReadWatch(const fs::path& folder, std::set<std::string> names) : names_(std::move(names)) {
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_NOWRITE);
  }
  ReadWatch(const ReadWatch&) = delete;
  ReadWatch& operator=(const ReadWatch&) = delete;
  ~ReadWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool wait() {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!names_.empty() && fd_ >= 0 && Clock::now() < deadline) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) names_.erase(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names_.empty();
  }

 private:
  std::set<std::string> names_;
  int fd_ = -1;
};

/// Opens the FIFO for writing, which waits until veskan opens it, and writes bytes.
void feed(const fs::path& fifo, const std::string& bytes) {
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

/// True when this process may run on enough processors for veskan to read ahead.
bool enoughProcessors() {
  cpu_set_t set;
  return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 3;
}

TEST(ReadAheadTest, LaterFilesChangedWhileAnEarlierFifoWaits) {
  Folder folder;
  const fs::path work = folder.work();
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    writeFile(work / (std::string(name) + ".inc"), std::string(name) + ".txt\n");
    writeFile(work / (std::string(name) + ".txt"), "old " + std::string(name) + "\n");
  }
  writeFile(work / "g.txt", "g\n");
  ASSERT_EQ(::mkfifo((work / "f.fifo").c_str(), 0600), 0);
  // The first four fit the read-ahead of any build; e.txt may wait for its turn.
  ReadWatch watch(work, {"d.txt", "a.txt", "b.txt", "c.txt"});
  LiveVeskan veskan(
      work, {"page", "f.fifo", "@d.inc", "@a.inc", "@b.inc", "@c.inc", "@e.inc", "g.txt", "o"});
  const bool read_ahead = watch.wait();
  if (enoughProcessors()) {
    EXPECT_TRUE(read_ahead);
  }
  // Each include argument holds one change, so that each failure ends only its own argument.
  fs::remove(work / "a.txt");
  fs::remove(work / "b.txt");
  fs::create_directory(work / "b.txt");
  fs::remove(work / "c.txt");
  ASSERT_EQ(::mkfifo((work / "c.txt").c_str(), 0600), 0);
  writeFile(work / "d.txt", "new d\n");  // the same size, other bytes
  fs::remove(work / "e.txt");
  fs::create_symlink("o", work / "e.txt");  // the paged file itself
  feed(work / "f.fifo", "from f\n");
  feed(work / "c.txt", "from c\n");
  veskan.closeInput();
  EXPECT_EQ(veskan.wait(), 1);
  EXPECT_EQ(veskan.output(),
            " Adding f.fifo -- 1 Lines\n"
            " Adding d.txt -- 1 Lines\n"
            " File a.txt not Found\n"
            " Unexpected Error During Processing of Component File b.txt\n"
            " Adding c.txt -- 1 Lines\n"
            " Unexpected Error During Processing of Component File e.txt\n"
            " Adding g.txt -- 1 Lines\n");
  EXPECT_EQ(readAll(work / "o"), component("f.fifo", {"from f"}) + component("d.txt", {"new d"}) +
                                     component("c.txt", {"from c"}) + component("g.txt", {"g"}));
}

TEST(ReadAheadTest, TheCommandEndsWithNoThreadAndNoFileLeft) {
  Folder folder;
  const fs::path work = folder.work();
  const std::string big(300000, 'x');
  for (int i = 0; i < 20; ++i) writeFile(work / ("f" + std::to_string(i)), big + "\n");
  std::string list;
  for (int i = 0; i < 20; ++i) list += "f" + std::to_string(i) + "\n";
  writeFile(work / "l.inc", list);
  ASSERT_EQ(::mkfifo((work / "p.fifo").c_str(), 0600), 0);
  LiveVeskan veskan(work, {});
  ASSERT_TRUE(veskan.waitFor(START));
  veskan.send("page f0 f1 o0\n");
  ASSERT_TRUE(veskan.waitFor(" Adding f1 -- 1500 Lines\n" + PROMPT));
  int sanitizer_thread = 0;
  expectOnlyTheMainThread(veskan.pid(), sanitizer_thread);
  const std::set<int> descriptors = descriptorsOf(veskan.pid());
  // A missing component named directly ends the command while later ones are read ahead.
  veskan.send("page f0 @l.inc missing f1 @l.inc o1\n");
  ASSERT_TRUE(veskan.waitFor(" PAGE: Unexpected Error\n" + PROMPT));
  expectOnlyTheMainThread(veskan.pid(), sanitizer_thread);
  EXPECT_EQ(descriptorsOf(veskan.pid()), descriptors);
  // Ctrl-C while the command waits for a FIFO, with the components after it read ahead:
  // the command ends at once, and with input that is no terminal, the program too.
  ReadWatch watch(work, {"f1", "f2"});
  veskan.send("page p.fifo f1 f2 @l.inc o2\n");
  watch.wait();
  const int writer = ::open((work / "p.fifo").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "x\n", 2), 2);
  // Output to a pipe stays buffered, so there is no progress line to wait for.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(veskan.pid(), SIGINT);
  veskan.closeInput();
  EXPECT_EQ(veskan.wait(), 128 + SIGINT);
  ::close(writer);
  EXPECT_TRUE(veskan.output().ends_with(PROMPT + " Adding p.fifo PAGE: Unexpected Error\n"));
  EXPECT_EQ(readAll(work / "o2"), crlf({"--::::::::::", "--p.fifo", "--::::::::::", "x"}));
}

/// Sizes around the share of a file that is read ahead and the reader's buffer, in both
/// kinds of build, and beyond.
const std::vector<std::size_t> SIZES = {0,    1,    2998,  2999,  3000,  3062,    3063,    3064,
                                        4097, 9000, 65535, 65536, 65537, 1048575, 1048577, 1500000};

/// A text with every special byte of the line rules, often at the pieces' edges.
std::string generated(std::size_t size, unsigned seed) {
  static const char SPECIAL[] = {'\n', '\r', '\f', 26, '\n', '\n'};
  std::string text(size, 'a');
  unsigned state = seed * 2654435761U + 1;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245U + 12345U;
    const unsigned pick = (state >> 16) % 100;
    if (pick < 6) {
      text[i] = SPECIAL[pick];
    } else if (pick < 8) {
      text[i] = ' ';
    } else {
      text[i] = static_cast<char>('a' + (state >> 8) % 26);
    }
  }
  return text;
}

/// Runs the command with every processor, and pinned to one, where page reads nothing
/// ahead; both must agree byte for byte.
void expectSameAsOneProcessor(const Scenario& scenario, const std::string& paged_file) {
  const Outcome all = run(scenario);
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const Outcome pinned = run(scenario);
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(all.output, pinned.output);
  EXPECT_EQ(all.status, pinned.status);
  EXPECT_EQ(all.file(paged_file), pinned.file(paged_file));
  EXPECT_TRUE(all.file(paged_file).has_value());
}

TEST(ReadAheadTest, GeneratedFilesAsOneProcessorPagesThem) {
  Files files;
  std::string inner;
  std::string outer = "-- comment\n\n";
  Args args = {"page"};
  for (std::size_t i = 0; i < SIZES.size(); ++i) {
    const std::string name = "s" + std::to_string(i) + ".txt";
    files.emplace_back(name, generated(SIZES[i], static_cast<unsigned>(i)));
    (i % 2 == 0 ? inner : outer) += name + "\n";
    args.push_back(name);
  }
  outer += "@inner.inc\n" + inner + "s3.txt\n";
  files.emplace_back("inner.inc", inner);
  files.emplace_back("outer.inc", outer);
  args.insert(args.end(), {"@outer.inc", "s1.txt", "@inner.inc", "out.pag"});
  expectSameAsOneProcessor({.files = files, .args = args}, "out.pag");
}

TEST(ReadAheadTest, FailuresAmongFilesReadAheadAsOneProcessorGivesThem) {
  Files files = {{"a.txt", generated(70000, 1)},
                 {"b.txt", generated(5000, 2)},
                 {"l.inc", "a.txt\nmissing.txt\nb.txt\n"},
                 {"m.inc", "b.txt\nd\na.txt\n"},
                 {"n.inc", "a.txt\nout.pag\nb.txt\n"},
                 {"deep.inc", "a.txt\n@deep.inc\n"},
                 {"nul.inc", std::string("b.txt\na.txt\0x\nb.txt\n", 19)}};
  expectSameAsOneProcessor({.files = files,
                            .folders = {"d"},
                            .links = {{"same.txt", "out.pag"}},
                            .args = {"page", "@l.inc", "@m.inc", "@n.inc", "same.txt", "b.txt",
                                     "@deep.inc", "@nothing.inc", "a.txt", "out.pag"}},
                           "out.pag");
  expectSameAsOneProcessor({.files = files,
                            .args = {"page", "a.txt", "@nul.inc", "b.txt", "@deep.inc", "b.txt",
                                     "missing", "a.txt", "out.pag"}},
                           "out.pag");
}

}  // namespace
}  // namespace veskan::testing
