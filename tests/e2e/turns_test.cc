// page takes each component as it finds it at its turn, whatever became of the name since
// the command started or since an include file named it: a file that vanished, turned into
// a folder, a named pipe or a link to the paged file, or was replaced or rewritten.
// Deterministic: veskan waits at the new-name dialogue for the paged file, and later at a
// named pipe among the components; the test changes a component while it waits there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "live_veskan.h"
#include "paged_format.h"
#include "run_veskan.h"
#include "support/temp_folder.h"
#include "support/waits.h"

namespace veskan::testing {
namespace {

namespace fs = std::filesystem;

enum class Change { VANISHES, FOLDER, FIFO, LINK_TO_PAGED_FILE, REPLACED, REWRITTEN };

struct Kind {
  Change change;
  std::string name;
};
const std::vector<Kind> KINDS = {
    {Change::VANISHES, "vanishes"},
    {Change::FOLDER, "turns into a folder"},
    {Change::FIFO, "turns into a named pipe"},
    {Change::LINK_TO_PAGED_FILE, "turns into a link to the paged file"},
    {Change::REPLACED, "is replaced by another file"},
    {Change::REWRITTEN, "is rewritten in place"},
};

// The components in order; "gate" is the named pipe at which veskan waits.
const std::vector<std::string> NAMES = {"c1", "c2", "gate", "c4", "c5", "c6"};
const std::string GATE_LINES = "g1\ng2\n";
const std::string NEW_LINES = "new 1\nnew 2\nnew 3\n";  // what a changed file holds

std::string original(const std::string& name) {
  return name + " line\n";
}

struct Position {
  std::string name;
  std::string component;
  bool at_dialogue;  ///< changed while the dialogue waits; otherwise while the pipe waits
};
const std::vector<Position> POSITIONS = {
    {"the first", "c1", true},
    {"one before the pipe", "c2", true},
    {"the one right after the pipe", "c4", false},
    {"one in the middle after the pipe", "c5", false},
    {"the last", "c6", false},
};

// How the components are named: each word is a component or "@" and an include file.
struct Layout {
  std::string name;
  std::vector<std::vector<std::string>> words;  ///< per word, its components; "" or "x.inc"
  std::vector<std::string> include_files;
};
const std::vector<Layout> LAYOUTS = {
    {"named directly",
     {{"c1"}, {"c2"}, {"gate"}, {"c4"}, {"c5"}, {"c6"}},
     {"", "", "", "", "", ""}},
    {"in one include file", {NAMES}, {"all.inc"}},
    {"direct, two include files, direct",
     {{"c1"}, {"c2", "gate", "c4"}, {"c5", "c6"}},
     {"", "first.inc", "second.inc"}},
};

int lineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Opens the named pipe for writing once veskan has opened it for reading.
int openWhenRead(const fs::path& fifo) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "veskan never opened " << fifo;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Waits until veskan reads the pipe, does what meanwhile asks, gives the pipe its lines and
// closes it.
void serve(
    const fs::path& fifo, const std::string& lines,
    const std::function<void()>& meanwhile = [] {}) {
  const int fd = openWhenRead(fifo);
  if (fd < 0) return;
  meanwhile();
  EXPECT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ::close(fd);
}

// Changes the file of that name; a file in its place holds the given bytes.
void change(const fs::path& folder, const std::string& name, Change how,
            const std::string& bytes = NEW_LINES) {
  const fs::path path = folder / name;
  switch (how) {
    case Change::VANISHES:
      fs::remove(path);
      break;
    case Change::FOLDER:
      fs::remove(path);
      fs::create_directory(path);
      break;
    case Change::FIFO:
      fs::remove(path);
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      break;
    case Change::LINK_TO_PAGED_FILE:
      fs::remove(path);
      fs::create_symlink("o.pag", path);
      break;
    case Change::REPLACED:
      writeFile(folder / "replacement", bytes);
      fs::rename(folder / "replacement", path);
      break;
    case Change::REWRITTEN: {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << bytes;
      break;
    }
  }
}

// Today's rule: a component that can be read at its turn is added with what it holds then.
// One that cannot ends the command when it is named directly (" PAGE: Unexpected Error"),
// and ends its include argument when an include file names it: " File ... not Found" for a
// name that leads nowhere, " Unexpected Error During Processing of Component File ..." for
// a folder or the paged file itself; the next argument goes on.
struct Expected {
  std::string console;
  std::string paged;
  int status = 0;
};

Expected expect(const Layout& layout, const std::string& changed, Change how) {
  Expected e{" Cannot create nodir/o.pag\n Enter New File Name: ", "", 0};
  for (std::size_t w = 0; w < layout.words.size(); ++w) {
    const bool included = !layout.include_files[w].empty();
    for (const std::string& name : layout.words[w]) {
      std::string text = name == "gate" ? GATE_LINES : original(name);
      if (name == changed) {
        if (how == Change::VANISHES || how == Change::FOLDER || how == Change::LINK_TO_PAGED_FILE) {
          e.status = 1;
          if (!included) {
            e.console += " PAGE: Unexpected Error\n";
            return e;
          }
          e.console += how == Change::VANISHES
                           ? " File " + name + " not Found\n"
                           : " Unexpected Error During Processing of Component File " + name + "\n";
          break;
        }
        text = NEW_LINES;
      }
      e.console += " Adding " + name + " -- " + std::to_string(lineCount(text)) + " Lines\n";
      e.paged += component(name, {}) + withCarriageReturns(text);
    }
  }
  return e;
}

class TurnsTest : public ::testing::Test {
 protected:
  test::TempFolder temp_{"veskan-turns"};
  fs::path root_ = temp_.path();
};

TEST_F(TurnsTest, EachComponentIsTakenAsItIsAtItsTurn) {
  int run = 0;
  for (const Layout& layout : LAYOUTS) {
    for (const Position& position : POSITIONS) {
      for (const Kind& kind : KINDS) {
        SCOPED_TRACE("components " + layout.name + "; " + position.name + " (" +
                     position.component + ") " + kind.name);
        const fs::path folder = root_ / std::to_string(++run);
        fs::create_directories(folder);
        for (const std::string& name : NAMES) {
          if (name != "gate") writeFile(folder / name, original(name));
        }
        ASSERT_EQ(::mkfifo((folder / "gate").c_str(), 0644), 0);
        std::vector<std::string> args{"page"};
        for (std::size_t w = 0; w < layout.words.size(); ++w) {
          if (layout.include_files[w].empty()) {
            args.push_back(layout.words[w].at(0));
            continue;
          }
          std::string names = "-- components\n";
          for (const std::string& name : layout.words[w]) names += name + "\n";
          writeFile(folder / layout.include_files[w], names);
          args.push_back("@" + layout.include_files[w]);
        }
        args.push_back("nodir/o.pag");

        // The pipes are served in the order in which veskan comes to them; the gate only
        // when the command gets that far.
        const Expected expected = expect(layout, position.component, kind.change);
        const bool reaches_gate = expected.console.find(" Adding gate ") != std::string::npos;
        const bool changed_to_fifo = kind.change == Change::FIFO;
        LiveVeskan veskan(folder, args);
        ASSERT_TRUE(veskan.waitFor(" Enter New File Name: "));
        if (position.at_dialogue) change(folder, position.component, kind.change);
        veskan.send("o.pag\n");
        if (position.at_dialogue && changed_to_fifo) serve(folder / position.component, NEW_LINES);
        if (reaches_gate) {
          serve(folder / "gate", GATE_LINES, [&] {
            if (!position.at_dialogue) change(folder, position.component, kind.change);
          });
        }
        if (!position.at_dialogue && changed_to_fifo) serve(folder / position.component, NEW_LINES);
        EXPECT_EQ(veskan.wait(), expected.status);
        EXPECT_EQ(veskan.output(), expected.console);
        EXPECT_EQ(readFile(folder / "o.pag"), expected.paged);
      }
    }
  }
}

// An include file is read at its turn too: one that changes while an earlier component
// waits is taken as it is then. One that cannot be opened ends the command with " PAGE:
// Cannot open include file" after its own line; one that names other files adds those.
TEST_F(TurnsTest, AnIncludeFileIsTakenAsItIsAtItsTurn) {
  const std::string before =
      " Cannot create nodir/o.pag\n Enter New File Name: "
      " Adding c1 -- 1 Lines\n Adding c2 -- 1 Lines\n"
      " Adding gate -- 2 Lines\n Adding c4 -- 1 Lines\n";
  const std::string unreadable =
      "Unexpected error with Include File @second.inc\n PAGE: Cannot open include file\n";
  const std::string renamed = "c6\nc4\n";  // what the changed include file names
  const std::string added = " Adding c6 -- 1 Lines\n Adding c4 -- 1 Lines\n";
  struct Result {
    std::string console;
    int status;
  };
  const std::vector<std::pair<Change, Result>> outcomes = {
      {Change::VANISHES,
       {"Include File @second.inc not Found\n PAGE: Cannot open include file\n", 1}},
      {Change::FOLDER, {unreadable, 1}},
      {Change::FIFO, {added, 0}},
      {Change::LINK_TO_PAGED_FILE, {unreadable, 1}},
      {Change::REPLACED, {added, 0}},
      {Change::REWRITTEN, {added, 0}},
  };
  int run = 0;
  for (const auto& [change_to, outcome] : outcomes) {
    const Change how = change_to;  // a lambda cannot capture a structured binding
    SCOPED_TRACE(KINDS.at(static_cast<std::size_t>(how)).name);
    const fs::path folder = root_ / std::to_string(++run);
    fs::create_directories(folder);
    for (const std::string& name : NAMES) {
      if (name != "gate") writeFile(folder / name, original(name));
    }
    ASSERT_EQ(::mkfifo((folder / "gate").c_str(), 0644), 0);
    writeFile(folder / "first.inc", "c2\ngate\nc4\n");
    writeFile(folder / "second.inc", "c5\nc6\n");
    LiveVeskan veskan(folder, {"page", "c1", "@first.inc", "@second.inc", "nodir/o.pag"});
    ASSERT_TRUE(veskan.waitFor(" Enter New File Name: "));
    veskan.send("o.pag\n");
    serve(folder / "gate", GATE_LINES, [&] { change(folder, "second.inc", how, renamed); });
    if (how == Change::FIFO) serve(folder / "second.inc", renamed);
    EXPECT_EQ(veskan.wait(), outcome.status);
    EXPECT_EQ(veskan.output(), before + outcome.console);
    std::string paged;
    for (const std::string name : {"c1", "c2", "gate", "c4"}) {
      paged +=
          component(name, {}) + withCarriageReturns(name == "gate" ? GATE_LINES : original(name));
    }
    if (outcome.status == 0) {
      for (const std::string name : {"c6", "c4"}) {
        paged += component(name, {}) + withCarriageReturns(original(name));
      }
    }
    EXPECT_EQ(readFile(folder / "o.pag"), paged);
  }
}

// A paged file that replaces a longer one shows none of the old bytes while veskan waits at
// a named pipe, a component or an include file: it holds the components before the pipe,
// and perhaps the pipe's header, no more; and all of those, since nothing is held back
// while veskan waits.
TEST_F(TurnsTest, APagedFileWrittenOverShowsNoOldByteWhileAPipeWaits) {
  const std::string old(100000, '#');
  struct Setup {
    std::string name;
    std::vector<std::string> args;
    std::string fifo;                 ///< where veskan waits
    std::string lines;                ///< what the pipe gives
    std::vector<std::string> before;  ///< the components added before the wait
  };
  const std::vector<Setup> setups = {
      {"a component named directly",
       {"page", "c1", "c2", "gate", "c4", "o.pag"},
       "gate",
       GATE_LINES,
       {"c1", "c2"}},
      {"a component in an include file",
       {"page", "c1", "@all.inc", "o.pag"},
       "gate",
       GATE_LINES,
       {"c1", "c2"}},
      {"an include file",
       {"page", "c1", "c2", "@pipe.inc", "o.pag"},
       "pipe.inc",
       "c4\nc5\n",
       {"c1", "c2"}},
  };
  int run = 0;
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.name);
    const fs::path folder = root_ / ("over-" + std::to_string(++run));
    fs::create_directories(folder);
    for (const std::string& name : NAMES) {
      if (name != "gate") writeFile(folder / name, original(name));
    }
    writeFile(folder / "all.inc", "c2\ngate\nc4\n");
    ASSERT_EQ(::mkfifo((folder / setup.fifo).c_str(), 0644), 0);
    writeFile(folder / "o.pag", old);
    std::string paged;
    for (const std::string& name : setup.before) {
      paged += component(name, {}) + withCarriageReturns(original(name));
    }
    const std::size_t before = paged.size();
    if (setup.fifo == "gate") paged += component("gate", {}) + withCarriageReturns(GATE_LINES);
    for (const std::string name : {"c4", "c5"}) {
      if (setup.fifo == "gate" && name == "c5") break;
      paged += component(name, {}) + withCarriageReturns(original(name));
    }

    LiveVeskan veskan(folder, setup.args);
    serve(folder / setup.fifo, setup.lines, [&] {
      // The pipe is opened at once and waited for at its first read, in poll.
      ASSERT_TRUE(waitUntilSleepingIn(veskan.pid(), POLL_CALL));
      const std::string now = readFile(folder / "o.pag");
      EXPECT_GE(now.size(), before);
      EXPECT_EQ(now, paged.substr(0, now.size()));
    });
    EXPECT_EQ(veskan.wait(), 0);
    EXPECT_EQ(readFile(folder / "o.pag"), paged);
  }
}

}  // namespace
}  // namespace veskan::testing
