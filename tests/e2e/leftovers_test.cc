// A command leaves nothing behind, whether it succeeds or fails part of the way: when the
// shell waits for the next command, it runs its main thread alone and holds its three
// standard descriptors and no other. The shell reads its commands from a pipe that the test
// keeps open, and the test looks at /proc each time the prompt comes back.
#include "support/leftovers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "live_veskan.h"
#include "paged_format.h"
#include "run_veskan.h"
#include "support/temp_folder.h"

namespace veskan::testing {
namespace {

namespace fs = std::filesystem;

struct Step {
  std::string command;
  std::string shows;  ///< a text its output ends with, before the next prompt
};

// A paged file of many components of lines of every length, and one long component, so
// that list and check split it into many stretches.
std::string largeIshPaged(int components) {
  std::string paged;
  for (int c = 0; c < components; ++c) {
    paged += "--::::::::::\r\n--part" + std::to_string(c) + "\r\n--::::::::::\r\n";
    for (int line = 0; line < 8; ++line) {
      paged += std::string(static_cast<std::size_t>((c * 7 + line * 13) % 90),
                           static_cast<char>('a' + line)) +
               "\r\n";
    }
  }
  paged += "--::::::::::\r\n--long\r\n--::::::::::\r\n";
  for (int line = 0; line < 20000; ++line) paged += "a line of the long part\r\n";
  return paged;
}

class LeftoversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(folder_ / "c1", "one\n");
    writeFile(folder_ / "c2", "two\nlines\n");
    writeFile(folder_ / "c4", "four\n");
    writeFile(folder_ / "missing.inc", "c1\nnowhere\nc2\n");
    writeFile(folder_ / "big.txt", std::string(300000, 'b') + "\n" + std::string(5000, 'c'));
    writeFile(folder_ / "many.pag", largeIshPaged(3000));
    writeFile(folder_ / "cut.pag", largeIshPaged(3000) + "--::::::::::\r\n--cut\r\n");
    writeFile(folder_ / "small.pag", component("c1", {"one"}) + component("d", {"x"}));
    fs::create_directory(folder_ / "d");
  }

  // Runs the steps in one shell, with the limit on the size of files it writes, and looks
  // at what it holds after each.
  void runSteps(const std::vector<Step>& steps, rlim_t file_size_limit = RLIM_INFINITY) {
    LiveVeskan veskan(folder_, {}, file_size_limit);
    ASSERT_TRUE(veskan.waitFor(START));
    int sanitizer_thread = 0;
    int prompts = 1;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.command);
      veskan.send(step.command + "\n");
      ASSERT_TRUE(veskan.waitFor(PROMPT, ++prompts));
      const std::string& output = veskan.output();
      const std::string before_prompt = output.substr(0, output.size() - PROMPT.size());
      EXPECT_TRUE(before_prompt.ends_with(step.shows)) << before_prompt.substr(
          before_prompt.size() - std::min<std::size_t>(before_prompt.size(), 300));
      expectOnlyTheMainThread(veskan.pid(), sanitizer_thread);
      EXPECT_EQ(descriptorsOf(veskan.pid()), (std::set<int>{0, 1, 2}));
    }
    veskan.send("exit\n");
    EXPECT_EQ(veskan.wait(), 0);
  }

  test::TempFolder temp_{"veskan-left"};
  fs::path folder_ = temp_.path();
};

TEST_F(LeftoversTest, CommandsThatFailPartWayAndCommandsThatSucceed) {
  runSteps({
      {"page c1 c2 nowhere c4 o.pag", " Adding c2 -- 2 Lines\n PAGE: Unexpected Error\n"},
      {"page c1 @nowhere.inc c2 o.pag", " PAGE: Cannot open include file\n"},
      {"page @missing.inc c4 o.pag", " File nowhere not Found\n Adding c4 -- 1 Lines\n"},
      {"page c1 d c4 o.pag", " Adding c1 -- 1 Lines\n PAGE: Unexpected Error\n"},
      {"page c1 c2 big.txt c4 o.pag", " Adding c4 -- 1 Lines\n"},
      {"list o.pag", " c4 -- 1 Lines\n"},
      {"include o.pag o.inc", " c4 -- 1 Lines\n"},
      {"check o.pag", " Veskan Checksum (Hash) of o.pag is 35\n"},
      {"unpage small.pag", " Extracting c1 -- 1 Lines\n UNPAGE: Cannot create d\n"},
      {"list many.pag", " long -- More Than 10000 Lines\n"},
      {"check many.pag", ""},
      {"include many.pag many.inc", " long -- More Than 10000 Lines\n"},
      {"list cut.pag", " cut LIST: Premature EOF on cut.pag\n"},
      {"include cut.pag cut.inc", " cut INCLUDE: Premature EOF on cut.pag\n"},
      {"unpage nowhere.pag", " UNPAGE: File nowhere.pag not Found\n"},
      {"check nowhere", ""},
  });
}

// The disk fills in the middle of a long component: the command fails and closes what it
// wrote, and the commands after it that need no room still run.
TEST_F(LeftoversTest, CommandsOnAFullDisk) {
  writeFile(folder_ / "big.pag", component("big.txt", {}) + std::string(300000, 'b') + "\r\n");
  runSteps(
      {
          {"page c1 big.txt c4 o.pag", " Adding big.txt PAGE: Unexpected Error\n"},
          {"page @missing.inc big.txt o.pag", " Adding big.txt PAGE: Unexpected Error\n"},
          {"unpage big.pag", " Extracting big.txt UNPAGE: Unexpected Error\n"},
          {"include many.pag o.inc", " INCLUDE: Unexpected Error\n"},
          {"list many.pag", " long -- More Than 10000 Lines\n"},
          {"check many.pag", ""},
      },
      4096);
}

// Output larger than the buffers that a writer thread takes beside the work (1 MiB), so that
// the thread runs: it is gone when the command ends, whether the writing succeeded or the
// disk filled in the middle of a buffer.
TEST_F(LeftoversTest, OutputWrittenBesideTheWork) {
  std::string lines;
  while (lines.size() < (std::size_t{3} << 20)) lines += std::string(150, 'w') + "\n";
  writeFile(folder_ / "huge.txt", lines);
  writeFile(folder_ / "huge.pag", component("huge.txt", {}) + lines);
  for (const rlim_t limit : {RLIM_INFINITY, rlim_t{(std::size_t{3} << 20) / 2}}) {
    SCOPED_TRACE(limit);
    const bool fits = limit == RLIM_INFINITY;
    runSteps(
        {
            {"page huge.txt o.pag", fits ? " Adding huge.txt -- More Than 10000 Lines\n"
                                         : " Adding huge.txt PAGE: Unexpected Error\n"},
            {"unpage huge.pag", fits ? " Extracting huge.txt -- More Than 10000 Lines\n"
                                     : " Extracting huge.txt UNPAGE: Unexpected Error\n"},
        },
        limit);
  }
}

}  // namespace
}  // namespace veskan::testing
