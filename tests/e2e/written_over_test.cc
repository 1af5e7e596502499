// A file that a command writes may exist already, longer or shorter than what it gets. It
// ends exactly as if it had been emptied when it was created, whatever the command and
// however it ends, and when the console's output is appended to the very file being
// written.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "live_veskan.h"
#include "paged_format.h"
#include "run_veskan.h"
#include "support/temp_folder.h"

namespace veskan::testing {
namespace {

const Files COMPONENTS = {{"a.txt", "x\ny\n"}, {"b.txt", ""}, {"c.txt", std::string(5000, 'c')}};
const std::string PAGED = component("a.txt", {"x", "y"}) + component("b.txt", {}) +
                          component("c.txt", {std::string(5000, 'c')});

struct Command {
  std::string name;
  Files files;
  Args args;
  std::vector<std::string> written;  ///< the files it writes
};

const std::vector<Command> COMMANDS = {
    {"page", COMPONENTS, {"page", "a.txt", "b.txt", "c.txt", "o.pag"}, {"o.pag"}},
    {"page that stops at a missing component",
     COMPONENTS,
     {"page", "a.txt", "gone.txt", "c.txt", "o.pag"},
     {"o.pag"}},
    {"page of no component at all", {}, {"page", "@gone.inc", "o.pag"}, {"o.pag"}},
    {"unpage", {{"p.pag", PAGED}}, {"unpage", "p.pag"}, {"a.txt", "b.txt", "c.txt"}},
    {"include", {{"p.pag", PAGED}}, {"include", "p.pag", "o.inc"}, {"o.inc"}},
};

TEST(WrittenOverTest, AFileEndsAsIfEmptiedAtItsCreation) {
  const std::vector<std::string> olds = {"", "#", std::string(3, '#'), std::string(100000, '#')};
  for (const Command& command : COMMANDS) {
    SCOPED_TRACE(command.name);
    const Outcome fresh = run({.files = command.files, .args = command.args});
    for (const std::string& old : olds) {
      SCOPED_TRACE("over an old file of " + std::to_string(old.size()) + " bytes");
      Files files = command.files;
      for (const std::string& name : command.written) files.push_back({name, old});
      const Outcome over = run({.files = files, .args = command.args});
      EXPECT_EQ(over.output, fresh.output);
      EXPECT_EQ(over.status, fresh.status);
      for (const std::string& name : command.written) {
        EXPECT_EQ(over.file(name), fresh.file(name)) << name;
      }
    }
  }
}

// The console writes at the end of the file, so the paged file is emptied before its first
// line: what an old file held makes no difference. (The paged file's own writes then cover
// most of the console's text.)
TEST(WrittenOverTest, TheConsoleAppendedToThePagedFile) {
  const Args args = {"page", "c.txt", "a.txt", "o.pag"};
  Files empty_first = COMPONENTS;
  empty_first.push_back({"o.pag", ""});
  const Outcome from_empty =
      run({.files = empty_first, .args = args, .output_appended_to = "o.pag"});
  Files old_first = COMPONENTS;
  old_first.push_back({"o.pag", std::string(100000, '#')});
  const Outcome from_old = run({.files = old_first, .args = args, .output_appended_to = "o.pag"});
  ASSERT_TRUE(from_empty.file("o.pag").has_value());
  EXPECT_EQ(from_old.file("o.pag"), from_empty.file("o.pag"));
  EXPECT_NE(from_empty.file("o.pag")->find(" Lines\n"), std::string::npos);  // the console's
  EXPECT_EQ(from_old.status, from_empty.status);
}

// While unpage waits for more of a paged file that comes through a pipe, the component file
// it writes shows none of the old bytes: files are emptied at their creation while such
// an input is open.
TEST(WrittenOverTest, AFileWrittenWhileAPipeIsReadIsEmptiedFirst) {
  const test::TempFolder temp{"veskan-written-over"};
  const std::string old(100000, '#');
  writeFile(temp.path() / "a.txt", old);
  LiveVeskan veskan(temp.path(), {"unpage", "/dev/stdin"});
  veskan.send(component("a.txt", {"x"}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (readFile(temp.path() / "a.txt") == old && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const std::string meanwhile = readFile(temp.path() / "a.txt");
  EXPECT_EQ(meanwhile, crlf({"x", "y"}).substr(0, meanwhile.size()));
  veskan.send(crlf({"y"}));
  veskan.closeInput();
  EXPECT_EQ(veskan.wait(), 0);
  EXPECT_EQ(readFile(temp.path() / "a.txt"), crlf({"x", "y"}));
}

}  // namespace
}  // namespace veskan::testing
