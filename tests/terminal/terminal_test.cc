// VESKAN at a terminal: every typed byte reaches the command, in any locale; line editing,
// completion and history with the program's own keys whatever the configuration files
// say; progress that shows as it happens; Ctrl-C, SIGTERM and SIGHUP that close the files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pseudo_terminal.h"
#include "support/leftovers.h"
#include "support/stop_waits.h"
#include "support/temp_folder.h"
#include "support/waits.h"

namespace veskan::testing {
namespace {

namespace fs = std::filesystem;

const std::string HEADER = "--::::::::::\r\n--fifo\r\n--::::::::::\r\n";

#if defined(VESKAN_LINE_EDITING)
constexpr bool LINE_EDITING = true;
#else
constexpr bool LINE_EDITING = false;  // built without libedit: the prompt reads plain lines
#endif

bool sameModes(const termios& one, const termios& other) {
  return one.c_iflag == other.c_iflag && one.c_oflag == other.c_oflag &&
         one.c_cflag == other.c_cflag && one.c_lflag == other.c_lflag &&
         std::equal(std::begin(one.c_cc), std::end(one.c_cc), std::begin(other.c_cc));
}

class TerminalTest : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool exists(const std::string& name) { return fs::exists(folder_ / name); }

  // A plain environment: the terminal type and the locale settings given, nothing else.
  std::vector<std::string> environment(const std::vector<std::string>& settings,
                                       const std::string& term = "xterm") {
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + folder_.string()};
    if (!term.empty()) env.push_back("TERM=" + term);
    env.insert(env.end(), settings.begin(), settings.end());
    // A sanitizer build keeps its options, so that its first report fails the run.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    return env;
  }

  // Types an include command whose include file cannot be created, at the shell's prompt,
  // and waits until veskan waits for the new name; false (the test failed) when it never does.
  bool askedForANewName(PseudoTerminal& terminal) {
    if (!terminal.waitFor("VESKAN> ")) return false;
    terminal.type("include p.pag nodir/x.inc\r");
    return terminal.waitFor(" Enter New File Name: ") &&
           waitUntilSleepingIn(terminal.pid(), POLL_CALL);
  }

  // A named pipe that the test writes into and holds open, so that a command reading it
  // waits in the middle of its work.
  int openFifo(const std::string& name) {
    const std::string path = (folder_ / name).string();
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
    return ::open(path.c_str(), O_RDWR);
  }
  // Writes lines into the pipe and waits until the reader has taken every byte.
  static void feed(int fifo, const std::string& bytes) {
    ASSERT_EQ(::write(fifo, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    for (int i = 0; i < 3000; ++i) {
      int unread = 0;
      ::ioctl(fifo, FIONREAD, &unread);
      if (unread == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the pipe was never read";
  }

  // What veskan writes, started without arguments in the folder, for input given through a
  // pipe.
  std::string throughAPipe(const std::string& input) {
    write("piped-input", input);
    const std::string command =
        "cd '" + folder_.string() + "' && cat piped-input | '" + VESKAN_BINARY + "' > piped-output";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string output = read("piped-output");
    fs::remove(folder_ / "piped-input");
    fs::remove(folder_ / "piped-output");
    return output;
  }

  test::TempFolder temp_{"veskan-terminal"};
  fs::path folder_ = temp_.path();
};

// The locale settings a user may have: the C and POSIX locales, UTF-8 ones, one that is not
// installed, none at all.
const std::vector<std::vector<std::string>> LOCALES = {
    {"LC_ALL=C"}, {"LC_ALL=POSIX"}, {"LC_ALL=C.UTF-8"}, {"LANG=C.UTF-8"}, {"LANG=en_US.UTF-8"}, {},
};

// Ctrl-D ends the session at once, also as the first key: a typed end of input is the
// user's word to stop, not an empty file with its one empty line. With the line editor and
// with the terminal's own line editing (a dumb terminal).
TEST_F(TerminalTest, CtrlDAsTheFirstKeyEndsTheSessionAtOnce) {
  for (const std::string term : {"xterm", "dumb"}) {
    SCOPED_TRACE("TERM=" + term);
    PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}, term));
    ASSERT_TRUE(terminal.waitFor("VESKAN> "));
#if defined(VESKAN_LINE_EDITING)
    const bool edited = term != "dumb";
#else
    const bool edited = false;
#endif
    if (edited) {
      terminal.typeToEditor("\x04");
    } else {
      terminal.type("\x04");  // the terminal keeps it as the end of input until it is read
    }
    EXPECT_EQ(terminal.waitForEnd(), 0);
    const std::string& screen = terminal.screen();
    EXPECT_EQ(screen.find("VESKAN> "), screen.rfind("VESKAN> ")) << screen;
  }
}

#if defined(VESKAN_LINE_EDITING)

// The lines that the commands of a session wrote, in order, without the banner and the
// prompts.
std::vector<std::string> reportsOf(std::string_view output) {
  std::vector<std::string> reports;
  int line_number = 0;
  while (!output.empty()) {
    const std::size_t end = std::min(output.find('\n'), output.size());
    std::string_view line = output.substr(0, end);
    output.remove_prefix(std::min(end + 1, output.size()));
    if (++line_number <= 2) continue;  // the banner and the help hint
    while (line.starts_with("VESKAN> ")) line.remove_prefix(8);
    if (!line.empty()) reports.emplace_back(line);
  }
  return reports;
}

// True when the screen shows the lines in that order, each ended as a terminal ends it.
bool showsInOrder(const std::string& screen, const std::vector<std::string>& lines) {
  std::size_t from = 0;
  for (const std::string& line : lines) {
    from = screen.find(line + "\r\n", from);
    if (from == std::string::npos) return false;
    from += line.size();
  }
  return true;
}

std::string describe(const std::vector<std::string>& settings) {
  return settings.empty() ? "no locale setting" : settings[0];
}

TEST_F(TerminalTest, EveryTypedByteReachesTheCommand) {
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"l r\xc3\xa9sum\xc3\xa9.pag", " LIST: File r\xc3\xa9sum\xc3\xa9.pag not Found"},
      {"l \xc3(x", " LIST: File \xc3(x not Found"},                      // a lead byte cut short
      {"l \xff\xfe\x80.pag", " LIST: File \xff\xfe\x80.pag not Found"},  // never UTF-8
      {"l \xc2\x85\xc2\x9b.pag", " LIST: File \xc2\x85\xc2\x9b.pag not Found"},  // C1 controls
      {"l \xed\xa0\x80.pag", " LIST: File \xed\xa0\x80.pag not Found"},  // an encoded surrogate
      {"\xc3\xa9x", " Invalid Command: \xc3\xa9x "},
  };
  for (const auto& settings : LOCALES) {
    SCOPED_TRACE(describe(settings));
    write("a.txt", "x\n");
    write("rsum.pag", "mine\n");
    PseudoTerminal terminal(folder_, {}, environment(settings));
    ASSERT_TRUE(terminal.waitFor("VESKAN> "));
    int prompts = 1;
    for (const auto& [typed, shown] : lines) {
      terminal.type(typed + "\r");
      EXPECT_TRUE(terminal.waitFor(shown));
      EXPECT_TRUE(terminal.waitFor("VESKAN> ", ++prompts));
    }
    terminal.type("p a.txt r\xc3\xa9sum\xc3\xa9.pag\r");
    EXPECT_TRUE(terminal.waitFor(" Adding a.txt -- 1 Lines"));
    terminal.type("x\r");
    EXPECT_EQ(terminal.waitForEnd(), 0);
    EXPECT_EQ(read("r\xc3\xa9sum\xc3\xa9.pag"), "--::::::::::\r\n--a.txt\r\n--::::::::::\r\nx\r\n");
    EXPECT_EQ(read("rsum.pag"), "mine\n");
    EXPECT_EQ(terminal.errors(), "");
    fs::remove(folder_ / "r\xc3\xa9sum\xc3\xa9.pag");
  }
}

TEST_F(TerminalTest, ControlCharactersAreKeysOrQuotedBytes) {
  const std::vector<std::pair<std::string, std::string>> lines = {
      // Ctrl-V takes the next key as it is: Ctrl-A is then a separator, as in piped input.
      {std::string("l a\x16\x01") + "b\r", " LIST: File a not Found"},
      // NUL is the one key that the editor cannot insert, quoted or not: it is refused.
      {std::string("l c\x16") + std::string(1, '\0') + "d\r", " LIST: File cd not Found"},
      // Ctrl-A and Ctrl-E move; Ctrl-U drops what is before the cursor.
      {"st e.pag\x01li\x05\r", " LIST: File e.pag not Found"},
      {"junk\x15l f.pag\r", " LIST: File f.pag not Found"},
  };
  PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}));
  int prompts = 0;
  for (const auto& [typed, shown] : lines) {
    ASSERT_TRUE(terminal.waitFor("VESKAN> ", ++prompts));
    terminal.typeToEditor(typed);
    EXPECT_TRUE(terminal.waitFor(shown));
  }
  terminal.type("x\r");
  EXPECT_EQ(terminal.waitForEnd(), 0);
}

// The key typed after Ctrl-V reaches the command as the same byte given through a pipe
// would: a carriage return is dropped where it stands, a line feed ends the line.
TEST_F(TerminalTest, QuotedKeysReachTheCommandAsTyped) {
  struct Quoted {
    std::string typed;  // at the editor
    std::string piped;  // the same bytes without Ctrl-V
    std::vector<std::string> reports;
  };
  const std::vector<Quoted> cases = {
      {"c X\x16\rY\r", "c X\rY\n", {" CHECK: File XY not Found"}},
      {"c X\x16\nY\r", "c X\nY\n", {" CHECK: File X not Found", " Invalid Command: y "}},
      // Enter is a carriage return or a line feed; either ends the line.
      {"c Z\n", "c Z\n", {" CHECK: File Z not Found"}},
  };
  for (const Quoted& quoted : cases) {
    SCOPED_TRACE(quoted.piped);
    EXPECT_EQ(reportsOf(throughAPipe(quoted.piped + "x\n")), quoted.reports);
    PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}));
    ASSERT_TRUE(terminal.waitFor("VESKAN> "));
    terminal.typeToEditor(quoted.typed);
    EXPECT_TRUE(terminal.waitFor(quoted.reports.back()));
    EXPECT_TRUE(terminal.waitFor("VESKAN> ", 1 + static_cast<int>(quoted.reports.size())));
    terminal.type("x\r");
    EXPECT_EQ(terminal.waitForEnd(), 0);
    EXPECT_TRUE(showsInOrder(terminal.screen(), quoted.reports)) << terminal.screen();
  }
}

// While the editor waits, it follows the terminal: after a new window size, Ctrl-Z, or a
// stop and a resumption by a shell that had the terminal in its own modes meanwhile, the
// line is drawn again and edited in the editor's modes, with the cursor where it was.
TEST_F(TerminalTest, TheLineIsRedrawnWhenTheTerminalChanges) {
  struct Change {
    std::string name;
    std::function<void(PseudoTerminal&)> make;
  };
  const std::vector<Change> changes = {
      {"a narrower window", [](PseudoTerminal& terminal) { terminal.resize(24, 40); }},
      {"a wider window", [](PseudoTerminal& terminal) { terminal.resize(30, 132); }},
      // No shell can resume the program here: the system drops the stop itself.
      {"Ctrl-Z", [](PseudoTerminal& terminal) { terminal.type("\x1a"); }},
      {"a stop and a resumption",
       [](PseudoTerminal& terminal) {
         terminal.signal(SIGSTOP);
         ASSERT_TRUE(terminal.waitUntilStopped());
         termios modes = terminal.modes();
         modes.c_lflag |= ICANON | ECHO;
         terminal.setModes(modes);
         terminal.signal(SIGCONT);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}));
    ASSERT_TRUE(terminal.waitFor("VESKAN> "));
    // The cursor three characters back, drawn with backspaces.
    terminal.typeToEditor("l abcXYZ\x02\x02\x02");
    ASSERT_TRUE(terminal.waitFor("VESKAN> l abcXYZ\b\b\b"));
    // The editor hears of a change while it waits for the next key, once it has drawn.
    ASSERT_TRUE(waitUntilSleepingIn(terminal.pid(), POLL_CALL));
    change.make(terminal);
    EXPECT_TRUE(terminal.waitFor("VESKAN> l abcXYZ", 2));
    terminal.typeToEditor("d\r");
    EXPECT_TRUE(terminal.waitFor(" LIST: File abcdXYZ not Found"));
    terminal.type("x\r");
    EXPECT_EQ(terminal.waitForEnd(), 0);
  }
}

// The up arrow (Ctrl-P) at the dialogue offers earlier answers only, and at the prompt
// earlier commands only.
TEST_F(TerminalTest, CommandsAndAnswersHaveHistoriesOfTheirOwn) {
  write("p.pag", "--::::::::::\r\n--a.txt\r\n--::::::::::\r\nx\r\n");
  PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}));
  ASSERT_TRUE(terminal.waitFor("VESKAN> "));
  terminal.typeToEditor("include p.pag nodir/x.inc\r");
  ASSERT_TRUE(terminal.waitFor(" Enter New File Name: "));
  // No answer yet: Ctrl-P recalls nothing, and the empty answer is asked again.
  terminal.typeToEditor("\x10\r");
  EXPECT_TRUE(terminal.waitFor(" Enter New File Name: ", 2));
  terminal.typeToEditor("one.inc\r");
  EXPECT_TRUE(terminal.waitFor(" a.txt -- 1 Lines"));
  // At the prompt Ctrl-P recalls the command, not the answer.
  ASSERT_TRUE(terminal.waitFor("VESKAN> ", 2));
  terminal.typeToEditor("\x10\r");
  ASSERT_TRUE(terminal.waitFor(" Enter New File Name: ", 3));
  // At the dialogue it recalls the answer.
  terminal.typeToEditor("\x10\r");
  EXPECT_TRUE(terminal.waitFor(" a.txt -- 1 Lines", 2));
  terminal.type("x\r");
  EXPECT_EQ(terminal.waitForEnd(), 0);
  EXPECT_EQ(terminal.screen().find(" Cannot create include"), std::string::npos);
  EXPECT_EQ(terminal.screen().find(" Invalid Command: one.inc"), std::string::npos);
  EXPECT_EQ(read("one.inc"), "-- Include file for p.pag\r\na.txt\r\n");
}

TEST_F(TerminalTest, MultibyteNamesAreEditedByCharacter) {
  for (const auto& settings : LOCALES) {
    SCOPED_TRACE(describe(settings));
    PseudoTerminal terminal(folder_, {}, environment(settings));
    ASSERT_TRUE(terminal.waitFor("VESKAN> "));
    // Two characters back, delete the one before the cursor, type another.
    terminal.typeToEditor("l r\xc3\xa9sum\xc3\xa9\x02\x02\x7fX\r");
    EXPECT_TRUE(
        terminal.waitFor(" LIST: File r\xc3\xa9sX"
                         "m\xc3\xa9 not Found"));
    terminal.type("x\r");
    EXPECT_EQ(terminal.waitForEnd(), 0);
  }
}

TEST_F(TerminalTest, NewNameAnswersKeepTheirBytes) {
  write("p.pag", "--::::::::::\r\n--a.txt\r\n--::::::::::\r\nx\r\n");
  PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}));
  ASSERT_TRUE(terminal.waitFor("VESKAN> "));
  terminal.type("include p.pag nodir/x.inc\r");
  ASSERT_TRUE(terminal.waitFor(" Enter New File Name: "));
  terminal.type("r\xc3\xa9\xff.inc\r");
  EXPECT_TRUE(terminal.waitFor(" a.txt -- 1 Lines"));
  terminal.type("x\r");
  EXPECT_EQ(terminal.waitForEnd(), 0);
  EXPECT_EQ(read("r\xc3\xa9\xff.inc"), "-- Include file for p.pag\r\na.txt\r\n");
}

// A one-shot command's new-name dialogue edits the answer as the shell's does, and then
// gives the terminal back with its modes and with the line typed ahead for the next program.
TEST_F(TerminalTest, TheOneShotNewNameDialogueEditsTheAnswer) {
  write("u.pag", "--::::::::::\r\n--nodir/c.txt\r\n--::::::::::\r\none\r\n");
  PseudoTerminal terminal(
      folder_,
      ShellScript(R"(stty noflsh; echo ready; read -r go; "$0" unpage u.pag; read -r line;)"
                  R"( echo "after <$line>")"),
      environment({"LC_ALL=C"}));
  // The modes the shell has, taken before veskan starts, which it waits for.
  ASSERT_TRUE(terminal.waitFor("ready"));
  const termios before = terminal.modes();
  terminal.type("go\r");
  ASSERT_TRUE(terminal.waitFor(" Enter New File Name: "));
  // abc, Left, Left, X, Enter; then a line for the program that follows.
  terminal.typeToEditor("abc\x1b[D\x1b[DX\recho hi\n");
  EXPECT_TRUE(terminal.waitFor(" Extracting nodir/c.txt -- 1 Lines"));
  EXPECT_TRUE(terminal.waitFor("after <echo hi>"));
  EXPECT_EQ(terminal.waitForEnd(), 0);
  EXPECT_EQ(read("aXbc"), "one\r\n");
  EXPECT_TRUE(sameModes(terminal.modes(), before));
}

TEST_F(TerminalTest, CompletionInsertsOnlyWhatVeskanReadsBack) {
  write("more.inc", "");
  write("my docs", "");
  write("myfile.txt", "");
  write("cat1.txt", "");
  write("cat2.txt", "");
  fs::create_directory(folder_ / "sub");
  PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}));
  int prompts = 0;
  const auto atPrompt = [&](const std::string& typed) {
    EXPECT_TRUE(terminal.waitFor("VESKAN> ", ++prompts));
    terminal.typeToEditor(typed);
  };
  // A name with a blank is never offered: "my" has one completion.
  atPrompt("l my\t\r");
  EXPECT_TRUE(terminal.waitFor(" File myfile.txt does not contain any components"));
  // The at-sign of an include argument stays.
  atPrompt("l @mo\t\r");
  EXPECT_TRUE(terminal.waitFor(" LIST: File @more.inc not Found"));
  // A folder gets a slash and no blank.
  atPrompt("l su\tx\r");
  EXPECT_TRUE(terminal.waitFor(" LIST: File sub/x not Found"));
  // Several names: their common start, then the list of them.
  atPrompt("l ca\t\t");
  EXPECT_TRUE(terminal.waitFor("cat1.txt  cat2.txt"));
  terminal.type("2.txt\r");
  EXPECT_TRUE(terminal.waitFor(" File cat2.txt does not contain any components"));
  ++prompts;  // the list of names shows the line again
  // History: the last line comes back with Ctrl-P.
  atPrompt("\x10\r");
  EXPECT_TRUE(terminal.waitFor(" File cat2.txt does not contain any components", 2));
  atPrompt("x\r");
  EXPECT_EQ(terminal.waitForEnd(), 0);
}

// Names that differ in their first character after the typed part have nothing more in
// common, though é and è (and 日 and 本) share a first byte: Tab lists them at once, inserts
// no part of a character, and the rest typed after it makes the whole name.
TEST_F(TerminalTest, CompletionNeverSplitsACharacter) {
  write("réa.txt", "");
  write("rèb.txt", "");
  fs::create_directory(folder_ / "k");
  write("k/日記.txt", "");
  write("k/本.txt", "");
  for (const auto& settings : LOCALES) {
    SCOPED_TRACE(describe(settings));
    PseudoTerminal terminal(folder_, {}, environment(settings));
    ASSERT_TRUE(terminal.waitFor("VESKAN> "));
    terminal.typeToEditor("l r\t");
    ASSERT_TRUE(terminal.waitFor("rèb.txt  réa.txt"));
    terminal.type("éa.txt\r");
    EXPECT_TRUE(terminal.waitFor(" File réa.txt does not contain any components"));
    ASSERT_TRUE(terminal.waitFor("VESKAN> ", 3));  // the list shows the line again
    terminal.typeToEditor("l k/\t");
    ASSERT_TRUE(terminal.waitFor("日記.txt  本.txt"));
    terminal.type("本.txt\r");
    EXPECT_TRUE(terminal.waitFor(" File k/本.txt does not contain any components"));
    terminal.type("x\r");
    EXPECT_EQ(terminal.waitForEnd(), 0);
    EXPECT_EQ(terminal.errors(), "");
  }
}

TEST_F(TerminalTest, NoConfigurationFileChangesTheKeys) {
  // Were these read, a typed "a" would become "b" and Tab would insert itself.
  const std::string editrc = "bind -s a b\nbind ^I ed-insert\nbind -v\n";
  write(".editrc", editrc);
  write("other.editrc", editrc);
  write("a.txt", "");
  PseudoTerminal terminal(
      folder_, {}, environment({"LC_ALL=C", "EDITRC=" + (folder_ / "other.editrc").string()}));
  ASSERT_TRUE(terminal.waitFor("VESKAN> "));
  terminal.typeToEditor("l a.t\t\r");
  EXPECT_TRUE(terminal.waitFor(" File a.txt does not contain any components"));
  terminal.type("x\r");
  EXPECT_EQ(terminal.waitForEnd(), 0);
  EXPECT_EQ(terminal.errors(), "");
}

// Home, End, Delete and Ctrl with the left or right arrow, in each of the codes that
// terminals send for them, edit the line whatever the terminal type names: inside tmux or
// screen and on the console a type's entry names only some of them. Screen's type is tried
// where this system knows it.
TEST_F(TerminalTest, HomeEndDeleteAndWordMovesWorkForEveryTerminalType) {
  const std::vector<std::pair<std::string, std::string>> lines = {
      // Home, then End: a letter typed after each.
      {"one\033[1~c X\033[4~Y", " CHECK: File XoneY not Found"},
      {"two\033[7~c X\033[8~Y", " CHECK: File XtwoY not Found"},
      {"six\033[Hc X\033[FY", " CHECK: File XsixY not Found"},
      {"ten\033OHc X\033OFY", " CHECK: File XtenY not Found"},
      // Delete takes the character under the cursor, not the one before it.
      {"c abc\002\002\033[3~", " CHECK: File ac not Found"},
      // Ctrl-Left goes to the start of a word, Ctrl-Right to its end.
      {"c one two\033[1;5D\033[1;5DX", " CHECK: File Xone not Found"},
      {"c one two\001\033[1;5C\033[1;5CX", " CHECK: File oneX not Found"},
  };
  std::vector<std::string> terms = {"xterm-256color", "linux"};
  if (std::system("infocmp screen >/dev/null 2>&1") == 0) terms.emplace_back("screen");
  for (const std::string& term : terms) {
    for (const char* locale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
      SCOPED_TRACE("TERM=" + term + ", " + locale);
      PseudoTerminal terminal(folder_, {}, environment({locale}, term));
      int prompts = 0;
      for (const auto& [typed, shown] : lines) {
        ASSERT_TRUE(terminal.waitFor("VESKAN> ", ++prompts));
        terminal.typeToEditor(typed + "\r");
        EXPECT_TRUE(terminal.waitFor(shown));
      }
      terminal.type("x\r");
      EXPECT_EQ(terminal.waitForEnd(), 0);
      EXPECT_EQ(terminal.errors(), "");
    }
  }
}

#endif  // VESKAN_LINE_EDITING

// With no terminal type, a dumb one or one unknown here, input is read plainly and silently:
// Tab is a separator there, as in piped input, and every byte still arrives.
TEST_F(TerminalTest, UnusableTerminalTypesReadPlainly) {
  write("a.txt", "");
  for (const std::string term : {"dumb", "no-such-terminal", ""}) {
    SCOPED_TRACE("TERM=" + term);
    PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}, term));
    ASSERT_TRUE(terminal.waitFor("VESKAN> "));
    terminal.type("l\ta.txt\r");
    EXPECT_TRUE(terminal.waitFor(" File a.txt does not contain any components"));
    terminal.type("l r\xc3\xa9\xff\r");
    EXPECT_TRUE(terminal.waitFor(" LIST: File r\xc3\xa9\xff not Found"));
    terminal.type("x\r");
    EXPECT_EQ(terminal.waitForEnd(), 0);
    EXPECT_EQ(terminal.errors(), "");
  }
}

// Ctrl-C at the prompt drops the line being typed and shows a fresh prompt.
TEST_F(TerminalTest, CtrlCAtThePromptDropsTheLine) {
  for (const std::string term : {"xterm", "dumb"}) {
    SCOPED_TRACE("TERM=" + term);
    PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}, term));
    // Keys and Ctrl-C come while veskan waits for a key: the editor has the terminal then,
    // or the terminal holds the line for a plain read.
    ASSERT_TRUE(terminal.waitFor("VESKAN> "));
    ASSERT_TRUE(waitUntilSleepingIn(terminal.pid(), POLL_CALL));
    terminal.type("list dropped.pag");
    ASSERT_TRUE(terminal.waitFor("dropped.pag"));
    ASSERT_TRUE(waitUntilSleepingIn(terminal.pid(), POLL_CALL));
    terminal.type("\x03");
    EXPECT_TRUE(terminal.waitFor("VESKAN> ", 2));
    terminal.type("l kept.pag\r");
    EXPECT_TRUE(terminal.waitFor(" LIST: File kept.pag not Found"));
    terminal.type("x\r");
    EXPECT_EQ(terminal.waitForEnd(), 0);
    EXPECT_EQ(terminal.screen().find("dropped.pag not Found"), std::string::npos);
  }
}

// Ctrl-C at the new-name dialogue ends the command; no file is created. The dropped answer
// stays on its row, and the report starts on the next.
TEST_F(TerminalTest, CtrlCAtTheNewNameDialogueEndsTheCommand) {
  write("p.pag", "--::::::::::\r\n--a.txt\r\n--::::::::::\r\nx\r\n");
  for (const std::string term : {"xterm", "dumb"}) {
    SCOPED_TRACE("TERM=" + term);
    PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}, term));
    ASSERT_TRUE(askedForANewName(terminal));
    terminal.type("half");
    ASSERT_TRUE(terminal.waitFor("half"));
    ASSERT_TRUE(waitUntilSleepingIn(terminal.pid(), POLL_CALL));
    terminal.type("\x03");
    EXPECT_TRUE(terminal.waitFor(" INCLUDE: Unexpected Error"));
    EXPECT_TRUE(terminal.waitFor("VESKAN> ", 2));
    terminal.type("x\r");
    EXPECT_EQ(terminal.waitForEnd(), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    EXPECT_NE(terminal.screen().find("\r\n INCLUDE: Unexpected Error\r\n"), std::string::npos)
        << terminal.screen();
  }
}

// Ctrl-D at the new-name dialogue ends that question alone: the command fails, and the
// shell goes on reading the terminal, with the line editor and without.
TEST_F(TerminalTest, CtrlDAtTheNewNameDialogueEndsTheCommandOnly) {
  write("p.pag", "--::::::::::\r\n--a.txt\r\n--::::::::::\r\nx\r\n");
  for (const std::string term : {"xterm", "dumb"}) {
    SCOPED_TRACE("TERM=" + term);
    PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}, term));
    ASSERT_TRUE(askedForANewName(terminal));
    // The editor shows the key; the terminal's own line editing shows nothing.
    const bool edited = LINE_EDITING && term != "dumb";
    if (edited) {
      terminal.typeToEditor("\x04");
    } else {
      terminal.type("\x04");
    }
    EXPECT_TRUE(terminal.waitFor(" INCLUDE: Unexpected Error"));
    ASSERT_TRUE(terminal.waitFor("VESKAN> ", 2));
    terminal.type("l p.pag\r");
    EXPECT_TRUE(terminal.waitFor(" a.txt -- 1 Lines"));
    terminal.type("x\r");
    EXPECT_EQ(terminal.waitForEnd(), 0);
    const std::string shown = std::string(" Enter New File Name: ") + (edited ? "^D" : "") +
                              " INCLUDE: Unexpected Error\r\nVESKAN> ";
    EXPECT_NE(terminal.screen().find(shown), std::string::npos) << terminal.screen();
    EXPECT_FALSE(exists("x.inc"));
  }
}

// Lines typed ahead while veskan runs are read by the program that follows it. A one-shot
// command never touches the terminal's modes (noflsh, which a line editor would clear,
// stays set), and its input given through a pipe stays there just the same; the shell puts
// the modes back at its end without discarding what was typed after exit.
TEST_F(TerminalTest, LinesTypedAheadReachTheProgramThatFollows) {
  const ShellScript one_shot(
      R"(stty noflsh 2>/dev/null; echo ready; "$0" check fifo; read -r line; echo "after <$line>")");
  for (const bool piped : {false, true}) {
    SCOPED_TRACE(piped ? "one-shot, through a pipe" : "one-shot, at a terminal");
    const int fifo = openFifo("fifo");
    const int commands = piped ? openFifo("commands") : -1;
    PseudoTerminal terminal(folder_, one_shot, environment({"LC_ALL=C"}),
                            piped ? (folder_ / "commands").string() : "");
    ASSERT_TRUE(terminal.waitFor("ready"));
    const termios before = terminal.modes();
    feed(fifo, "abc\n");  // veskan runs, and waits for more
    if (piped) {
      ASSERT_EQ(::write(commands, "echo hi\n", 8), 8);
    } else {
      terminal.type("echo hi\r");
      ASSERT_TRUE(terminal.waitFor("echo hi"));  // the terminal's echo: it has the line
    }
    EXPECT_TRUE(sameModes(terminal.modes(), before));
    ::close(fifo);
    EXPECT_TRUE(terminal.waitFor(" Veskan Checksum (Hash) of fifo is 38"));
    EXPECT_TRUE(terminal.waitFor("after <echo hi>"));
    EXPECT_EQ(terminal.waitForEnd(), 0);
    EXPECT_TRUE(sameModes(terminal.modes(), before));
    if (commands >= 0) ::close(commands);
    fs::remove(folder_ / "fifo");
    fs::remove(folder_ / "commands");
  }
#if defined(VESKAN_LINE_EDITING)
  // The shell's line editor gives the terminal back with the lines pasted ahead kept.
  SCOPED_TRACE("the shell");
  PseudoTerminal terminal(folder_,
                          ShellScript(R"(stty noflsh; "$0"; read -r line; echo "after <$line>")"),
                          environment({"LC_ALL=C"}));
  ASSERT_TRUE(terminal.waitFor("VESKAN> "));
  // Pasted at once; the line after exit ends in a line feed, which the line discipline
  // takes as the end of a line whatever mode it was typed in.
  terminal.typeToEditor("l q.pag\rx\recho hi\n");
  EXPECT_TRUE(terminal.waitFor(" LIST: File q.pag not Found"));
  EXPECT_TRUE(terminal.waitFor("after <echo hi>"));
  EXPECT_EQ(terminal.waitForEnd(), 0);
  EXPECT_TRUE(terminal.terminalEditsLines());
  EXPECT_NE(terminal.modes().c_lflag & NOFLSH, 0U);
#endif
}

// Ctrl-C during a command ends it as a failure: the paged file is closed with every line
// copied so far, and the prompt comes back. " Adding fifo" shows before the copy waits.
TEST_F(TerminalTest, CtrlCEndsTheCommandAndTheShellGoesOn) {
  for (const std::string term : {"xterm", "dumb"}) {
    SCOPED_TRACE("TERM=" + term);
    const int fifo = openFifo("fifo");
    PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}, term));
    ASSERT_TRUE(terminal.waitFor("VESKAN> "));
    terminal.type("p fifo o.pag\r");
    ASSERT_TRUE(terminal.waitFor(" Adding fifo"));
    feed(fifo, "one\ntwo\n");
    terminal.type("\x03");
    // The terminal itself echoes ^C while the command runs.
    EXPECT_TRUE(terminal.waitFor(" PAGE: Unexpected Error"));
    EXPECT_TRUE(terminal.waitFor("VESKAN> ", 2));
    EXPECT_EQ(read("o.pag"), HEADER + "one\r\ntwo\r\n");
    terminal.type("l o.pag\r");
    EXPECT_TRUE(terminal.waitFor(" fifo -- 2 Lines"));
    terminal.type("x\r");
    EXPECT_EQ(terminal.waitForEnd(), 0);
    ::close(fifo);
    fs::remove(folder_ / "fifo");
    fs::remove(folder_ / "o.pag");
  }
}

// The same for unpage, reading the paged file from a pipe: " Extracting c.txt" shows before
// the copy waits, and c.txt keeps the line it was given.
TEST_F(TerminalTest, CtrlCEndsUnpageWithTheComponentClosed) {
  const int fifo = openFifo("fifo");
  write("other.txt", "mine\n");
  PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}));
  ASSERT_TRUE(terminal.waitFor("VESKAN> "));
  terminal.type("u fifo\r");
  feed(fifo, "--::::::::::\n--c.txt\n--::::::::::\none\n");
  ASSERT_TRUE(terminal.waitFor(" Extracting c.txt"));
  terminal.type("\x03");
  EXPECT_TRUE(terminal.waitFor(" UNPAGE: Unexpected Error"));
  EXPECT_TRUE(terminal.waitFor("VESKAN> ", 2));
  terminal.type("x\r");
  EXPECT_EQ(terminal.waitForEnd(), 0);
  EXPECT_EQ(read("c.txt"), "one\r\n");
  EXPECT_EQ(read("other.txt"), "mine\n");
  ::close(fifo);
}

// Ctrl-C while a command waits for a named pipe in the middle of its work, for each command
// that reads one: the command ends with its report, and when the prompt is back the shell
// runs its main thread alone and holds the descriptors it held at the first prompt.
TEST_F(TerminalTest, CtrlCLeavesNoThreadAndNoFileOpen) {
  struct Stop {
    std::string command;
    std::string fed;    // lines the pipe gives before Ctrl-C
    std::string shown;  // what the command shows before it waits for more
    std::string report;
  };
  const std::string paged = "--::::::::::\n--c.txt\n--::::::::::\none\n";
  const std::vector<Stop> stops = {
      {"p fifo o.pag", "one\ntwo\n", " Adding fifo", " PAGE: Unexpected Error"},
      {"u fifo", paged, " Extracting c.txt", " UNPAGE: Unexpected Error"},
      {"l fifo", paged, "", " LIST: Unexpected Error"},
      {"i fifo o.inc", paged, "", " INCLUDE: Unexpected Error"},
      {"c fifo", "one\ntwo\n", "", " CHECK: Unexpected Error"},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.command);
    const int fifo = openFifo("fifo");
    PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}));
    ASSERT_TRUE(terminal.waitFor("VESKAN> "));
    // The line editor keeps handles of the terminal of its own from the start.
    const std::set<int> at_start = descriptorsOf(terminal.pid());
    terminal.type(stop.command + "\r");
    feed(fifo, stop.fed);
    if (!stop.shown.empty()) {
      ASSERT_TRUE(terminal.waitFor(stop.shown));
    }
    terminal.type("\x03");
    EXPECT_TRUE(terminal.waitFor(stop.report));
    ASSERT_TRUE(terminal.waitFor("VESKAN> ", 2));
    int sanitizer_thread = 0;
    expectOnlyTheMainThread(terminal.pid(), sanitizer_thread);
    EXPECT_EQ(descriptorsOf(terminal.pid()), at_start);
    terminal.type("x\r");
    EXPECT_EQ(terminal.waitForEnd(), 0);
    ::close(fifo);
    for (const char* name : {"fifo", "o.pag", "o.inc", "c.txt"}) fs::remove(folder_ / name);
  }
}

// A one-shot command stopped by a signal closes its files and then ends through that
// signal; in the shell, SIGTERM and SIGHUP end the program the same way.
TEST_F(TerminalTest, SignalsEndTheProgramAfterClosingTheFiles) {
  struct Stop {
    std::string name;
    std::vector<std::string> args;
    int signal;
    std::string key;  // the key that sends it, typed rather than sent; empty: sent
  };
  const std::vector<Stop> stops = {
      {"one-shot Ctrl-C", {"page", "fifo", "o.pag"}, SIGINT, "\x03"},
      {"one-shot Ctrl-\\", {"page", "fifo", "o.pag"}, SIGQUIT, "\x1c"},
      {"one-shot SIGTERM", {"page", "fifo", "o.pag"}, SIGTERM, ""},
      {"one-shot SIGHUP", {"page", "fifo", "o.pag"}, SIGHUP, ""},
      {"shell Ctrl-\\", {}, SIGQUIT, "\x1c"},
      {"shell SIGTERM", {}, SIGTERM, ""},
      {"shell SIGHUP", {}, SIGHUP, ""},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.name);
    const int fifo = openFifo("fifo");
    PseudoTerminal terminal(folder_, stop.args, environment({"LC_ALL=C"}));
    if (stop.args.empty()) {
      ASSERT_TRUE(terminal.waitFor("VESKAN> "));
      terminal.type("p fifo o.pag\r");
    }
    ASSERT_TRUE(terminal.waitFor(" Adding fifo"));
    feed(fifo, "one\ntwo\n");
    if (!stop.key.empty()) {
      terminal.type(stop.key);
    } else {
      terminal.signal(stop.signal);
    }
    terminal.waitForEnd();
    EXPECT_TRUE(terminal.endedBy(stop.signal)) << terminal.screen();
    EXPECT_EQ(read("o.pag"), HEADER + "one\r\ntwo\r\n");
    ::close(fifo);
    fs::remove(folder_ / "fifo");
    fs::remove(folder_ / "o.pag");
  }
}

// Closing the terminal ends the program through SIGHUP wherever it waits for a line, with
// the line editor and without: the end of input that the hang-up brings is no exit. So it
// does in the job of a shell that keeps the signal to itself, where only the end tells.
TEST_F(TerminalTest, AHangUpEndsTheProgramThroughSighup) {
  write("p.pag", "--::::::::::\r\n--a.txt\r\n--::::::::::\r\nx\r\n");
  struct Wait {
    std::string name;
    std::vector<std::string> args;
    std::string typed;  // at the prompt
    std::string shown;  // just before the wait
  };
  const std::vector<Wait> waits = {
      {"the prompt", {}, "", "VESKAN> "},
      {"the shell's new-name dialogue",
       {},
       "include p.pag nodir/x.inc\r",
       " Enter New File Name: "},
      {"the one-shot new-name dialogue",
       {"include", "p.pag", "nodir/x.inc"},
       "",
       " Enter New File Name: "},
  };
  for (const std::string term : {"xterm", "dumb"}) {
    for (const Wait& wait : waits) {
      for (const bool in_a_job : {false, true}) {
        SCOPED_TRACE(wait.name + ", TERM=" + term + (in_a_job ? ", in a job" : ""));
        std::string command = "\"$0\"";
        for (const std::string& arg : wait.args) command += " " + arg;
        // Run by exec, veskan leads the terminal's session, and the system sends it SIGHUP;
        // in a job, the shell leads and hears of it alone.
        PseudoTerminal terminal(
            folder_,
            ShellScript(in_a_job ? "trap true HUP; " + command + "; echo $? > status"
                                 : "exec " + command),
            environment({"LC_ALL=C"}, term));
        if (!wait.typed.empty()) {
          ASSERT_TRUE(terminal.waitFor("VESKAN> "));
          terminal.type(wait.typed);
        }
        ASSERT_TRUE(terminal.waitFor(wait.shown));
        if (in_a_job) {
          if (LINE_EDITING && term != "dumb") terminal.typeToEditor("");
        } else {
          ASSERT_TRUE(waitUntilSleepingIn(terminal.pid(), POLL_CALL));
        }
        terminal.hangUp();
        const int status = terminal.waitForEnd();
        if (in_a_job) {
          EXPECT_EQ(read("status"), "129\n");
          fs::remove(folder_ / "status");
        } else {
          EXPECT_EQ(status, 128 + SIGHUP);
          EXPECT_TRUE(terminal.endedBy(SIGHUP));
        }
        EXPECT_FALSE(exists("x.inc"));
      }
    }
  }
}

// A shell that reads its commands from a pipe ends at Ctrl-C: nobody is there to type the
// next line, so the lines still waiting in the pipe are not run.
TEST_F(TerminalTest, CtrlCEndsAShellReadFromAPipe) {
  const int commands = openFifo("commands");
  const int fifo = openFifo("fifo");
  PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}), (folder_ / "commands").string());
  const std::string lines = "p fifo o.pag\nl o.pag\n";
  ASSERT_EQ(::write(commands, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ASSERT_TRUE(terminal.waitFor(" Adding fifo"));
  feed(fifo, "one\ntwo\n");
  terminal.signal(SIGINT);
  terminal.waitForEnd();
  EXPECT_TRUE(terminal.endedBy(SIGINT));
  EXPECT_EQ(read("o.pag"), HEADER + "one\r\ntwo\r\n");
  EXPECT_EQ(terminal.screen().find(" fifo -- 2 Lines"), std::string::npos);
  ::close(fifo);
  ::close(commands);
}

// The screen as a pipe would have shown it: the terminal's echo of the stop keys dropped,
// and its line ends back to line feeds.
std::string asThroughAPipe(std::string screen) {
  for (const std::string echo : {"^C", "^\\"}) {
    for (std::size_t at; (at = screen.find(echo)) != std::string::npos;) screen.erase(at, 2);
  }
  for (std::size_t at; (at = screen.find("\r\n")) != std::string::npos;) screen.erase(at, 1);
  return screen;
}

// Every wait of a command ends at a stop typed or sent at the terminal, one-shot and in the
// shell, with the bytes that a pipe shows (but for the row that a stopped read of the
// console ends); Ctrl-C in the shell brings the prompt back, any other stop ends the
// program through its signal. Plain reading (TERM=dumb), so that the
// terminal itself turns the keys into signals at the new-name dialogue too.
TEST_F(TerminalTest, EveryWaitEndsAtAStop) {
  for (const StopWait& wait : stopWaits()) {
    for (const StopSignal& stop : stopSignals()) {
      for (const bool shell : {false, true}) {
        SCOPED_TRACE(wait.name + ", " + stop.name + (shell ? ", shell" : ", one-shot"));
        const StopFolder stop_folder(folder_, wait);
        PseudoTerminal terminal(folder_, shell ? std::vector<std::string>{} : wait.words,
                                environment({"LC_ALL=C"}, "dumb"));
        std::string line;
        for (const std::string& word : wait.words) line += (line.empty() ? "" : " ") + word;
        if (shell) {
          ASSERT_TRUE(terminal.waitFor("VESKAN> "));
          terminal.type(line + "\r");
        }
        if (wait.until == Until::SHOWN) {
          ASSERT_TRUE(terminal.waitFor(wait.until_text));
        }
        ASSERT_TRUE(stop_folder.waitUntilReady(terminal.pid()));
        if (stop.key.empty()) {
          terminal.signal(stop.signal);
        } else {
          terminal.takeShown();  // a stop key drops what the screen has not taken yet
          terminal.type(stop.key);
        }
        const std::string start = "VESKAN, Tavix Version 1.1\nType 'h' for Help\nVESKAN> ";
        std::string expected = shell ? start + line + "\n" + wait.output : wait.output;
        // At a terminal, a read of the console that a stop ends finishes its row.
        if (wait.until == Until::SHOWN) {
          const std::size_t shown = expected.rfind(wait.until_text);
          ASSERT_NE(shown, std::string::npos);
          expected.insert(shown + wait.until_text.size(), "\n");
        }
        if (shell && stop.signal == SIGINT) {
          expected += "VESKAN> ";
          ASSERT_TRUE(terminal.waitFor("VESKAN> ", 2));
          EXPECT_EQ(asThroughAPipe(terminal.screen()), expected);
          terminal.type("x\r");
          EXPECT_EQ(terminal.waitForEnd(), 0);
        } else {
          ASSERT_NE(terminal.waitForEnd(), -1);  // not ended: the next cases would hang too
          EXPECT_TRUE(terminal.endedBy(stop.signal)) << terminal.screen();
          EXPECT_EQ(asThroughAPipe(terminal.screen()), expected);
        }
        stop_folder.expectFilesLeft();
      }
    }
  }
}

// SIGTERM while the shell waits at the prompt ends it at once, and so does Ctrl-\ typed to
// the line editor; either way the terminal edits lines again afterwards.

TEST_F(TerminalTest, SignalsEndTheWaitAtThePrompt) {
  for (const std::string term : {"xterm", "dumb"}) {
    for (const int signal : {SIGTERM, SIGQUIT}) {
      SCOPED_TRACE("TERM=" + term + ", signal " + std::to_string(signal));
      PseudoTerminal terminal(folder_, {}, environment({"LC_ALL=C"}, term));
      ASSERT_TRUE(terminal.waitFor("VESKAN> "));
      if (signal == SIGQUIT && (term == "dumb" || !LINE_EDITING)) {
        terminal.type("\x1c");  // no editor there: the line discipline sends it
      } else if (signal == SIGQUIT) {
        terminal.typeToEditor("\x1c");
      } else {
        terminal.signal(signal);
      }
      terminal.waitForEnd();
      EXPECT_TRUE(terminal.endedBy(signal));
      EXPECT_TRUE(terminal.terminalEditsLines());
    }
  }
}

}  // namespace
}  // namespace veskan::testing
