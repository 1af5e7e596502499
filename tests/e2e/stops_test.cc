// A stop wherever a command waits, through pipes: Ctrl-C, Ctrl-\ and SIGTERM as signals sent
// to a one-shot command and to a shell reading its commands from a pipe. The command ends
// with its ordinary report, writes nothing more, and the program ends through the signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <utility>

#include "live_veskan.h"
#include "run_veskan.h"
#include "support/occurrences.h"
#include "support/stop_waits.h"
#include "support/temp_folder.h"
#include "support/waits.h"

namespace veskan::testing {
namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

TEST(StopsTest, EveryWaitEndsAtAStop) {
  const test::TempFolder temp{"veskan-stops"};
  for (const StopWait& wait : stopWaits()) {
    for (const StopSignal& stop : stopSignals()) {
      for (const bool shell : {false, true}) {
        SCOPED_TRACE(wait.name + ", " + stop.name + (shell ? ", shell" : ", one-shot"));
        const StopFolder folder(temp.path(), wait);
        LiveVeskan veskan(temp.path(), shell ? std::vector<std::string>{} : wait.words);
        if (shell) {
          ASSERT_TRUE(veskan.waitFor(START));
          veskan.send(joined(wait.words) + "\n");
        }
        if (wait.until == Until::SHOWN) {
          ASSERT_TRUE(veskan.waitFor(wait.until_text));
        }
        ASSERT_TRUE(folder.waitUntilReady(veskan.pid()));
        ::kill(veskan.pid(), stop.signal);
        // It ends by itself, with nobody reading its output or the FIFO's other end.
        ASSERT_TRUE(veskan.waitForEnd());
        EXPECT_EQ(veskan.wait(), 128 + stop.signal);
        EXPECT_EQ(veskan.output(), (shell ? START : "") + wait.output);
        folder.expectFilesLeft();
      }
    }
  }
}

// A paged file of empty components whose listing is more than a pipe holds; the listing.
std::pair<std::string, std::string> manyComponents() {
  std::string paged;
  std::string listing;
  for (int i = 0; i < 40000; ++i) {
    const std::string name = "component" + std::to_string(i);
    paged += "--::::::::::\n--" + name + "\n--::::::::::\n";
    listing += " " + name + " -- 0 Lines\n";
  }
  return {paged, listing};
}

// Console text that a full pipe will not take: the stop ends the write that waits, and
// the program ends at once, without waiting to write its report; what came out is a
// prefix of the listing.
TEST(StopsTest, AStopEndsAConsoleWriteToAFullPipe) {
  const test::TempFolder temp{"veskan-stops"};
  const auto [paged, listing] = manyComponents();
  writeFile(temp.path() / "many.pag", paged);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    LiveVeskan veskan(temp.path(), {"list", "many.pag"});
    ASSERT_TRUE(veskan.waitUntilOutputFull());
    ::kill(veskan.pid(), signal);
    ASSERT_TRUE(veskan.waitForEnd());
    EXPECT_EQ(veskan.wait(), 128 + signal);
    EXPECT_LT(veskan.output().size(), listing.size());
    EXPECT_EQ(listing.substr(0, veskan.output().size()), veskan.output());
  }
}

// The stop comes while veskan is held (SIGSTOP) in a write to a full pipe, and the pipe's
// reader goes before it runs on: the writes it meets then fail, and it still ends by the
// stop's signal. With no stop, the reader's going ends it by SIGPIPE, as it ends a writer.
TEST(StopsTest, AStopOutlivesTheReaderOfTheConsole) {
  const test::TempFolder temp{"veskan-stops"};
  writeFile(temp.path() / "many.pag", manyComponents().first);
  struct Case {
    int stop;  // 0: none
    int ended_by;
  };
  for (const Case& c :
       {Case{SIGINT, SIGINT}, Case{SIGQUIT, SIGQUIT}, Case{SIGTERM, SIGTERM}, Case{0, SIGPIPE}}) {
    SCOPED_TRACE(c.stop);
    LiveVeskan veskan(temp.path(), {"list", "many.pag"});
    ASSERT_TRUE(veskan.waitUntilOutputFull());
    ASSERT_TRUE(waitUntilSleepingIn(veskan.pid(), WRITE_CALL));
    ::kill(veskan.pid(), SIGSTOP);
    ASSERT_TRUE(waitUntilStopped(veskan.pid()));
    if (c.stop != 0) ::kill(veskan.pid(), c.stop);
    veskan.closeOutput();
    ::kill(veskan.pid(), SIGCONT);
    ASSERT_TRUE(veskan.waitForEnd());
    EXPECT_EQ(veskan.wait(), 128 + c.ended_by);
  }
}

}  // namespace
}  // namespace veskan::testing
