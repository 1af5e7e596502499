// An existing output file is emptied when it is created again, so that a run ended at any
// moment (killed, or by SIGPIPE when its reader goes) leaves a prefix of what it would have
// written, never the old bytes after the new ones.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "live_veskan.h"
#include "paged_format.h"
#include "run_veskan.h"
#include "support/temp_folder.h"

namespace veskan::testing {
namespace {

namespace fs = std::filesystem;

class EmptiedTest : public ::testing::Test {
 protected:
  // count component files of a few lines each, named in set.inc; with a large one, a file
  // just above 4 MiB halfway, which page copies in stretches on several threads.
  void makeComponents(int count, bool with_a_large_one = false) {
    std::string names;
    for (int c = 0; c < count; ++c) {
      if (with_a_large_one && c == count / 2) {
        std::string text;
        while (text.size() < (std::size_t{41} << 20) / 10) text += std::string(150, 'L') + "\n";
        writeFile(folder_ / "large.txt", text);
        names += "large.txt\n";
      }
      const std::string name = "c" + std::to_string(c) + ".txt";
      std::string text;
      for (int line = 0; line < 1 + c % 40; ++line) text += "line " + std::to_string(line) + "\n";
      writeFile(folder_ / name, text);
      names += name + "\n";
    }
    writeFile(folder_ / "set.inc", names);
  }

  // An old paged file far longer than the new one, of a byte the new one never holds.
  static std::string oldPagedFile() { return std::string(std::size_t{4} << 20, '#'); }
  void makeOldPagedFile() { writeFile(folder_ / "out.pag", oldPagedFile()); }

  // What page writes when it runs to its end.
  std::string completePagedFile() {
    makeOldPagedFile();
    LiveVeskan veskan(folder_, {"page", "@set.inc", "out.pag"});
    EXPECT_EQ(veskan.wait(), 0);
    return readFile(folder_ / "out.pag");
  }

  // Killed before page created it, the old file is whole; after, a prefix of the new one.
  void expectPrefix(const std::string& complete) {
    const std::string left = readFile(folder_ / "out.pag");
    if (left == oldPagedFile()) return;
    EXPECT_EQ(left.find('#'), std::string::npos) << "an old byte is left";
    EXPECT_TRUE(complete.starts_with(left)) << left.size() << " bytes left";
  }

  // kills runs of page at moments spread from the start to beyond the end of a whole run.
  void killAtMomentsOfARun(int kills) {
    const auto began = std::chrono::steady_clock::now();
    const std::string complete = completePagedFile();
    const auto whole_run = std::chrono::steady_clock::now() - began;
    ASSERT_GT(complete.size(), 10000U);
    for (int k = 0; k < kills; ++k) {
      SCOPED_TRACE(k);
      makeOldPagedFile();
      LiveVeskan veskan(folder_, {"page", "@set.inc", "out.pag"});
      std::this_thread::sleep_for(whole_run * k / (kills / 2));
      ::kill(veskan.pid(), SIGKILL);
      veskan.wait();
      expectPrefix(complete);
    }
  }

  test::TempFolder temp_{"veskan-emptied"};
  fs::path folder_ = temp_.path();
};

TEST_F(EmptiedTest, AKillAtAnyMomentLeavesAPrefixOfTheNewPagedFile) {
  makeComponents(400);
  killAtMomentsOfARun(40);
}

// A large component is copied in stretches, with room set aside for it beyond the file's end.
TEST_F(EmptiedTest, AKillDuringTheCopyOfALargeComponentLeavesAPrefix) {
  makeComponents(20, true);
  killAtMomentsOfARun(16);
}

TEST_F(EmptiedTest, AReaderThatGoesEarlyLeavesAPrefixOfTheNewPagedFile) {
  // Enough progress lines to fill a pipe, so that the console writes to it while page runs.
  makeComponents(4000);
  const std::string complete = completePagedFile();
  makeOldPagedFile();
  const std::string command = "cd '" + folder_.string() + "' && '" + VESKAN_BINARY +
                              "' page @set.inc out.pag | head -c 100 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  expectPrefix(complete);
}

}  // namespace
}  // namespace veskan::testing
