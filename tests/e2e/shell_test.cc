// The interpreter end to end: start-up, verbs, the invalid-command line, line lengths and
// exit statuses, in both modes.
#include <gtest/gtest.h>

#include <string>

#include "case_table.h"
#include "paged_format.h"

namespace veskan::testing {
namespace {

// START covers the output up to the first read, so an expected text adds one P for each line
// handled without ending the session. "exit" alone gives START, while three blank lines before "x"
// give START + P + P + P.
const std::string P = PROMPT;

// Leaving out the arguments is what selects the shell. The line that ends the session adds no
// text, so a case that stops through "x" and one that runs out of input after a line feed both
// finish on the last prompt shown.
TEST(ShellTest, InteractiveMode) {
  // Four letters and 196 blanks make exactly 200 characters, the most that one read of a line
  // takes. The line feed is left over and read as an empty piece, which costs a second prompt
  // before "x" is reached.
  const std::string help_padded = "help" + std::string(196, ' ');
  // The length cases sit on both sides of the 200-character limit. "l " and 199 b's make 201: the
  // first piece lists a name of 198 b's, and the last b becomes a command of its own. A verb of
  // 199 v's is still reported, but one of 200 fills the piece and is dropped, and its line feed
  // then counts as an empty line. In the form feed case, "foo\fbar" is two lines, a form feed that
  // opens a line adds no empty one, and \x1a vanishes from inside "bazq".
  runCases({
      {.name = "start-up and exit", .scenario = {.input = "exit\n"}, .output = START},
      {.name = "end of input ends the session",
       .scenario = {.input = "help\n"},
       .output = START + HELP + P},
      {.name = "last line without line feed",
       .scenario = {.input = "h"},
       .output = START + HELP + P},
      {.name = "exit forms that end", .scenario = {.input = "X\n"}, .output = START},
      {.name = "EXIT", .scenario = {.input = "  EXIT now\n"}, .output = START},
      {.name = "-x", .scenario = {.input = "-x\n"}, .output = START},
      {.name = "-Exit", .scenario = {.input = "-Exit\n"}, .output = START},
      {.name = "verbs that do not end",
       .scenario = {.input = "x1\nexits\n--x\nex\nFoo bar\nx\n"},
       .output = START + " Invalid Command: x1 \n" + P + " Invalid Command: exits \n" + P +
                 " Invalid Command: --x \n" + P + " Invalid Command: ex \n" + P +
                 " Invalid Command: foo \n" + P},
      {.name = "empty and blank lines",
       .scenario = {.input = "\n   \n\t\x01\nx\n"},
       .output = START + P + P + P},
      {.name = "carriage returns at the prompt",
       .scenario = {.input = "foo\r\nx\r\n"},
       .output = START + " Invalid Command: foo \n" + P},
      {.name = "form feeds and Ctrl-Z at the prompt follow the line rules",
       .scenario = {.input = "foo\fbar\n\fbaz\x1aq\nx"},
       .output = START + " Invalid Command: foo \n" + P + " Invalid Command: bar \n" + P +
                 " Invalid Command: bazq \n" + P},
      {.name = "help forms",
       .scenario = {.input = "h\nHELP extra\n-h\n-Help\nx\n"},
       .output = START + HELP + P + HELP + P + HELP + P + HELP + P},
      {.name = "a line of 201 characters is two command lines",
       .scenario = {.input = "l " + std::string(199, 'b') + "\nx\n"},
       .output = START + " LIST: File " + std::string(198, 'b') + " not Found\n" + P +
                 " Invalid Command: b \n" + P},
      {.name = "a line of exactly 200 characters is followed by an empty piece",
       .scenario = {.input = help_padded + "\nx\n"},
       .output = START + HELP + P + P},
      {.name = "a verb of 200 characters is dropped silently",
       .scenario = {.input = std::string(200, 'v') + "\nx\n"},
       .output = START + P + P},
      {.name = "a verb of 199 characters is an invalid command",
       .scenario = {.input = std::string(199, 'v') + "\nx\n"},
       .output = START + " Invalid Command: " + std::string(199, 'v') + " \n" + P},
      {.name = "recognised file verbs",
       .scenario = {.input = "c\ni\nl\np\nu\nx\n"},
       .output = START + " CHECK Command requires the name of a file\n" + P +
                 " INCLUDE Command requires the name of a paged file\n"
                 "   Syntax: include paged_file_name output_include_file\n" +
                 P +
                 " LIST Command requires the name of a paged file\n"
                 "   Syntax: list paged_file_name\n" +
                 P +
                 " PAGE Command requires the name of the paged file and include file\n"
                 "   Syntax: page [@include_file_name|file_name]+ paged_file_name\n" +
                 P +
                 " UNPAGE Command requires the name of a paged file\n"
                 "   Syntax: unpage paged_file_name\n" +
                 P},
      {.name = "interactive mode exits 0 after failures",
       .scenario = {.input = "list nothing.pag\nbogus\n"},
       .output =
           START + " LIST: File nothing.pag not Found\n" + P + " Invalid Command: bogus \n" + P},
  });
}

// The end of the input ends an unfinished last line as a line feed would: so an empty
// standard input holds one empty line, as an input of one line feed does, and the shell and
// the new-name dialogue read it before they meet the end.
TEST(ShellTest, TheEndOfInputEndsALineAsALineFeedWould) {
  // The paged file is there and readable, so include gets as far as creating its output, which is
  // where the dialogue starts.
  const Files paged = {{"p.pag", component("a.txt", {"x"})}};
  // No folder nodir is set up, so the output cannot be created and a new name is asked for.
  const std::string asked = " Cannot create nodir/x.inc\n Enter New File Name: ";
  // An empty line is taken as a name like another: creating it fails, the message shows nothing
  // where the name would be, and the question comes again.
  const std::string empty_answer = " Cannot create \n Enter New File Name: ";
  const std::string failed = " INCLUDE: Unexpected Error\n";
  // The rows differ in who uses up the line that the end of input completes. In the second it
  // completes the include command itself, so the dialogue meets the end at once and empty_answer
  // is absent. In the third the dialogue reads that empty line first, so empty_answer stands
  // before the failure.
  const struct {
    const char* name;
    Args args;
    std::string input;  // the input of the pair without a final line feed
    std::string output;
    // The same failed include gives 0 from the shell and 1 as a one-shot command.
    int status;
  } places[] = {
      {"an empty input at the prompt", {}, "", START + P, 0},
      {"a command without a line feed, then the dialogue",
       {},
       "include p.pag nodir/x.inc",
       START + asked + failed + P,
       0},
      {"an empty input at the dialogue of a one-shot command",
       {"include", "p.pag", "nodir/x.inc"},
       "",
       asked + empty_answer + failed,
       1},
  };
  for (const auto& place : places) {
    // Both endings are held to one expected output and status, which is what makes them
    // equivalent.
    for (const std::string end : {"", "\n"}) {
      SCOPED_TRACE(std::string(place.name) + (end.empty() ? "" : ", with a line feed"));
      const Outcome outcome = run({.files = paged, .args = place.args, .input = place.input + end});
      EXPECT_EQ(outcome.output, place.output);
      EXPECT_EQ(outcome.status, place.status);
    }
  }
}

// Standard output that cannot be written is said once, on standard error, at the end.
TEST(ShellTest, LostStandardStreamsEndTheSession) {
  // /dev/full fails each write with ENOSPC, hence the system's text at the end. The shell case
  // writes several pieces of output and still expects this line once.
  const std::string lost = "veskan: write error: No space left on device\n";
  // "help" cannot fail by itself, so its status 1 comes from the lost output alone. With standard
  // error closed as well, that status is the one sign left.
  runCases({
      {.name = "standard input closed: one empty line, then the end",
       .scenario = {.input_closed = true},
       .output = START + P},
      {.name = "standard output on a full device",
       .scenario = {.input = "help\nbogus\n", .output_to = "/dev/full"},
       .output = "",
       .error = lost},
      {.name = "a one-shot command whose output is lost fails",
       .scenario = {.args = {"help"}, .output_to = "/dev/full"},
       .output = "",
       .status = 1,
       .error = lost},
      {.name = "a one-shot list whose output is lost fails",
       .scenario = {.files = {{"p.pag", component("a.txt", {"x"})}},
                    .args = {"list", "p.pag"},
                    .output_to = "/dev/full"},
       .output = "",
       .status = 1,
       .error = lost},
      {.name = "with standard error closed too, nothing is said",
       .scenario = {.args = {"help"}, .error_closed = true, .output_to = "/dev/full"},
       .output = "",
       .status = 1},
  });
}

// A closed standard descriptor is opened on /dev/null before anything else, so the first
// file a command opens never becomes standard input or output.
TEST(ShellTest, ClosedStandardStreamsAreNeverFiles) {
  // An open takes the lowest free descriptor, so with standard input closed the paged file could
  // become descriptor 0. The name ../up is refused after a.txt is extracted, which starts the
  // dialogue in the middle of the file, where a wrong read would find component text as an answer.
  const std::string paged = component("a.txt", {"x", "y"}) + component("../up", {"z"});
  // With input closed, the dialogue gets one empty answer and then the end, just as with an empty
  // input. The page cases compare the whole of o.pag, so a console line such as " Adding ..."
  // landing in it would show. a.txt stays on disk although unpage fails later.
  runCases({
      {.name = "the new-name answer is not read from the paged file",
       .scenario = {.files = {{"p.pag", paged}},
                    .args = {"include", "p.pag", "nodir/x.inc"},
                    .input_closed = true},
       .output = " Cannot create nodir/x.inc\n Enter New File Name:  Cannot create \n"
                 " Enter New File Name:  INCLUDE: Unexpected Error\n",
       .status = 1},
      {.name = "unpage takes no name from the middle of the paged file",
       .scenario = {.files = {{"p.pag", paged}}, .args = {"unpage", "p.pag"}, .input_closed = true},
       .output = " Extracting a.txt -- 2 Lines\n Cannot create ../up\n Enter New File Name: "
                 " Cannot create \n Enter New File Name:  UNPAGE: Unexpected Error\n",
       .status = 1,
       .expected_files = {{"a.txt", crlf({"x", "y"})}}},
      {.name = "console text does not go into the paged file",
       .scenario = {.files = {{"a.txt", "x\ny\n"}, {"m.inc", "a.txt\na.txt\n"}},
                    .args = {"page", "@m.inc", "o.pag"},
                    .output_closed = true},
       .expected_files = {{"o.pag",
                           component("a.txt", {"x", "y"}) + component("a.txt", {"x", "y"})}}},
      {.name = "all three closed",
       .scenario = {.files = {{"a.txt", "x\n"}},
                    .args = {"page", "a.txt", "o.pag"},
                    .input_closed = true,
                    .output_closed = true,
                    .error_closed = true},
       .expected_files = {{"o.pag", component("a.txt", {"x"})}}},
  });
}

// One-shot mode shows neither START nor a prompt. Status 2 stands for an unknown verb or missing
// file names, 1 for a command that fails later or for text over the length limits.
TEST(ShellTest, OneShotMode) {
  // The arguments are joined with blanks and split again by the shell's rules. So "\"list" and
  // "a\"" become one quoted verb, "two words" becomes two names of which check reports the first,
  // and "\"a\"b" splits after the closing quote.
  runCases({
      {.name = "help", .scenario = {.args = {"help"}}, .output = HELP},
      {.name = "-H with words", .scenario = {.args = {"-H", "x", "y"}}, .output = HELP},
      {.name = "exit does nothing", .scenario = {.args = {"exit"}}, .output = ""},
      {.name = "x with words", .scenario = {.args = {"X", "more"}}, .output = ""},
      {.name = "invalid command",
       .scenario = {.args = {"Foo"}},
       .output = " Invalid Command: foo \n",
       .status = 2},
      {.name = "two hyphens",
       .scenario = {.args = {"--list", "a"}},
       .output = " Invalid Command: --list \n",
       .status = 2},
      {.name = "quoted verb keeps its quotes",
       .scenario = {.args = {"\"list", "a\""}},
       .output = " Invalid Command: \"list a\" \n",
       .status = 2},
      {.name = "usage lines",
       .scenario = {.args = {"list"}},
       .output = " LIST Command requires the name of a paged file\n"
                 "   Syntax: list paged_file_name\n",
       .status = 2},
      {.name = "verb lowered, words keep case",
       .scenario = {.args = {"-LIST", "Missing.PAG"}},
       .output = " LIST: File Missing.PAG not Found\n",
       .status = 1},
      {.name = "an argument of 201 characters ends silently",
       .scenario = {.args = {"list", std::string(201, 'a')}},
       .output = "",
       .status = 1},
      {.name = "a verb of 200 characters ends silently",
       .scenario = {.args = {std::string(200, 'v')}},
       .output = "",
       .status = 1},
      {.name = "a quoted argument keeps its quotes and blanks",
       .scenario = {.args = {"check", "\"my file\""}},
       .output = " CHECK: File \"my file\" not Found\n",
       .status = 1},
      {.name = "a quoted group followed by a letter is two arguments",
       .scenario = {.args = {"check", "\"a\"b"}},
       .output = " CHECK: File \"a\" not Found\n",
       .status = 1},
      {.name = "arguments are split again at blanks",
       .scenario = {.args = {"check", "two words"}},
       .output = " CHECK: File two not Found\n",
       .status = 1},
      {.name = "standard input is not read",
       .scenario = {.args = {"help"}, .input = "x\n"},
       .output = HELP},
  });
}

}  // namespace
}  // namespace veskan::testing
