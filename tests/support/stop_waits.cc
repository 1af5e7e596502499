/*
 * Builds the table of waits and the table of stops, and prepares a folder for one wait at a time.
 * A StopFolder must exist before veskan is started on the entry's words, since its constructor
 * makes the input files and the FIFO. waitUntilReady() then watches the process from outside,
 * through /proc, the held FIFO and the files written so far, and the stop is to be sent once it
 * returns true. expectFilesLeft() belongs after the process has ended, and the destructor empties
 * the folder.
 */
#include "stop_waits.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "waits.h"

namespace veskan::testing {
namespace {

namespace fs = std::filesystem;

// Bounds the polling loop in waitUntilReady() alone. The helpers from waits.h keep a limit of
// their own, so FED_TAKEN and FILE_HOLDS may take up to twice this long to fail.
constexpr auto PATIENCE = std::chrono::seconds(30);
constexpr auto LOOK_AGAIN = std::chrono::milliseconds(2);

std::string header(const std::string& name) {
  return "--::::::::::\r\n--" + name + "\r\n--::::::::::\r\n";
}

// A file that cannot be opened reads as an empty string, so a caller may poll for a file that
// veskan has yet to create.
std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// More than the output file holds back and a pipe takes, so that its writer must wait.
std::string bigText() {
  // Adds whole lines of 26 bytes until 3 MiB (3145728 bytes) are reached: 120990 lines, 3145740
  // bytes.
  std::string text;
  while (text.size() < std::size_t{3} << 20) text += "a line of a big component\n";
  return text;
}

}  // namespace

const std::vector<StopWait>& stopWaits() {
  // Built on the first call and kept to the end of the program, so the reference that a StopFolder
  // holds to an entry stays valid. An entry that sets no until has FIFO_OPEN.
  static const std::vector<StopWait> waits = {
      {.name = "the wait for a writer of the FIFO to check",
       .words = {"check", "f"},
       .until = Until::FIFO_WRITER,
       .output = " CHECK: Unexpected Error\n"},
      {.name = "the open of the FIFO as the paged file",
       .files = {{"a.txt", "x\n"}},
       .words = {"page", "a.txt", "f"},
       .output = " PAGE: Unexpected Error\n"},
      {.name = "the wait for a writer of the FIFO as an include file",
       .files = {{"b.txt", "y\n"}},
       .words = {"page", "@f", "b.txt", "o.pag"},
       .until = Until::FIFO_WRITER,
       .output = " PAGE: Unexpected Error\n",
       .after = {{"o.pag", ""}}},
      {.name = "the wait for a writer of the FIFO named in an include file",
       .files = {{"n.inc", "f\n"}, {"b.txt", "y\n"}},
       .words = {"page", "@n.inc", "@n.inc", "b.txt", "o.pag"},
       .until = Until::FIFO_WRITER,
       .output = " Adding f PAGE: Unexpected Error\n",
       .after = {{"o.pag", header("f")}}},
      {.name = "a read of the FIFO named in an include file",
       .files = {{"n.inc", "f\n"}, {"b.txt", "y\n"}},
       .fifo_held = true,
       .fed = "one\n",
       .words = {"page", "@n.inc", "@n.inc", "b.txt", "o.pag"},
       .until = Until::FED_TAKEN,
       .output = " Adding f PAGE: Unexpected Error\n",
       .after = {{"o.pag", header("f") + "one\r\n"}}},
      {.name = "a read of the include file from the FIFO",
       .files = {{"a.txt", "x\n"}, {"b.txt", "y\n"}},
       .fifo_held = true,
       .fed = "a.txt\n",
       .words = {"page", "@f", "b.txt", "o.pag"},
       .until = Until::FILE_HOLDS,
       .until_file = "o.pag",
       .until_text = header("a.txt") + "x\r\n",
       .output = " Adding a.txt -- 1 Lines\n PAGE: Unexpected Error\n",
       .after = {{"o.pag", header("a.txt") + "x\r\n"}}},
      {.name = "a read of the paged file from the FIFO",
       .fifo_held = true,
       .fed = "--::::::::::\n--c.txt\n--::::::::::\none\n",
       .words = {"unpage", "f"},
       .until = Until::OPENED,
       .until_file = "c.txt",
       .output = " Extracting c.txt UNPAGE: Unexpected Error\n",
       .after = {{"c.txt", "one\r\n"}}},
      {.name = "a write to the full FIFO as the paged file",
       .files = {{"big.txt", bigText()}},
       .fifo_held = true,
       .words = {"page", "big.txt", "f"},
       .until = Until::FIFO_FULL,
       .output = " Adding big.txt PAGE: Unexpected Error\n"},
      {.name = "the read of the new-name dialogue",
       .files = {{"p.pag", "--::::::::::\r\n--a.txt\r\n--::::::::::\r\nx\r\n"}},
       .words = {"include", "p.pag", "nodir/x.inc"},
       .until = Until::SHOWN,
       .until_text = " Enter New File Name: ",
       .output = " Cannot create nodir/x.inc\n Enter New File Name:  INCLUDE: Unexpected Error\n"},
  };
  return waits;
}

const std::vector<StopSignal>& stopSignals() {
  static const std::vector<StopSignal> signals = {
      {"Ctrl-C", SIGINT, "\x03"},
      {"Ctrl-\\", SIGQUIT, "\x1c"},
      {"SIGTERM", SIGTERM, ""},
  };
  return signals;
}

// Keeps a reference to wait, which must outlive the folder. Unless the FIFO is held, held_ stays
// -1.
StopFolder::StopFolder(const fs::path& folder, const StopWait& wait)
    : folder_(folder), wait_(wait) {
  for (const auto& [name, bytes] : wait.files) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  const std::string fifo = (folder / "f").string();
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  if (!wait.fifo_held) return;
  // On Linux, opening a FIFO for both reading and writing returns at once without another end. It
  // also keeps a writer present, so veskan's reads wait for more instead of meeting the end of the
  // file. O_CLOEXEC keeps this descriptor out of a program started by exec.
  held_ = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_GE(held_, 0);
  if (!wait.fed.empty()) {
    // Nothing reads the FIFO yet, so fed must fit in the pipe's buffer or this write would block.
    EXPECT_EQ(::write(held_, wait.fed.data(), wait.fed.size()),
              static_cast<ssize_t>(wait.fed.size()));
  }
}

// Removes what is in the folder but leaves the folder itself to its owner.
StopFolder::~StopFolder() {
  if (held_ >= 0) ::close(held_);
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder_, ignored)) fs::remove_all(entry, ignored);
}

bool StopFolder::waitUntilReady(int pid) const {
  switch (wait_.until) {
    case Until::FIFO_OPEN:
      return waitUntilSleepingIn(pid, OPEN_FOR_WRITING_CALL);
    case Until::FIFO_WRITER:
      // The open descriptor is looked for first, so that a poll made before the FIFO was opened is
      // not taken for this wait.
      return waitUntilHolding(pid, folder_ / "f") && waitUntilSleepingIn(pid, POLL_CALL);
    case Until::FIFO_FULL:
      return waitUntilFull(held_);
    case Until::OPENED:
      return waitUntilHolding(pid, folder_ / wait_.until_file) &&
             waitUntilSleepingIn(pid, POLL_CALL);
    case Until::SHOWN:
      return true;
    case Until::FED_TAKEN:
    case Until::FILE_HOLDS:
      break;
  }
  const auto ready = [&] {
    int unread = 0;
    if (wait_.until == Until::FILE_HOLDS) {
      return bytesOf(folder_ / wait_.until_file) == wait_.until_text;
    }
    // held_ refers to the same pipe that veskan reads, so the count covers what veskan has not
    // taken: 4 for "one\n" at first, 0 once it is read.
    return ::ioctl(held_, FIONREAD, &unread) == 0 && unread == 0;
  };
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "veskan never came to the wait";
      return false;
    }
    std::this_thread::sleep_for(LOOK_AGAIN);
  }
  // What came before is done; the stop is meant for the read of the FIFO that follows.
  return waitUntilSleepingIn(pid, POLL_CALL);
}

// Compares whole contents, so bytes written after the stop would show as a difference.
void StopFolder::expectFilesLeft() const {
  for (const auto& [name, bytes] : wait_.after) {
    EXPECT_EQ(bytesOf(folder_ / name), bytes) << name;
  }
}

}  // namespace veskan::testing
