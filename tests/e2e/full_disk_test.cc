// A disk that fills at every position: the process may write files of at most L bytes
// (RLIMIT_FSIZE, SIGXFSZ ignored, so a write past L fails), for L before, inside and right
// at the edges of every header, body and line that page, unpage and include write. The
// console is a pipe. Each expectation follows one rule, written out below for each command:
// the file holds its first L bytes, and the console shows every text up to the last point
// of hand-over that fitted, then the failure report at exactly that point. Each case runs
// twice: once with no file in the way, once over files longer than anything written (OLD),
// which end the same.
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

struct Component {
  std::string name;
  std::string text;  ///< the component file's bytes, line feeds
  int lines;

  /// The component's text lines as page writes them and unpage gives them back.
  std::string body() const { return withCarriageReturns(text); }
  std::string header() const { return component(name, {}); }
};

// More than one buffer of lines of every length, so that a limit falls inside the body of a
// component that takes several writes.
Component bigComponent() {
  std::string text;
  int lines = 0;
  while (text.size() < 140000) {
    text += "line " + std::to_string(lines) + ' ' +
            std::string(static_cast<std::size_t>(lines % 150), 'q') + '\n';
    ++lines;
  }
  return {"big.txt", text, lines};
}

const Component A{"a.txt", "x\ny\n", 2};
const Component EMPTY{"b.txt", "", 0};
const Component C{"c.txt", "zz\n", 1};
const Component BIG = bigComponent();

// What an earlier run left in a file that this run writes: longer than any file written.
const std::string OLD(300000, '#');

// The limits to try for parts of the given sizes written one after the other: each edge
// between parts, a byte before it and a byte after it, and the middle of each part; and
// around 128 KiB, where a writer that gathers its bytes might hand them over.
std::vector<rlim_t> limitsAround(const std::vector<std::size_t>& sizes) {
  std::set<rlim_t> limits{0, (1 << 17) - 1, 1 << 17, (1 << 17) + 1};
  rlim_t end = 0;
  for (const std::size_t size : sizes) {
    limits.insert(end + size / 2);
    end += size;
    limits.insert(end);
    if (end > 0) limits.insert(end - 1);
    limits.insert(end + 1);
  }
  return {limits.begin(), limits.end()};
}

class FullDiskTest : public ::testing::Test {
 public:
  // A fresh folder with the files, and the old files holding OLD; runs veskan there with the
  // limit to its end.
  fs::path runIn(const Files& files, const std::vector<std::string>& args, rlim_t limit,
                 std::string& output, int& status, const std::vector<std::string>& old = {}) {
    fs::path folder = root_ / std::to_string(++runs_);
    fs::create_directories(folder);
    for (const auto& [name, bytes] : files) writeFile(folder / name, bytes);
    for (const std::string& name : old) writeFile(folder / name, OLD);
    LiveVeskan veskan(folder, args, limit);
    status = veskan.wait();
    output = veskan.output();
    return folder;
  }

  test::TempFolder temp_{"veskan-full"};
  fs::path root_ = temp_.path();
  int runs_ = 0;
};

// One argument word of page: a component named directly, or an include file of names.
struct Argument {
  std::string include_file;  ///< empty: the one component is named directly
  std::vector<Component> components;
};

// page's rule. A component's " Adding " line shows once its header is in the paged file and
// its count once its text is; the write that does not fit ends the component there. At a
// component named directly, " PAGE: Unexpected Error" ends the command; in an include
// file, " Unexpected Error During Processing of Component File " and the name ends that
// include argument, and the next argument goes on (and fails at its first header, the
// disk being full). The paged file holds the first L bytes of what a run without a
// limit writes.
std::string pageConsole(const std::vector<Argument>& arguments, rlim_t limit, int& status) {
  std::string console;
  std::size_t written = 0;
  status = 0;
  for (const Argument& argument : arguments) {
    for (const Component& c : argument.components) {
      if (status == 0 && written + c.header().size() <= limit) {
        written += c.header().size();
        console += " Adding " + c.name;
        if (written + c.body().size() <= limit) {
          written += c.body().size();
          console += " -- " + std::to_string(c.lines) + " Lines\n";
          continue;
        }
      }
      status = 1;
      if (argument.include_file.empty()) return console + " PAGE: Unexpected Error\n";
      console += " Unexpected Error During Processing of Component File " + c.name + "\n";
      break;
    }
  }
  return console;
}

void checkPage(FullDiskTest& test_case, const std::vector<Argument>& arguments) {
  Files files;
  std::vector<std::string> args{"page"};
  std::string paged;
  std::vector<std::size_t> parts;
  for (const Argument& argument : arguments) {
    std::string names;
    for (const Component& c : argument.components) {
      files.push_back({c.name, c.text});
      names += c.name + "\n";
      paged += c.header() + c.body();
      parts.push_back(c.header().size());
      parts.push_back(c.body().size());
    }
    if (argument.include_file.empty()) {
      args.push_back(argument.components.at(0).name);
    } else {
      files.push_back({argument.include_file, "-- names\n" + names});
      args.push_back("@" + argument.include_file);
    }
  }
  args.push_back("o.pag");
  for (const rlim_t limit : limitsAround(parts)) {
    for (const bool over_old : {false, true}) {
      SCOPED_TRACE("the disk is full after " + std::to_string(limit) + " bytes" +
                   (over_old ? ", over an old paged file" : ""));
      std::string output;
      int status = 0;
      const fs::path folder = test_case.runIn(
          files, args, limit, output, status,
          over_old ? std::vector<std::string>{"o.pag"} : std::vector<std::string>{});
      int expected_status = 0;
      EXPECT_EQ(output, pageConsole(arguments, limit, expected_status));
      EXPECT_EQ(status, expected_status);
      EXPECT_EQ(readFile(folder / "o.pag"), paged.substr(0, limit));
    }
  }
}

TEST_F(FullDiskTest, PageOfComponentsNamedDirectly) {
  checkPage(*this, {{"", {A}}, {"", {EMPTY}}, {"", {BIG}}, {"", {C}}});
}

TEST_F(FullDiskTest, PageThroughIncludeFiles) {
  checkPage(*this, {{"l.inc", {A, EMPTY}}, {"m.inc", {BIG, C}}, {"", {A}}});
}

// unpage's rule. Every component file may hold L bytes: the first component with more text
// than that shows " Extracting " and its name, then " UNPAGE: Unexpected Error" on the same
// line, and its file keeps the first L bytes; the ones before it are whole, with their
// counts, and none after it is created.
TEST_F(FullDiskTest, Unpage) {
  const Component D{"d.txt", "1234567\n", 1};
  const std::vector<Component> components = {EMPTY, C, A, D, BIG};  // growing, so each can fail
  std::string paged;
  std::vector<std::size_t> sizes;
  for (const Component& c : components) {
    paged += c.header() + c.body();
    sizes.push_back(c.body().size());
  }
  std::set<rlim_t> limits{0, (1 << 17) - 1, 1 << 17, (1 << 17) + 1};
  for (const std::size_t size : sizes) {
    limits.insert({size / 2, size, size + 1});
    if (size > 0) limits.insert(size - 1);
  }
  std::vector<std::string> names(components.size());
  std::transform(components.begin(), components.end(), names.begin(),
                 [](const Component& c) { return c.name; });
  for (const rlim_t limit : limits) {
    for (const bool over_old : {false, true}) {
      SCOPED_TRACE("each file may hold " + std::to_string(limit) + " bytes" +
                   (over_old ? ", over old component files" : ""));
      std::string output;
      int status = 0;
      const fs::path folder = runIn({{"p.pag", paged}}, {"unpage", "p.pag"}, limit, output, status,
                                    over_old ? names : std::vector<std::string>{});
      std::string console;
      int expected_status = 0;
      for (const Component& c : components) {
        SCOPED_TRACE(c.name);
        if (expected_status != 0) {
          if (over_old) {
            EXPECT_EQ(readFile(folder / c.name), OLD);
          } else {
            EXPECT_FALSE(fs::exists(folder / c.name));
          }
          continue;
        }
        console += " Extracting " + c.name;
        if (c.body().size() <= limit) {
          console += " -- " + std::to_string(c.lines) + " Lines\n";
          EXPECT_EQ(readFile(folder / c.name), c.body());
        } else {
          console += " UNPAGE: Unexpected Error\n";
          expected_status = 1;
          EXPECT_EQ(readFile(folder / c.name), c.body().substr(0, limit));
        }
      }
      EXPECT_EQ(output, console);
      EXPECT_EQ(status, expected_status);
    }
  }
}

// include's rule. The include file's first line is written before any component is read;
// a component's name shows before its line is written, and its count once the line is in
// the file. The write that does not fit ends the command with " INCLUDE: Unexpected Error"
// right there, and the include file holds its first L bytes.
TEST_F(FullDiskTest, Include) {
  const std::vector<Component> components = {A, EMPTY, BIG, C};
  std::string paged;
  const std::string first = "-- Include file for p.pag\r\n";
  std::string include = first;
  std::vector<std::size_t> sizes{first.size()};
  for (const Component& c : components) {
    paged += c.header() + c.body();
    include += c.name + "\r\n";
    sizes.push_back(c.name.size() + 2);
  }
  for (const rlim_t limit : limitsAround(sizes)) {
    for (const bool over_old : {false, true}) {
      SCOPED_TRACE("the disk is full after " + std::to_string(limit) + " bytes" +
                   (over_old ? ", over an old include file" : ""));
      std::string output;
      int status = 0;
      const fs::path folder =
          runIn({{"p.pag", paged}}, {"include", "p.pag", "o.inc"}, limit, output, status,
                over_old ? std::vector<std::string>{"o.inc"} : std::vector<std::string>{});
      std::string console;
      std::size_t written = first.size();
      bool failed = written > limit;
      for (const Component& c : components) {
        if (failed) break;
        console += " " + c.name;
        written += c.name.size() + 2;
        failed = written > limit;
        if (!failed) console += " -- " + std::to_string(c.lines) + " Lines\n";
      }
      if (failed) console += " INCLUDE: Unexpected Error\n";
      EXPECT_EQ(output, console);
      EXPECT_EQ(status, failed ? 1 : 0);
      EXPECT_EQ(readFile(folder / "o.inc"), include.substr(0, limit));
    }
  }
}

}  // namespace
}  // namespace veskan::testing
