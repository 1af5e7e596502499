// The commands that read paged files (list, include, unpage) and the checksum, end to end.
#include <gtest/gtest.h>

#include <string>

#include "case_table.h"
#include "paged_format.h"

namespace veskan::testing {
namespace {

// One component with two text lines and one with none, so that the last banner group is also the
// end of the file. The same bytes are input for the reading commands and the expected result when
// a.txt and b.txt are paged again, so a change here moves both sides of the include-then-page
// case.
const std::string AB_PAGED = component("a.txt", {"x", "y"}) + component("b.txt", {});
// The count covers text lines and leaves out the banner group: x and y give 2 for a.txt, while
// b.txt gives 0 although its banner and name lines are in the file.
const std::string AB_LISTED = " a.txt -- 2 Lines\n b.txt -- 0 Lines\n";
// Reader forms besides the writer's own: a preamble, the colon banner, a banner with a
// remark, a name line without "--", and a banner line inside a component's text.
const std::string ODD_PAGED =
    "preamble line\r\n\r\n::::::::::\r\nplain.txt\r\nskipped\r\none\r\n"
    "--:::::::::: remark\r\n--two.txt\r\n--::::::::::\r\nt1\r\n::::::::::::::::::::\r\n"
    "--three.txt\r\ndropped\r\nt3\r\n";
// After a banner comes the name line, less a leading "--", then one line that is dropped whatever
// it holds: "skipped", the closing banner of two.txt, "dropped". What remains is one, t1 and t3,
// hence 1 line for each name. The preamble belongs to no component and is not counted.
const std::string ODD_LISTED =
    " plain.txt -- 1 Lines\n two.txt -- 1 Lines\n three.txt -- 1 Lines\n";
// Lines that look like banners but are not (nine colons, two hyphens and nine colons, a
// leading blank, one or three hyphens), then banners with more colons or a remark after them.
const std::string BANNER_FORMS =
    "::::::::::\r\n--a\r\n--::::::::::\r\n:::::::::\r\n--:::::::::\r\n ::::::::::\r\n"
    "-::::::::::\r\n---::::::::::\r\n\r\n--::::::::::::::\r\n--b\r\n\r\n"
    "::::::::::::::::::::\r\n--c\r\n\r\n:::::::::: and some words\r\n--d\r\n\r\nx\r\n";

// The name is printed before the rest of the banner group is read, which is why a file cut off
// after "--cut" shows the name and the error on one line. A missing argument ends with status 2, a
// file that is missing, unreadable as text or cut short with status 1. A file without components
// is reported in the output but is not a failure.
TEST(ListTest, Listing) {
  std::string many_lines;
  // Component "ten" gets exactly these 10000 lines and is still shown with its number; "more" gets
  // two further lines, 10002 in all, and is shown as "More Than 10000 Lines". The two together fix
  // the limit at 10000 inclusive.
  for (int i = 0; i < 10000; ++i) many_lines += "l\n";
  // In the banner forms, a owns the five near-banners and the empty line after them, which makes
  // 6; b and c lose their empty line as the dropped one and keep 0; d drops its empty line and
  // keeps x. Mind the blanks in the expected text: an empty name gives two before the hyphens,
  // while a banner as the last line, with no name line after it, gives one. In the last case no
  // arguments are given, so the commands come from standard input and a prompt follows each
  // result.
  runCases({
      {.name = "the example",
       .scenario = {.files = {{"p.pag", AB_PAGED}}, .args = {"list", "p.pag"}},
       .output = AB_LISTED},
      {.name = "reader forms",
       .scenario = {.files = {{"p.pag", ODD_PAGED}}, .args = {"l", "p.pag", "x"}},
       .output = ODD_LISTED},
      {.name = "banner forms",
       .scenario = {.files = {{"p", BANNER_FORMS}}, .args = {"list", "p"}},
       .output = " a -- 6 Lines\n b -- 0 Lines\n c -- 0 Lines\n d -- 1 Lines\n"},
      {.name = "usage",
       .scenario = {.args = {"list"}},
       .output =
           " LIST Command requires the name of a paged file\n   Syntax: list paged_file_name\n",
       .status = 2},
      {.name = "missing",
       .scenario = {.args = {"list", "nope.pag"}},
       .output = " LIST: File nope.pag not Found\n",
       .status = 1},
      {.name = "a directory",
       .scenario = {.folders = {"d"}, .args = {"list", "d"}},
       .output = " LIST: Unexpected Error\n",
       .status = 1},
      {.name = "empty file",
       .scenario = {.files = {{"e.pag", ""}}, .args = {"list", "e.pag"}},
       .output = " File e.pag does not contain any components\n -- 0 Lines\n"},
      {.name = "text without banners",
       .scenario = {.files = {{"t", "a\nb\n"}}, .args = {"list", "t"}},
       .output = " File t does not contain any components\n -- 0 Lines\n"},
      {.name = "an empty name and a hyphen name",
       .scenario = {.files = {{"p", "::::::::::\n--\nx\n::::::::::\n-a.txt\nx\n"}},
                    .args = {"list", "p"}},
       .output = "  -- 0 Lines\n -a.txt -- 0 Lines\n"},
      {.name = "ends right after a name line",
       .scenario = {.files = {{"p", component("a.txt", {"x"}) + "--::::::::::\r\n--cut\r\n"}},
                    .args = {"list", "p"}},
       .output = " a.txt -- 1 Lines\n cut LIST: Premature EOF on p\n",
       .status = 1},
      {.name = "the line after the name line is the file's empty last line",
       .scenario = {.files = {{"p", "::::::::::\r\n--a\r\n\r\n"}}, .args = {"list", "p"}},
       .output = " a -- 0 Lines\n"},
      {.name = "last line a banner",
       .scenario = {.files = {{"p", AB_PAGED + "--::::::::::\r\n"}}, .args = {"list", "p"}},
       .output = AB_LISTED + " -- 0 Lines\n"},
      {.name = "10000 lines and more",
       .scenario = {.files = {{"p", "::::::::::\nten\n\n" + many_lines + "::::::::::\nmore\n\n" +
                                        many_lines + "l\nl\n"}},
                    .args = {"list", "p"}},
       .output = " ten -- 10000 Lines\n more -- More Than 10000 Lines\n"},
      {.name = "twice in a row",
       .scenario = {.files = {{"p", AB_PAGED}}, .input = "l p\nl p\n"},
       .output = START + AB_LISTED + PROMPT + AB_LISTED + PROMPT},
  });
}

// Include prints the same listing as list and writes the names, one to a line with CR LF, under a
// comment line. The order of its steps shows in what a failure leaves behind: the paged file is
// opened before the include file is created, the comment line is written before the first
// component is listed, and a name is written before the line after it is read.
TEST(IncludeTest, Generation) {
  // "-- Include file for " and this name make a line of exactly 200 characters.
  const std::string name180(180, 'p');
  // A missing paged file therefore leaves keep.inc with its old text. With a name of 181
  // characters the comment line would be 20 + 181 = 201 long, so the run fails with o already
  // created but empty and nothing listed. A file cut off after its name line still leaves "cut" in
  // the include file. Giving the paged file as its own include file must fail before it is
  // emptied, hence the check that x.pag keeps its bytes. The last case feeds the result back
  // through page @set.inc, which passes over the comment line and rebuilds p byte for byte.
  runCases({
      {.name = "the example",
       .scenario = {.files = {{"PROJ.PAG", AB_PAGED}}, .args = {"include", "PROJ.PAG", "PROJ.INC"}},
       .output = AB_LISTED,
       .expected_files = {{"PROJ.INC", crlf({"-- Include file for PROJ.PAG", "a.txt", "b.txt"})}}},
      {.name = "reader forms and an empty name",
       .scenario = {.files = {{"p", ODD_PAGED + "::::::::::\r\n--\r\n\r\n"}},
                    .args = {"i", "p", "o"}},
       .output = ODD_LISTED + "  -- 0 Lines\n",
       .expected_files = {{"o", crlf({"-- Include file for p", "plain.txt", "two.txt", "three.txt",
                                      ""})}}},
      {.name = "a third argument word is ignored",
       .scenario = {.files = {{"p", AB_PAGED}}, .args = {"include", "p", "o", "third"}},
       .output = AB_LISTED,
       .expected_files = {{"o", crlf({"-- Include file for p", "a.txt", "b.txt"})}}},
      {.name = "a paged file name of 180 characters fills the comment line",
       .scenario = {.files = {{name180, AB_PAGED}}, .args = {"include", name180, "o"}},
       .output = AB_LISTED,
       .expected_files = {{"o", crlf({"-- Include file for " + name180, "a.txt", "b.txt"})}}},
      {.name = "a comment line of more than 200 characters cannot be written",
       .scenario = {.files = {{name180 + "q", AB_PAGED}}, .args = {"include", name180 + "q", "o"}},
       .output = " INCLUDE: Unexpected Error\n",
       .status = 1,
       .expected_files = {{"o", ""}}},
      {.name = "usage",
       .scenario = {.files = {{"p", AB_PAGED}}, .args = {"include", "p"}},
       .output = " INCLUDE Command requires the name of a paged file\n"
                 "   Syntax: include paged_file_name output_include_file\n",
       .status = 2},
      {.name = "a missing paged file leaves the include file alone",
       .scenario = {.files = {{"keep.inc", "old\n"}}, .args = {"include", "nope.pag", "keep.inc"}},
       .output = " INCLUDE: File nope.pag not Found\n",
       .status = 1,
       .expected_files = {{"keep.inc", "old\n"}}},
      {.name = "no components gives the comment line alone",
       .scenario = {.files = {{"t", "text\n"}}, .args = {"include", "t", "o.inc"}},
       .output = " File t does not contain any components\n -- 0 Lines\n",
       .expected_files = {{"o.inc", crlf({"-- Include file for t"})}}},
      {.name = "ends right after a name line",
       .scenario = {.files = {{"p", "::::::::::\r\n--cut\r\n"}}, .args = {"include", "p", "o"}},
       .output = " cut INCLUDE: Premature EOF on p\n",
       .status = 1,
       .expected_files = {{"o", crlf({"-- Include file for p", "cut"})}}},
      {.name = "the paged file's own name as the include file",
       .scenario = {.files = {{"x.pag", AB_PAGED}}, .args = {"include", "x.pag", "x.pag"}},
       .output = " INCLUDE: Cannot create x.pag\n",
       .status = 1,
       .expected_files = {{"x.pag", AB_PAGED}}},
      {.name = "include then page rebuilds the set",
       .scenario = {.files = {{"p", AB_PAGED}, {"a.txt", "x\ny\n"}, {"b.txt", ""}},
                    .input = "include p set.inc\npage @set.inc q\nx\n"},
       .output = START + AB_LISTED + PROMPT +
                 " Adding a.txt -- 2 Lines\n Adding b.txt -- 0 Lines\n" + PROMPT,
       .expected_files = {{"q", AB_PAGED},
                          {"set.inc", crlf({"-- Include file for p", "a.txt", "b.txt"})}}},
  });
}

// Unpage writes text lines with CR LF whatever ending the paged file had, and replaces existing
// files without asking. It works through the components in order and undoes nothing on failure, so
// files extracted before an error stay, and the file being started may be left empty.
TEST(UnpageTest, Unpaging) {
  // Two kinds of refusal must be told apart. A name that is the paged file itself or an existing
  // folder ends the run with status 1, while a missing folder or an empty name asks for a new name
  // on standard input, even when the command came as an argument. The text then goes to the typed
  // name, but the Extracting line keeps the component's name: nodir/a is reported and here is
  // written. A final banner without a name line, which list accepts, is an error for this command,
  // after a.txt and b.txt have been written.
  runCases({
      {.name = "the example",
       .scenario = {.files = {{"p.pag", AB_PAGED}}, .args = {"unpage", "p.pag"}},
       .output = " Extracting a.txt -- 2 Lines\n Extracting b.txt -- 0 Lines\n",
       .expected_files = {{"a.txt", "x\r\ny\r\n"}, {"b.txt", ""}}},
      {.name = "reader forms",
       .scenario = {.files = {{"p", ODD_PAGED}}, .args = {"u", "p"}},
       .output = " Extracting plain.txt -- 1 Lines\n Extracting two.txt -- 1 Lines\n"
                 " Extracting three.txt -- 1 Lines\n",
       .expected_files = {{"plain.txt", "one\r\n"}, {"two.txt", "t1\r\n"}, {"three.txt", "t3\r\n"}},
       .absent = {"preamble line"}},
      {.name = "usage",
       .scenario = {.args = {"-u"}},
       .output =
           " UNPAGE Command requires the name of a paged file\n   Syntax: unpage paged_file_name\n",
       .status = 2},
      {.name = "missing",
       .scenario = {.args = {"unpage", "nope"}},
       .output = " UNPAGE: File nope not Found\n",
       .status = 1},
      {.name = "a second word is ignored; the skipped line is the file's empty last line",
       .scenario = {.files = {{"p", "::::::::::\r\n--a\r\n\r\n"}}, .args = {"unpage", "p", "q"}},
       .output = " Extracting a -- 0 Lines\n",
       .expected_files = {{"a", ""}},
       .absent = {"q"}},
      {.name = "no components",
       .scenario = {.files = {{"t", "a\n"}}, .args = {"unpage", "t"}},
       .output = " File t does not contain any components\n -- 0 Lines\n"},
      {.name = "existing files are replaced; a second component of the same name wins",
       .scenario = {.files = {{"p", component("a.txt", {"1"}) + component("a.txt", {"2"})},
                              {"a.txt", "old\n"}},
                    .args = {"unpage", "p"}},
       .output = " Extracting a.txt -- 1 Lines\n Extracting a.txt -- 1 Lines\n",
       .expected_files = {{"a.txt", "2\r\n"}}},
      {.name = "ends right after a name line",
       .scenario = {.files = {{"p", component("a.txt", {"x"}) + "::::::::::\r\n--cut\r\n"}},
                    .args = {"unpage", "p"}},
       .output = " Extracting a.txt -- 1 Lines\n Extracting cut UNPAGE: Premature EOF on p\n",
       .status = 1,
       .expected_files = {{"a.txt", "x\r\n"}, {"cut", ""}}},
      {.name = "last line a banner",
       .scenario = {.files = {{"p", AB_PAGED + "--::::::::::\r\n"}}, .args = {"unpage", "p"}},
       .output = " Extracting a.txt -- 2 Lines\n Extracting b.txt -- 0 Lines\n UNPAGE: Unexpected "
                 "Error\n",
       .status = 1,
       .expected_files = {{"a.txt", "x\r\ny\r\n"}, {"b.txt", ""}}},
      {.name = "a component named like the paged file",
       .scenario = {.files = {{"p", component("a.txt", {"x"}) + component("p", {"y"})}},
                    .args = {"unpage", "p"}},
       .output = " Extracting a.txt -- 1 Lines\n UNPAGE: Cannot create p\n",
       .status = 1,
       .expected_files = {{"p", component("a.txt", {"x"}) + component("p", {"y"})},
                          {"a.txt", "x\r\n"}}},
      {.name = "a component named like a folder",
       .scenario = {.files = {{"p", component("d", {"x"})}},
                    .folders = {"d"},
                    .args = {"unpage", "p"}},
       .output = " UNPAGE: Cannot create d\n",
       .status = 1},
      {.name = "a missing folder runs the dialogue; the line shows the paged file's name",
       .scenario = {.files = {{"p", component("nodir/a", {"x"})}},
                    .args = {"unpage", "p"},
                    .input = "here\n"},
       .output = " Cannot create nodir/a\n Enter New File Name:  Extracting nodir/a -- 1 Lines\n",
       .expected_files = {{"here", "x\r\n"}}},
      {.name = "an empty name runs the dialogue",
       .scenario = {.files = {{"p", "::::::::::\n--\n\nx\n"}},
                    .args = {"unpage", "p"},
                    .input = "named\n"},
       .output = " Cannot create \n Enter New File Name:  Extracting  -- 1 Lines\n",
       .expected_files = {{"named", "x\r\n"}}},
  });
}

// A line of 200 characters in the paged file is read back as itself and an empty piece.
TEST(UnpageTest, RoundTripKeepsWhatTheLineRulesKeep) {
  // Together with l50 this forms one source line of 250 characters. Page cuts it at 200, so the
  // paged file holds it as two lines of 200 and 50.
  const std::string l200(200, 'L');
  const std::string l50(50, 'L');
  // What page must write: the banner-like line of a.txt goes in unchanged, the long line is split,
  // the form feed ends a line so that f and g stand apart, and the empty last line of long.txt is
  // gone. That gives the 5 and 4 lines in the Adding output.
  const std::string paged = component("a.txt", {"x", "::::::::::", "second.txt", "dropped", "y"}) +
                            component("long.txt", {l200, l50, "f", "g"});
  // On the way back the plain banner inside a.txt starts a component: second.txt becomes its name,
  // "dropped" is the line passed over, and y its text, leaving a.txt with x alone. For long.txt
  // the full 200-character line yields an extra empty piece, so 4 paged lines come back as 5.
  // Unpage overwrites the sources, so the expected a.txt and long.txt are the extracted ones, not
  // those the run began with.
  runCases({
      {.name = "banner-like lines, long lines and form feeds",
       .scenario = {.files = {{"a.txt", "x\n::::::::::\nsecond.txt\ndropped\ny\n"},
                              {"long.txt", l200 + l50 + "\nf\fg\n\n"}},
                    .input = "page a.txt long.txt p\nunpage p\nx\n"},
       .output = START + " Adding a.txt -- 5 Lines\n Adding long.txt -- 4 Lines\n" + PROMPT +
                 " Extracting a.txt -- 1 Lines\n Extracting second.txt -- 1 Lines\n"
                 " Extracting long.txt -- 5 Lines\n" +
                 PROMPT,
       .expected_files = {{"p", paged},
                          {"a.txt", "x\r\n"},
                          {"second.txt", "y\r\n"},
                          {"long.txt", crlf({l200, "", l50, "f", "g"})}}},
  });
}

// A component name is refused when it is absolute or has ".." as a whole part; two dots within a
// longer part, as in a..b or ..c, do not count. Refusal leads to the same dialogue as a folder
// that is missing, so the run goes on when another name is typed.
TEST(UnpageTest, NamesThatLeaveTheFolderAreRefused) {
  // This path lies outside the run's temporary folder, so the cleanup after a run would not remove
  // a file created there.
  const std::string abs_paged = component("/tmp/veskan-unpage-test-absolute", {"x"});
  // The folder sub exists in the second case, so the path could be resolved and the refusal must
  // come from the name itself. The typed answer ../inside is accepted: the rule applies to names
  // read from the paged file, and the file lands next to the work folder, inside the temporary
  // folder that is removed afterwards. With no input, the first question gets an empty name, which
  // is refused in turn, and the second question ends the run with status 1.
  runCases({
      {.name = "an absolute name",
       .scenario = {.files = {{"p", abs_paged}}, .args = {"unpage", "p"}, .input = "safe\n"},
       .output = " Cannot create /tmp/veskan-unpage-test-absolute\n Enter New File Name: "
                 " Extracting /tmp/veskan-unpage-test-absolute -- 1 Lines\n",
       .expected_files = {{"safe", "x\r\n"}}},
      {.name = "a parent folder part",
       .scenario = {.files = {{"p", component("sub/../../escaped", {"x"})}},
                    .folders = {"sub"},
                    .args = {"unpage", "p"},
                    .input = "../inside\n"},
       .output = " Cannot create sub/../../escaped\n Enter New File Name: "
                 " Extracting sub/../../escaped -- 1 Lines\n"},
      {.name = "a leading parent folder and the end of input",
       .scenario = {.files = {{"p", component("../x", {"x"})}}, .args = {"unpage", "p"}},
       .output = " Cannot create ../x\n Enter New File Name:  Cannot create \n"
                 " Enter New File Name:  UNPAGE: Unexpected Error\n",
       .status = 1},
      {.name = "dots inside a name are harmless",
       .scenario = {.files = {{"p", component("a..b", {"x"}) + component("sub/..c", {"y"})}},
                    .folders = {"sub"},
                    .args = {"unpage", "p"}},
       .output = " Extracting a..b -- 1 Lines\n Extracting sub/..c -- 1 Lines\n",
       .expected_files = {{"a..b", "x\r\n"}, {"sub/..c", "y\r\n"}}},
  });
}

// Links that lead out of the working folder, at any level of a component's name, refuse it
// as a name that leads out by its spelling is refused; the files they lead to stay as they
// were. Links that stay inside are followed.
TEST(UnpageTest, NamesThatLeaveTheFolderThroughLinksAreRefused) {
  // Targets for links to a file and to a folder. Both really exist, so a link to them would work
  // if it were followed, and a changed or added file would show up in the comparison made after
  // the run.
  const Files beside = {{"outside.txt", "precious\n"}, {"outside_dir/kept.txt", "kept\n"}};
  // A refused name, then the typed answer "safe" and the component's one line in it.
  const auto refused = [](const std::string& name) {
    // The typed answer is not echoed, so no line end follows the question and the Extracting text
    // continues on the same line, after two blanks.
    return " Cannot create " + name + "\n Enter New File Name:  Extracting " + name +
           " -- 1 Lines\n";
  };
  // The run creates files, then folders, then links, and a link needs its parent folder to exist;
  // that is why the case with a/b/out passes a/b as a folder. The answer "safe" is supplied to
  // each case built here, so a name wrongly accepted shows as a missing question in the output.
  const auto unpageOne = [&](const std::string& name, Files links, Args folders = {}) {
    return Scenario{.files = {{"p", component(name, {"x"})}},
                    .folders = std::move(folders),
                    .links = std::move(links),
                    .beside = beside,
                    .args = {"unpage", "p"},
                    .input = "safe\n"};
  };
  // The refused component's text is not lost: it goes to the typed name in the working folder.
  const Files safe = {{"safe", "x\r\n"}};
  // Relative targets count from the link's own folder, so a/b/out needs three steps up to reach
  // beside. The link round points to ../work, which is the working folder again, and is still
  // refused: what matters is each step on the way, not where the path ends. The absolute link goes
  // through /proc/self/cwd because the temporary folder's name differs from run to run. In the
  // last case sub/up leads back to the working folder, so y.txt appears there, and new.txt points
  // to a file that does not exist yet and is created. It gives no input, so a refusal could not
  // pass unnoticed.
  runCases({
      {.name = "the last name links out",
       .scenario = unpageOne("f.txt", {{"f.txt", "../beside/outside.txt"}}),
       .output = refused("f.txt"),
       .expected_files = safe},
      {.name = "a folder links out",
       .scenario = unpageOne("link/x.txt", {{"link", "../beside/outside_dir"}}),
       .output = refused("link/x.txt"),
       .expected_files = safe},
      {.name = "a folder two levels down links out",
       .scenario =
           unpageOne("a/b/out/x.txt", {{"a/b/out", "../../../beside/outside_dir"}}, {"a/b"}),
       .output = refused("a/b/out/x.txt"),
       .expected_files = safe},
      {.name = "a link to a link that leads out",
       .scenario = unpageOne(
           "first.txt", {{"first.txt", "second.txt"}, {"second.txt", "../beside/outside.txt"}}),
       .output = refused("first.txt"),
       .expected_files = safe},
      {.name = "a link out and back in",
       .scenario = unpageOne("round/x.txt", {{"round", "../work"}}),
       .output = refused("round/x.txt"),
       .expected_files = safe},
      {.name = "an absolute link",
       .scenario = unpageOne("abs.txt", {{"abs.txt", "/proc/self/cwd/../beside/outside.txt"}}),
       .output = refused("abs.txt"),
       .expected_files = safe},
      {.name = "a missing folder",
       .scenario = unpageOne("nosub/x.txt", {}),
       .output = refused("nosub/x.txt"),
       .expected_files = safe},
      {.name = "links that stay inside are followed",
       .scenario = {.files = {{"p", component("in.txt", {"x"}) + component("sub/up/y.txt", {"y"}) +
                                        component("new.txt", {"z"})},
                              {"sub/target.txt", "old\n"}},
                    .links = {{"in.txt", "sub/target.txt"},
                              {"sub/up", ".."},
                              {"new.txt", "sub/./created.txt"}},
                    .beside = beside,
                    .args = {"unpage", "p"}},
       .output = " Extracting in.txt -- 1 Lines\n Extracting sub/up/y.txt -- 1 Lines\n"
                 " Extracting new.txt -- 1 Lines\n",
       .expected_files = {{"sub/target.txt", "x\r\n"},
                          {"in.txt", "x\r\n"},
                          {"y.txt", "y\r\n"},
                          {"sub/created.txt", "z\r\n"},
                          {"new.txt", "z\r\n"}}},
  });
}

// Blanks, tabs, line ends and form feeds do not count, so abc, "a b c" and a and bc on two CR LF
// lines share the result 38, and a file of nothing else gives 0 like an empty one.
TEST(CheckTest, Checksum) {
  // Codes above 127 must be taken as positive numbers, which the cases with 200 and 255 check. The
  // limit lies between the last two of these: 257 bytes of 255 add up to 65535 and give a result,
  // 258 add up to 65790 and give an error instead of a wrapped value. The final case runs check on
  // 300 such bytes first, then twice on abc, to show that the session goes on after the error and
  // that no total is carried from one command to the next.
  runCases({
      {.name = "no bytes",
       .scenario = {.files = {{"f", ""}}, .args = {"check", "f"}},
       .output = " Veskan Checksum (Hash) of f is 0\n"},
      {.name = "blanks only",
       .scenario = {.files = {{"f", " \t\n\n \f\r\n"}}, .args = {"check", "f"}},
       .output = " Veskan Checksum (Hash) of f is 0\n"},
      {.name = "abc",
       .scenario = {.files = {{"ABC.TXT", "abc\n"}}, .args = {"check", "ABC.TXT"}},
       .output = " Veskan Checksum (Hash) of ABC.TXT is 38\n"},
      {.name = "a b c without line end",
       .scenario = {.files = {{"f", "a b c"}}, .args = {"c", "f", "extra"}},
       .output = " Veskan Checksum (Hash) of f is 38\n"},
      {.name = "a and bc with CR LF",
       .scenario = {.files = {{"f", "a\r\nbc\r\n"}}, .args = {"check", "f"}},
       .output = " Veskan Checksum (Hash) of f is 38\n"},
      {.name = "tildes",
       .scenario = {.files = {{"f", "~~~"}}, .args = {"check", "f"}},
       .output = " Veskan Checksum (Hash) of f is 122\n"},
      {.name = "code 200 twice",
       .scenario = {.files = {{"f", "\xC8\xC8"}}, .args = {"check", "f"}},
       .output = " Veskan Checksum (Hash) of f is 144\n"},
      {.name = "257 of code 255",
       .scenario = {.files = {{"f", std::string(257, '\xFF')}}, .args = {"check", "f"}},
       .output = " Veskan Checksum (Hash) of f is 32639\n"},
      {.name = "258 of code 255 overflow",
       .scenario = {.files = {{"f", std::string(258, '\xFF')}}, .args = {"check", "f"}},
       .output = " CHECK: Unexpected Error\n",
       .status = 1},
      {.name = "usage",
       .scenario = {.args = {"check"}},
       .output = " CHECK Command requires the name of a file\n",
       .status = 2},
      {.name = "missing",
       .scenario = {.args = {"check", "nope"}},
       .output = " CHECK: File nope not Found\n",
       .status = 1},
      {.name = "a directory",
       .scenario = {.folders = {"d"}, .args = {"check", "d"}},
       .output = " CHECK: Unexpected Error\n",
       .status = 1},
      {.name = "twice, after an overflow",
       .scenario = {.files = {{"f", "abc"}, {"o", std::string(300, '\xFF')}},
                    .input = "check o\ncheck f\ncheck f\n"},
       .output = START + " CHECK: Unexpected Error\n" + PROMPT +
                 " Veskan Checksum (Hash) of f is 38\n" + PROMPT +
                 " Veskan Checksum (Hash) of f is 38\n" + PROMPT},
  });
}

}  // namespace
}  // namespace veskan::testing
