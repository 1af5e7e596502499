// The page command end to end: the paged file it writes, its progress lines, include
// arguments and every failure report.
#include <gtest/gtest.h>

#include <string>

#include "case_table.h"
#include "paged_format.h"

namespace veskan::testing {
namespace {

// b.txt is empty on purpose: paging it must still give a header, with no text lines after it.
const Files AB = {{"a.txt", "x\ny\n"}, {"b.txt", ""}};
// component() gives three header lines and one line per text, so this is 3 + 2 + 3 = 8 lines. The
// first case of WritesComponents spells the same eight lines out as a literal, which checks the
// layout independently of the builder that the other cases rely on.
const std::string AB_PAGED = component("a.txt", {"x", "y"}) + component("b.txt", {});
// The progress lines for both files in argument order. The count leaves out the three header
// lines, and the word stays "Lines" even for a count of 1.
const std::string ADDED_AB = " Adding a.txt -- 2 Lines\n Adding b.txt -- 0 Lines\n";

// Takes files by value, so that AB itself stays unchanged for the next case. Entries are only
// appended: a name that is in both lists would stand in the result twice.
Files with(Files files, const Files& more) {
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

// Include arguments are expanded where they stand: c.txt, @n.inc, a.txt pages c, b, c, a, because
// n.inc names b.txt and then deeper.inc, which names c.txt. The "z" in c.txt has no line feed and
// still counts as one line. The last argument is the paged file whatever it looks like, so "@out"
// is written under that very name.
TEST(PageTest, WritesComponents) {
  // In the line rules case a form feed straight after a line feed adds no line, while one after
  // "b" ends that line, and the byte 0x1a leaves no trace. The 200 L's fill a line, so the line
  // feed after them ends an empty one; the empty line at the very end of the text is not written.
  // That makes a, b, c, the L's, an empty line and "last": 6. In the next case "\f\fa\nb\f\f"
  // gives two empty lines, a and b: 4.
  runCases({
      {.name = "two files give the eight-line example",
       .scenario = {.files = AB, .args = {"page", "a.txt", "b.txt", "out.pag"}},
       .output = ADDED_AB,
       .expected_files = {{"out.pag",
                           "--::::::::::\r\n--a.txt\r\n--::::::::::\r\nx\r\ny\r\n"
                           "--::::::::::\r\n--b.txt\r\n--::::::::::\r\n"}}},
      {.name = "an include file names the same set",
       .scenario = {.files = with(AB, {{"set.inc", "-- comment\n\na.txt\nb.txt\n"}}),
                    .args = {"page", "@set.inc", "out.pag"}},
       .output = ADDED_AB,
       .expected_files = {{"out.pag", AB_PAGED}}},
      {.name = "direct, include and direct arguments keep their order",
       .scenario = {.files = with(AB, {{"c.txt", "z"},
                                       {"n.inc", "b.txt\n@deeper.inc\n"},
                                       {"deeper.inc", "c.txt\r\n"}}),
                    .args = {"p", "c.txt", "@n.inc", "a.txt", "out.pag"}},
       .output = " Adding c.txt -- 1 Lines\n Adding b.txt -- 0 Lines\n Adding c.txt -- 1 Lines\n"
                 " Adding a.txt -- 2 Lines\n",
       .expected_files = {{"out.pag", component("c.txt", {"z"}) + component("b.txt", {}) +
                                          component("c.txt", {"z"}) +
                                          component("a.txt", {"x", "y"})}}},
      {.name = "the paged file is replaced",
       .scenario = {.files = with(AB, {{"out.pag", "old contents\n"}}),
                    .args = {"page", "b.txt", "out.pag"}},
       .output = " Adding b.txt -- 0 Lines\n",
       .expected_files = {{"out.pag", component("b.txt", {})}}},
      {.name = "line rules apply to component text",
       .scenario = {.files = {{"f.txt",
                               "a\r\n\fb\fc\x1a\n" + std::string(200, 'L') + "\nlast\n\n"}},
                    .args = {"page", "f.txt", "out.pag"}},
       .output = " Adding f.txt -- 6 Lines\n",
       .expected_files = {{"out.pag", component("f.txt", {"a", "b", "c", std::string(200, 'L'), "",
                                                          "last"})}}},
      {.name = "form feeds at the start and after a form feed end empty lines",
       .scenario = {.files = {{"f.txt", "\f\fa\nb\f\f"}}, .args = {"page", "f.txt", "out.pag"}},
       .output = " Adding f.txt -- 4 Lines\n",
       .expected_files = {{"out.pag", component("f.txt", {"", "", "a", "b"})}}},
      {.name = "an include file without names adds nothing",
       .scenario = {.files = {{"empty.inc", "-- nothing here\n"}},
                    .args = {"page", "@empty.inc", "out.pag"}},
       .output = "",
       .expected_files = {{"out.pag", ""}}},
      {.name = "usage lines",
       .scenario = {.files = AB, .args = {"page", "a.txt"}},
       .output = " PAGE Command requires the name of the paged file and include file\n"
                 "   Syntax: page [@include_file_name|file_name]+ paged_file_name\n",
       .status = 2,
       .absent = {"a.txt.pag"}},
      {.name = "the paged file's name is never an include argument",
       .scenario = {.files = AB, .args = {"page", "b.txt", "@out"}},
       .output = " Adding b.txt -- 0 Lines\n",
       .expected_files = {{"@out", component("b.txt", {})}}},
  });
}

// A component missing inside an include file gives up only that file, and the command goes on with
// its next argument but still ends with status 1. In the first case l.inc stops at missing.txt, so
// the one b.txt in the result comes from the direct argument. A missing include file given as an
// argument ends the whole command instead, and what was paged before it stays in the paged file.
TEST(PageTest, IncludeFiles) {
  // What self.inc must give: each level adds a.txt and then refers to itself. When the nesting
  // limit is reached, the b.txt after the reference is not added at any level, so the single b.txt
  // expected comes from the direct argument.
  std::string self_adds;
  std::string self_paged;
  // One turn for each level of nesting; the count has to follow the command's limit, and the case
  // name below states it as well.
  for (int i = 0; i < 40; ++i) {
    self_adds += " Adding a.txt -- 2 Lines\n";
    self_paged += component("a.txt", {"x", "y"});
  }
  // When a nested include file is missing, the second message names the last component read and
  // not the include file: a.txt for outer.inc, or nothing after the blank when no component came
  // first. Reaching the nesting limit, in contrast, prints no message and expects no failure
  // status. In the last case a single hyphen already makes a comment line, and the blank kept in "
  // a.txt" shows as two blanks after "Adding".
  runCases({
      {.name = "a missing name skips the rest of its include file only",
       .scenario = {.files = with(AB, {{"l.inc", "a.txt\nmissing.txt\nb.txt\n"}}),
                    .args = {"page", "@l.inc", "b.txt", "out.pag"}},
       .output =
           " Adding a.txt -- 2 Lines\n File missing.txt not Found\n Adding b.txt -- 0 Lines\n",
       .status = 1,
       .expected_files = {{"out.pag", AB_PAGED}}},
      {.name = "a missing include file ends the command",
       .scenario = {.files = AB, .args = {"page", "a.txt", "@nope.inc", "b.txt", "out.pag"}},
       .output = " Adding a.txt -- 2 Lines\nInclude File @nope.inc not Found\n"
                 " PAGE: Cannot open include file\n",
       .status = 1,
       .expected_files = {{"out.pag", component("a.txt", {"x", "y"})}}},
      {.name = "a lone at-sign names the empty file name",
       .scenario = {.files = AB, .args = {"page", "@", "out.pag"}},
       .output = "Include File @ not Found\n PAGE: Cannot open include file\n",
       .status = 1,
       .expected_files = {{"out.pag", ""}}},
      {.name = "a reference line of a lone at-sign names the empty file name",
       .scenario = {.files = with(AB, {{"l.inc", "a.txt\n@\nb.txt\n"}}),
                    .args = {"page", "@l.inc", "out.pag"}},
       .output = " Adding a.txt -- 2 Lines\nInclude File @ not Found\n"
                 " Unexpected Error During Processing of Component File a.txt\n",
       .status = 1,
       .expected_files = {{"out.pag", component("a.txt", {"x", "y"})}}},
      {.name = "a used-up include file can be named again",
       .scenario = {.files = with(AB, {{"one.inc", "a.txt\n"}}),
                    .args = {"page", "@one.inc", "@one.inc", "out.pag"}},
       .output = " Adding a.txt -- 2 Lines\n Adding a.txt -- 2 Lines\n",
       .expected_files = {{"out.pag",
                           component("a.txt", {"x", "y"}) + component("a.txt", {"x", "y"})}}},
      {.name = "a missing nested include file names the last component read",
       .scenario = {.files = with(AB, {{"outer.inc", "a.txt\n@inner.inc\nb.txt\n"}}),
                    .args = {"page", "@outer.inc", "b.txt", "out.pag"}},
       .output = " Adding a.txt -- 2 Lines\nInclude File @inner.inc not Found\n"
                 " Unexpected Error During Processing of Component File a.txt\n"
                 " Adding b.txt -- 0 Lines\n",
       .status = 1,
       .expected_files = {{"out.pag", AB_PAGED}}},
      {.name = "before any name the component name shown is empty",
       .scenario = {.files = {{"outer.inc", "@inner.inc\n"}},
                    .args = {"page", "@outer.inc", "out.pag"}},
       .output = "Include File @inner.inc not Found\n"
                 " Unexpected Error During Processing of Component File \n",
       .status = 1,
       .expected_files = {{"out.pag", ""}}},
      {.name = "an include file that names itself nests 40 deep and ends silently",
       .scenario = {.files = with(AB, {{"self.inc", "a.txt\n@self.inc\nb.txt\n"}}),
                    .args = {"page", "@self.inc", "b.txt", "out.pag"}},
       .output = self_adds + " Adding b.txt -- 0 Lines\n",
       .expected_files = {{"out.pag", self_paged + component("b.txt", {})}}},
      {.name = "two include files that name each other end silently",
       .scenario = {.files = {{"one.inc", "@two.inc\n"}, {"two.inc", "@one.inc\n"}},
                    .args = {"page", "@one.inc", "out.pag"}},
       .output = "",
       .expected_files = {{"out.pag", ""}}},
      {.name = "names keep leading blanks; hyphen lines are comments",
       .scenario = {.files = {{" a.txt", "q\n"}, {"l.inc", "-x.txt\n a.txt\n"}},
                    .args = {"page", "@l.inc", "out.pag"}},
       .output = " Adding  a.txt -- 1 Lines\n",
       .expected_files = {{"out.pag", component(" a.txt", {"q"})}}},
  });
}

// The paged file is created before the first component is opened, so a failure on the first one
// leaves it empty rather than absent. A refused component leaves no header behind, and those
// copied before it remain.
TEST(PageTest, Failures) {
  // 199 is the first length refused, and the last case shows that 198 still passes. Both are below
  // the 255 bytes Linux allows for a file name, so the files can be created and the refusal is
  // veskan's own.
  const std::string long_name(199, 'n');
  // The same trouble is reported in two ways. A direct argument gives "PAGE: Unexpected Error" and
  // ends the command; a name from an include file is shown in the message, and the next argument
  // is still paged. So with long_name in l.inc, b.txt is skipped and a.txt is added. "@out.pag" is
  // not reported as missing, because the paged file already exists when it is opened as an include
  // file.
  runCases({
      {.name = "a missing direct component ends the command",
       .scenario = {.files = AB, .args = {"page", "a.txt", "missing", "b.txt", "out.pag"}},
       .output = " Adding a.txt -- 2 Lines\n PAGE: Unexpected Error\n",
       .status = 1,
       .expected_files = {{"out.pag", component("a.txt", {"x", "y"})}}},
      {.name = "a component that is a directory",
       .scenario = {.files = AB, .folders = {"dir"}, .args = {"page", "dir", "a.txt", "out.pag"}},
       .output = " PAGE: Unexpected Error\n",
       .status = 1,
       .expected_files = {{"out.pag", ""}}},
      {.name = "a paged file that cannot be created",
       .scenario = {.files = AB, .folders = {"dir"}, .args = {"page", "a.txt", "dir"}},
       .output = " PAGE: Cannot create dir\n",
       .status = 1},
      {.name = "the paged file as its own component",
       .scenario = {.files = AB, .args = {"page", "a.txt", "out.pag", "out.pag"}},
       .output = " Adding a.txt -- 2 Lines\n PAGE: Unexpected Error\n",
       .status = 1,
       .expected_files = {{"out.pag", component("a.txt", {"x", "y"})}}},
      {.name = "the paged file named in an include file",
       .scenario = {.files = with(AB, {{"l.inc", "out.pag\nb.txt\n"}}),
                    .args = {"page", "@l.inc", "out.pag"}},
       .output = " Unexpected Error During Processing of Component File out.pag\n",
       .status = 1,
       .expected_files = {{"out.pag", ""}}},
      {.name = "the paged file as its own include file",
       .scenario = {.files = AB, .args = {"page", "@out.pag", "out.pag"}},
       .output = "Unexpected error with Include File @out.pag\n PAGE: Cannot open include file\n",
       .status = 1,
       .expected_files = {{"out.pag", ""}}},
      {.name = "a direct name of 199 characters is refused before its header",
       .scenario = {.files = with(AB, {{long_name, "t\n"}}),
                    .args = {"page", "a.txt", long_name, "b.txt", "out.pag"}},
       .output = " Adding a.txt -- 2 Lines\n PAGE: Unexpected Error\n",
       .status = 1,
       .expected_files = {{"out.pag", component("a.txt", {"x", "y"})}}},
      {.name = "a name of 199 characters in an include file",
       .scenario = {.files = with(AB, {{long_name, "t\n"}, {"l.inc", long_name + "\nb.txt\n"}}),
                    .args = {"page", "@l.inc", "a.txt", "out.pag"}},
       .output = " Unexpected Error During Processing of Component File " + long_name +
                 "\n Adding a.txt -- 2 Lines\n",
       .status = 1,
       .expected_files = {{"out.pag", component("a.txt", {"x", "y"})}}},
      {.name = "a name of 198 characters fits",
       .scenario = {.files = {{std::string(198, 'm'), "t\n"}},
                    .args = {"page", std::string(198, 'm'), "out.pag"}},
       .output = " Adding " + std::string(198, 'm') + " -- 1 Lines\n",
       .expected_files = {{"out.pag", component(std::string(198, 'm'), {"t"})}}},
  });
}

// An answer takes at most 80 characters, and what is left of the line goes to whatever reads next.
// After 80 n's, "rest" reaches the prompt as an invalid command; with exactly 80, only the line
// end is left, which shows as a second prompt. "nodir/" and 74 n's are 80 as well, so "new.pag"
// answers the repeated question. A command line takes 200: the command has 24 characters and the
// blanks 176, which leaves "new.pag" as the answer.
TEST(PageTest, NewNameDialogue) {
  // The question has no line feed, so the next message follows on the same line. The two blanks in
  // "Name:  Adding" are the end of the question and the start of the progress line.
  const std::string asked = " Cannot create nodir/out.pag\n Enter New File Name: ";
  // A name in a missing folder and an empty name are asked for again, but answering with a
  // directory ends the command at once with status 1. Cases with .args run a single command; those
  // that type the command through .input also expect START and a PROMPT before each further
  // command.
  runCases({
      {.name = "a missing folder asks for a new name",
       .scenario = {.files = AB, .args = {"page", "a.txt", "nodir/out.pag"}, .input = "out.pag\n"},
       .output = asked + " Adding a.txt -- 2 Lines\n",
       .expected_files = {{"out.pag", component("a.txt", {"x", "y"})}}},
      {.name = "a second unusable answer asks again",
       .scenario = {.files = AB,
                    .args = {"page", "a.txt", "nodir/out.pag"},
                    .input = "nodir/x\n\nnew.pag\n"},
       .output = asked + " Cannot create nodir/x\n Enter New File Name:  Cannot create \n"
                         " Enter New File Name:  Adding a.txt -- 2 Lines\n",
       .expected_files = {{"new.pag", component("a.txt", {"x", "y"})}}},
      {.name = "end of input during the dialogue, after the empty line it holds",
       .scenario = {.files = AB, .args = {"page", "a.txt", "nodir/out.pag"}},
       .output = asked + " Cannot create \n Enter New File Name:  PAGE: Unexpected Error\n",
       .status = 1},
      {.name = "a refused answer reaches the command",
       .scenario = {.files = AB,
                    .folders = {"dir"},
                    .args = {"page", "a.txt", "nodir/out.pag"},
                    .input = "dir\n"},
       .output = asked + " PAGE: Unexpected Error\n",
       .status = 1},
      {.name = "an answer of more than 80 characters leaves the rest pending",
       .scenario = {.files = AB,
                    .input = "page a.txt nodir/out.pag\n" + std::string(80, 'n') + "rest\nx\n"},
       .output = START + asked + " Adding a.txt -- 2 Lines\n" + PROMPT +
                 " Invalid Command: rest \n" + PROMPT,
       .expected_files = {{std::string(80, 'n'), component("a.txt", {"x", "y"})}}},
      {.name = "the rest of a long unusable answer answers the next question",
       .scenario = {.files = AB,
                    .args = {"page", "a.txt", "nodir/out.pag"},
                    .input = "nodir/" + std::string(74, 'n') + "new.pag\n"},
       .output = asked + " Cannot create nodir/" + std::string(74, 'n') +
                 "\n Enter New File Name:  Adding a.txt -- 2 Lines\n",
       .expected_files = {{"new.pag", component("a.txt", {"x", "y"})}}},
      {.name = "the rest of a long command line answers the question",
       .scenario = {.files = AB,
                    .input = "page a.txt nodir/out.pag" + std::string(176, ' ') + "new.pag\nx\n"},
       .output = START + asked + " Adding a.txt -- 2 Lines\n" + PROMPT,
       .expected_files = {{"new.pag", component("a.txt", {"x", "y"})}}},
      {.name = "an answer of exactly 80 characters leaves an empty line pending",
       .scenario = {.files = AB,
                    .input = "page a.txt nodir/out.pag\n" + std::string(80, 'n') + "\nx\n"},
       .output = START + asked + " Adding a.txt -- 2 Lines\n" + PROMPT + PROMPT,
       .expected_files = {{std::string(80, 'n'), component("a.txt", {"x", "y"})}}},
  });
}

}  // namespace
}  // namespace veskan::testing
