// Faults and hostile inputs end to end: full disks, folders where files are expected, files
// that name themselves or each other, and names from a paged file that should not be
// trusted. Each case also checks that no file but the ones the command set out to write
// changed.
#include <gtest/gtest.h>

#include <string>

#include "case_table.h"
#include "paged_format.h"

namespace veskan::testing {
namespace {

// One file with text and one without, so that both a body and a bare header occur.
const Files AB = {{"a.txt", "x\ny\n"}, {"b.txt", ""}};
// What page writes for AB, in the same order; some cases read it and one expects it.
const std::string AB_PAGED = component("a.txt", {"x", "y"}) + component("b.txt", {});
// The length is given because a plain literal would end at the NUL and leave just "a".
const std::string NUL_NAME("a\0b", 3);

// /dev/full opens normally and refuses each write with ENOSPC, so the point where a report appears
// shows when bytes were first handed over. No " Adding" precedes the failure of page, since the
// header itself did not fit, while " Extracting a.txt" is already on the line when unpage fails.
TEST(FaultsTest, DiskFull) {
  // In the second case b.txt does not exist, yet no report names it: the failure at a.txt ends
  // that include argument, and the same argument given again fails the same way. The last case
  // ends with status 0, as a component without lines has nothing to write.
  runCases({
      {.name = "paging onto a full disk",
       .scenario = {.files = AB, .args = {"page", "a.txt", "b.txt", "/dev/full"}},
       .output = " PAGE: Unexpected Error\n",
       .status = 1},
      {.name = "paging onto a full disk through include arguments",
       .scenario = {.files = {{"a.txt", "x\n"}, {"l.inc", "a.txt\nb.txt\n"}},
                    .args = {"page", "@l.inc", "@l.inc", "/dev/full"}},
       .output = " Unexpected Error During Processing of Component File a.txt\n"
                 " Unexpected Error During Processing of Component File a.txt\n",
       .status = 1},
      {.name = "writing an include file onto a full disk",
       .scenario = {.files = {{"p", AB_PAGED}}, .args = {"include", "p", "/dev/full"}},
       .output = " INCLUDE: Unexpected Error\n",
       .status = 1},
      // A link out of the folder is refused; the full disk is then the typed answer.
      {.name = "unpacking a component onto a full disk named in the dialogue",
       .scenario = {.files = {{"p", AB_PAGED}},
                    .links = {{"a.txt", "/dev/full"}},
                    .args = {"unpage", "p"},
                    .input = "/dev/full\n"},
       .output = " Cannot create a.txt\n Enter New File Name:  Extracting a.txt UNPAGE: Unexpected "
                 "Error\n",
       .status = 1},
      {.name = "an empty component onto a full disk needs no write",
       .scenario = {.files = {{"p", component("b.txt", {}) + component("c.txt", {"z"})}},
                    .links = {{"b.txt", "/dev/full"}},
                    .args = {"unpage", "p"},
                    .input = "/dev/full\n"},
       .output = " Cannot create b.txt\n Enter New File Name:  Extracting b.txt -- 0 Lines\n"
                 " Extracting c.txt -- 1 Lines\n",
       .expected_files = {{"c.txt", "z\r\n"}}},
  });
}

// The cases with links and with "sub/../p" reach the paged file under a second name, so comparing
// names would not notice. The paged file is not among the expected or changeable files for unpage
// and include, so it must keep its old bytes.
TEST(FaultsTest, FilesThatAreNotWhatTheyShouldBe) {
  // An include file that cannot be read ends the whole command: a.txt is never added and o,
  // already created, stays empty. A bad component inside an include file ends only that argument.
  // There a.txt comes from l.inc and b.txt from the direct argument; had l.inc gone on past d,
  // b.txt would be added twice. In the last case the link dangles until page creates o.
  runCases({
      {.name = "a paged file that is a folder, for unpage",
       .scenario = {.folders = {"p.pag"}, .args = {"unpage", "p.pag"}},
       .output = " UNPAGE: Unexpected Error\n",
       .status = 1},
      {.name = "a paged file that is a folder, for include",
       .scenario = {.folders = {"p.pag"}, .args = {"include", "p.pag", "o.inc"}},
       .output = " INCLUDE: Unexpected Error\n",
       .status = 1},
      {.name = "an include file that is a folder",
       .scenario = {.files = AB, .folders = {"d.inc"}, .args = {"page", "@d.inc", "a.txt", "o"}},
       .output = "Unexpected error with Include File @d.inc\n PAGE: Cannot open include file\n",
       .status = 1,
       .expected_files = {{"o", ""}}},
      {.name = "a component named in an include file that is a folder",
       .scenario = {.files = {{"a.txt", "x\ny\n"}, {"b.txt", ""}, {"l.inc", "a.txt\nd\nb.txt\n"}},
                    .folders = {"d"},
                    .args = {"page", "@l.inc", "b.txt", "o"}},
       .output = " Adding a.txt -- 2 Lines\n"
                 " Unexpected Error During Processing of Component File d\n"
                 " Adding b.txt -- 0 Lines\n",
       .status = 1,
       .expected_files = {{"o", AB_PAGED}}},
      {.name = "unpage onto the paged file through a link",
       .scenario = {.files = {{"p", component("a.txt", {"x"}) + component("link", {"y"})}},
                    .links = {{"link", "p"}},
                    .args = {"unpage", "p"}},
       .output = " Extracting a.txt -- 1 Lines\n UNPAGE: Cannot create link\n",
       .status = 1,
       .expected_files = {{"a.txt", "x\r\n"}}},
      {.name = "include onto the paged file through another spelling",
       .scenario = {.files = {{"p", AB_PAGED}},
                    .folders = {"sub"},
                    .args = {"include", "p", "sub/../p"}},
       .output = " INCLUDE: Cannot create sub/../p\n",
       .status = 1},
      {.name = "page reading the paged file through a link",
       .scenario = {.files = AB, .links = {{"link", "o"}}, .args = {"page", "a.txt", "link", "o"}},
       .output = " Adding a.txt -- 2 Lines\n PAGE: Unexpected Error\n",
       .status = 1,
       .expected_files = {{"o", component("a.txt", {"x", "y"})}}},
  });
}

// Include files i0 to i{depth - 1}, each naming component c{k} and then the next file.
Files includeChain(int depth) {
  Files files;
  for (int k = 0; k < depth; ++k) {
    files.push_back({"c" + std::to_string(k), "line\n"});
    // The last file names no further one. For depth 2, i0 holds "c0" and "@i1", and i1 holds just
    // "c1".
    const std::string next = k + 1 < depth ? "@i" + std::to_string(k + 1) + "\n" : "";
    files.push_back({"i" + std::to_string(k), "c" + std::to_string(k) + "\n" + next});
  }
  return files;
}

// Forty nested include files are the most that page follows. The file past that is skipped without
// a report and without a change of status, and the arguments after it are still handled.
TEST(FaultsTest, IncludeTreesFortyDeep) {
  std::string added;
  // Serves both cases: with 41 files the lines still stop at c39, and the missing c40 shows that
  // i40 was not read.
  for (int k = 0; k < 40; ++k) added += " Adding c" + std::to_string(k) + " -- 1 Lines\n";
  // The second case names c0 again directly, so its extra line proves that the command went on
  // after the chain.
  runCases({
      {.name = "a chain of 40 include files is read to its end",
       .scenario = {.files = includeChain(40), .args = {"page", "@i0", "o"}},
       .output = added,
       .may_change = {"o"}},
      {.name = "a chain of 41 ends silently at the 41st",
       .scenario = {.files = includeChain(41), .args = {"page", "@i0", "c0", "o"}},
       .output = added + " Adding c0 -- 1 Lines\n",
       .may_change = {"o"}},
  });
}

// A name from a paged file is reported byte for byte, even when the file is created under another
// one: the component with the NUL goes to "safe", but its " Extracting" line keeps all three
// bytes.
TEST(FaultsTest, HostileNamesInAPagedFile) {
  // With the leading "--" these make name lines of 199 and 200 characters, just below and exactly
  // at the length where a line is split. Both are within the 255 bytes Linux file systems commonly
  // allow for a name.
  const std::string name197(197, 'n');
  const std::string name198(198, 'n');
  // In the last case the name line is split after 200 characters, and "tail" becomes a line of its
  // own. It stands where the closing banner belongs and is dropped, so only "kept" counts and the
  // result is 1 line.
  runCases({
      {.name = "a NUL byte in a name is an unusable name",
       .scenario = {.files = {{"p", component(NUL_NAME, {"x"})}},
                    .args = {"unpage", "p"},
                    .input = "safe\n"},
       .output = " Cannot create " + NUL_NAME + "\n Enter New File Name:  Extracting " + NUL_NAME +
                 " -- 1 Lines\n",
       .expected_files = {{"safe", "x\r\n"}}},
      {.name = "control characters are kept in names",
       .scenario = {.files = {{"p", component("t\tb\x01", {"x"})}}, .args = {"unpage", "p"}},
       .output = " Extracting t\tb\x01 -- 1 Lines\n",
       .expected_files = {{"t\tb\x01", "x\r\n"}}},
      {.name = "a name of 197 characters",
       .scenario = {.files = {{"p", component(name197, {"x"})}}, .args = {"unpage", "p"}},
       .output = " Extracting " + name197 + " -- 1 Lines\n",
       .expected_files = {{name197, "x\r\n"}}},
      {.name = "a name line of 200 characters continues as the dropped line",
       .scenario = {.files = {{"p", "::::::::::\n--" + name198 + "tail\nkept\n"}},
                    .args = {"list", "p"}},
       .output = " " + name198 + " -- 1 Lines\n"},
  });
}

// A name of 198 characters makes a name line of exactly 200, which the line rules follow
// with an empty piece: that piece is part of the name line, not the closing banner.
TEST(FaultsTest, NamesOfTheLongestLength) {
  const std::string name198(198, 'n');
  // The first text line is a file name on purpose. If the empty piece were taken for the closing
  // banner, the real banner could pass for the start of another component, with main.c in the
  // place of its name; the unpage case therefore keeps a main.c that must not change.
  const std::string paged = component(name198, {"main.c", "second line", "third"});
  // Ends right after the name line, with neither closing banner nor text.
  const std::string cut_short = "--::::::::::\r\n--" + name198 + "\r\n";
  // With an extra empty line, the first empty piece belongs to the name line, the empty line is
  // the closing banner, and "x" is the one line counted. The cut-off cases show what is done
  // before the end is noticed: the name is on the console, include has written it to o.inc, and
  // unpage has created the file, still empty.
  runCases({
      {.name = "page writes the name line whole",
       .scenario = {.files = {{name198, "main.c\nsecond line\nthird\n"}},
                    .args = {"page", name198, "p"}},
       .output = " Adding " + name198 + " -- 3 Lines\n",
       .expected_files = {{"p", paged}}},
      {.name = "list reads the component whole",
       .scenario = {.files = {{"p", paged}}, .args = {"list", "p"}},
       .output = " " + name198 + " -- 3 Lines\n"},
      {.name = "include names the component once",
       .scenario = {.files = {{"p", paged}}, .args = {"include", "p", "o.inc"}},
       .output = " " + name198 + " -- 3 Lines\n",
       .expected_files = {{"o.inc", crlf({"-- Include file for p", name198})}}},
      {.name = "unpage recreates the component and nothing else",
       .scenario = {.files = {{"p", paged}, {"main.c", "mine\n"}}, .args = {"unpage", "p"}},
       .output = " Extracting " + name198 + " -- 3 Lines\n",
       .expected_files = {{name198, crlf({"main.c", "second line", "third"})}}},
      {.name = "an empty line after the empty piece is the closing banner",
       .scenario = {.files = {{"p", "::::::::::\n--" + name198 + "\n\nx\n"}},
                    .args = {"list", "p"}},
       .output = " " + name198 + " -- 1 Lines\n"},
      {.name = "list of a file that ends after such a name line",
       .scenario = {.files = {{"p", cut_short}}, .args = {"list", "p"}},
       .output = " " + name198 + " LIST: Premature EOF on p\n",
       .status = 1},
      {.name = "include of a file that ends after such a name line",
       .scenario = {.files = {{"p", cut_short}}, .args = {"include", "p", "o.inc"}},
       .output = " " + name198 + " INCLUDE: Premature EOF on p\n",
       .status = 1,
       .expected_files = {{"o.inc", crlf({"-- Include file for p", name198})}}},
      {.name = "unpage of a file that ends after such a name line",
       .scenario = {.files = {{"p", cut_short}}, .args = {"unpage", "p"}},
       .output = " Extracting " + name198 + " UNPAGE: Premature EOF on p\n",
       .status = 1,
       .expected_files = {{name198, ""}}},
      {.name = "a name line without a line end at the end of the file",
       .scenario = {.files = {{"p", "--::::::::::\r\n--" + name198}}, .args = {"list", "p"}},
       .output = " " + name198 + " LIST: Premature EOF on p\n",
       .status = 1},
  });
}

}  // namespace
}  // namespace veskan::testing
