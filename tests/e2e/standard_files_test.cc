// The regular files of standard output and standard input count as open files of the run:
// a command may not create either of them, nor read the file that standard output writes
// to, whatever name or link leads to it. Terminals, pipes and /dev/null are no such files.
#include <gtest/gtest.h>

#include <string>

#include "case_table.h"
#include "live_veskan.h"
#include "paged_format.h"
#include "run_veskan.h"
#include "support/temp_folder.h"

namespace veskan::testing {
namespace {

// A complete paged file with one component. Where a case expects OLD followed by a message, the
// old bytes must have survived: a command that truncated the file before refusing would lose them.
const std::string OLD = component("a.txt", {"x"});
const Files AB = {{"a.txt", "x\n"}, {"b.txt", "y\n"}};

// Takes its first list by value, so the shared AB stays as it is for the other cases.
Files with(Files files, const Files& more) {
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

// Standard output is appended to a file of the folder here, so the report is checked through
// expected_files and not through .output, which stays empty. Appending puts the message behind
// whatever the file held before.
TEST(StandardFilesTest, StandardOutputsFileIsOpenForWriting) {
  // Files that are not there beforehand, such as x.pag or the target of link.pag, are created by
  // the runner's own open of standard output, so they exist by the time veskan looks at them. A
  // refusal that comes midway keeps earlier work: when log.txt is refused as the second component,
  // o.pag still holds a.txt.
  runCases({
      {.name = "page refuses to create the paged file that standard output appends to",
       .scenario = {.files = with(AB, {{"old.pag", OLD}}),
                    .args = {"page", "a.txt", "b.txt", "old.pag"},
                    .output_appended_to = "old.pag"},
       .status = 1,
       .expected_files = {{"old.pag", OLD + " PAGE: Cannot create old.pag\n"}}},
      {.name = "another name of standard output's file is refused too",
       .scenario = {.files = AB,
                    .args = {"page", "a.txt", "b.txt", "/dev/stdout"},
                    .output_appended_to = "x.pag"},
       .status = 1,
       .expected_files = {{"x.pag", " PAGE: Cannot create /dev/stdout\n"}}},
      {.name = "and so is a link to it",
       .scenario = {.files = AB,
                    .links = {{"link.pag", "log.txt"}},
                    .args = {"page", "a.txt", "link.pag"},
                    .output_appended_to = "log.txt"},
       .status = 1,
       .expected_files = {{"log.txt", " PAGE: Cannot create link.pag\n"}}},
      {.name = "include refuses to create standard output's file",
       .scenario = {.files = {{"p.pag", OLD}},
                    .args = {"include", "p.pag", "p.inc"},
                    .output_appended_to = "p.inc"},
       .status = 1,
       .expected_files = {{"p.inc", " INCLUDE: Cannot create p.inc\n"}}},
      {.name = "unpage refuses to create a component that is standard output's file",
       .scenario = {.files = {{"p.pag", OLD}, {"a.txt", "mine\n"}},
                    .args = {"unpage", "p.pag"},
                    .output_appended_to = "a.txt"},
       .status = 1,
       .expected_files = {{"a.txt", "mine\n UNPAGE: Cannot create a.txt\n"}}},
      {.name = "list does not read the paged file that standard output appends to",
       .scenario = {.files = {{"p.pag", OLD}},
                    .args = {"list", "p.pag"},
                    .output_appended_to = "p.pag"},
       .status = 1,
       .expected_files = {{"p.pag", OLD + " LIST: Unexpected Error\n"}}},
      {.name = "check does not read standard output's file",
       .scenario = {.files = {{"log.txt", "x\n"}},
                    .args = {"check", "log.txt"},
                    .output_appended_to = "log.txt"},
       .status = 1,
       .expected_files = {{"log.txt", "x\n CHECK: Unexpected Error\n"}}},
      {.name = "page does not read standard output's file as a component",
       .scenario = {.files = AB,
                    .args = {"page", "a.txt", "log.txt", "o.pag"},
                    .output_appended_to = "log.txt"},
       .status = 1,
       .expected_files = {{"log.txt", " Adding a.txt -- 1 Lines\n PAGE: Unexpected Error\n"},
                          {"o.pag", component("a.txt", {"x"})}}},
      {.name = "standard output on /dev/null is no file of the run",
       .scenario = {.files = AB,
                    .args = {"page", "a.txt", "/dev/stdout"},
                    .output_to = "/dev/null"}},
  });
}

TEST(StandardFilesTest, StandardInputsFileIsOpenForReading) {
  // The name ../stdin leads to the file the runner feeds to the shell, one level above the work
  // folder. The same text is stored in same.txt, so equal checksums show that the shell's input
  // file is read whole, although the shell is itself partway through it. The expected 43 depends
  // on this text and may change when it is edited. The refused page does not end the session; the
  // final x does.
  const std::string commands = "c ../stdin\nc same.txt\np a.txt ../stdin\nx\n";
  runCases({
      {.name = "the shell's input file cannot be created, but can be read",
       .scenario = {.files = with(AB, {{"same.txt", commands}}), .input = commands},
       .output = START + " Veskan Checksum (Hash) of ../stdin is 43\n" + PROMPT +
                 " Veskan Checksum (Hash) of same.txt is 43\n" + PROMPT +
                 " PAGE: Cannot create ../stdin\n" + PROMPT},
  });
}

// Standard output on a pipe is no regular file: /dev/stdout takes the paged file, and the
// console's text comes between its lines in the order both were written.
TEST(StandardFilesTest, APipeStaysWritable) {
  // Started through LiveVeskan because run always gives standard output a file or device opened by
  // name, never a pipe.
  const test::TempFolder folder{"veskan-standard-files"};
  writeFile(folder.path() / "a.txt", "x\n");
  LiveVeskan veskan(folder.path(), {"page", "a.txt", "/dev/stdout"});
  EXPECT_EQ(veskan.wait(), 0);
  // The header comes first, then the console's " Adding a.txt", then the component's line, and
  // last the count, which is known only once the component has been read. Lines of the paged file
  // end in \r\n, console lines in \n, which tells the two apart.
  EXPECT_EQ(veskan.output(),
            "--::::::::::\r\n--a.txt\r\n--::::::::::\r\n Adding a.txtx\r\n -- 1 Lines\n");
}

}  // namespace
}  // namespace veskan::testing
