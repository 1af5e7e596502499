// Each errno that opening, reading or writing a file can give, end to end: the system's own
// refusal, met as an ordinary user where permissions decide, and the exact report and exit
// status it leads to. A case this machine cannot give is skipped with the reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "case_table.h"
#include "paged_format.h"

namespace veskan::testing {
namespace {

const Files AB = {{"a.txt", "x\n"}, {"b.txt", "y\n"}};
const std::string PAGED = component("a.txt", {"x"});
// A name part longer than a folder entry can hold; longer than a line too, so it is reached
// through a link.
const Files TOO_LONG = {{"long", std::string(300, 'n')}};

// Runs the cases, or skips the test when this machine cannot confine them as they ask.
#define RUN_ERRNO_CASES(...)                                          \
  do {                                                                \
    const std::vector<Case> cases = __VA_ARGS__;                      \
    for (const Case& c : cases) {                                     \
      const std::string why = whyUnavailable(c.scenario.confinement); \
      if (!why.empty()) GTEST_SKIP() << c.name << ": " << why;        \
    }                                                                 \
    runCases(cases);                                                  \
  } while (false)

// A missing input ends the command with status 1, while an output in a missing folder makes veskan
// ask for another name and carry on with status 0. The reply comes from input and is not echoed,
// so the next report follows the prompt on the same line: of the two blanks, one ends the prompt
// and one begins the report.
TEST(ErrnoTest, Enoent) {
  RUN_ERRNO_CASES({
      {.name = "reading a missing file",
       .scenario = {.args = {"list", "missing.pag"}},
       .output = " LIST: File missing.pag not Found\n",
       .status = 1},
      {.name = "a missing include file",
       .scenario = {.files = AB, .args = {"page", "@missing.inc", "o"}},
       .output = "Include File @missing.inc not Found\n PAGE: Cannot open include file\n",
       .status = 1,
       .may_change = {"o"}},
      {.name = "creating in a missing folder asks for another name",
       .scenario = {.files = {{"p", PAGED}},
                    .args = {"include", "p", "no/o.inc"},
                    .input = "o.inc\n"},
       .output = " Cannot create no/o.inc\n Enter New File Name:  a.txt -- 1 Lines\n",
       .may_change = {"o.inc"}},
  });
}

// A path that goes on below the regular file a.txt gives ENOTDIR, and both outcomes match Enoent.
// The second case packs b.txt into o, the name read from input, and runCases also checks that
// a.txt keeps its bytes.
TEST(ErrnoTest, Enotdir) {
  RUN_ERRNO_CASES({
      {.name = "reading below a file",
       .scenario = {.files = AB, .args = {"check", "a.txt/x"}},
       .output = " CHECK: File a.txt/x not Found\n",
       .status = 1},
      {.name = "creating below a file asks for another name",
       .scenario = {.files = AB, .args = {"page", "b.txt", "a.txt/o"}, .input = "o\n"},
       .output = " Cannot create a.txt/o\n Enter New File Name:  Adding b.txt -- 1 Lines\n",
       .expected_files = {{"o", component("b.txt", {"y"})}}},
  });
}

// Only the link's target is too long: the link itself can be made, and opening it makes the system
// look up a name of 300 characters where Linux file systems commonly allow 255. In the last case
// the text goes to b, yet the report still says long, because it names the component and not the
// file written.
TEST(ErrnoTest, Enametoolong) {
  RUN_ERRNO_CASES({
      {.name = "reading a name too long for the system",
       .scenario = {.links = TOO_LONG, .args = {"list", "long"}},
       .output = " LIST: File long not Found\n",
       .status = 1},
      {.name = "an include file whose name is too long",
       .scenario = {.files = AB, .links = TOO_LONG, .args = {"page", "@long", "o"}},
       .output = "Include File @long not Found\n PAGE: Cannot open include file\n",
       .status = 1,
       .may_change = {"o"}},
      {.name = "creating under a name too long asks for another",
       .scenario = {.files = {{"p", component("long", {"x"})}},
                    .links = TOO_LONG,
                    .args = {"unpage", "p"},
                    .input = "b\n"},
       .output = " Cannot create long\n Enter New File Name:  Extracting long -- 1 Lines\n",
       .expected_files = {{"b", "x\r\n"}}},
  });
}

// Root passes over permission bits, so a run started as root changes to the ordinary user. A
// component given on the command line leads only to the general PAGE error, while one named in an
// include file is reported by name. In both cases o is left empty, because it was created before
// the component was opened. A refused creation ends the command and, unlike a missing folder, asks
// for no other name.
TEST(ErrnoTest, Eacces) {
  RUN_ERRNO_CASES({
      {.name = "reading a file the user may not read",
       .scenario = {.files = {{"p", PAGED}},
                    .args = {"list", "p"},
                    .confinement = {.as_user = true, .modes = {{"p", 0200}}}},
       .output = " LIST: Unexpected Error\n",
       .status = 1},
      {.name = "an include file the user may not read",
       .scenario = {.files = {{"a.txt", "x\n"}, {"l.inc", "a.txt\n"}},
                    .args = {"page", "@l.inc", "a.txt", "o"},
                    .confinement = {.as_user = true, .modes = {{"l.inc", 0}}}},
       .output = "Unexpected error with Include File @l.inc\n PAGE: Cannot open include file\n",
       .status = 1,
       .may_change = {"o"}},
      {.name = "a component the user may not read",
       .scenario = {.files = AB,
                    .args = {"page", "a.txt", "b.txt", "o"},
                    .confinement = {.as_user = true, .modes = {{"a.txt", 0}}}},
       .output = " PAGE: Unexpected Error\n",
       .status = 1,
       .expected_files = {{"o", ""}}},
      {.name = "a component named in an include file that the user may not read",
       .scenario = {.files = {{"a.txt", "x\n"}, {"b.txt", "y\n"}, {"l.inc", "a.txt\nb.txt\n"}},
                    .args = {"page", "@l.inc", "o"},
                    .confinement = {.as_user = true, .modes = {{"a.txt", 0}}}},
       .output = " Unexpected Error During Processing of Component File a.txt\n",
       .status = 1,
       .expected_files = {{"o", ""}}},
      {.name = "creating a file the user may not write",
       .scenario = {.files = {{"p", PAGED}, {"o.inc", "old\n"}},
                    .args = {"include", "p", "o.inc"},
                    .confinement = {.as_user = true, .modes = {{"o.inc", 0444}}}},
       .output = " INCLUDE: Cannot create o.inc\n",
       .status = 1},
      {.name = "creating in a folder the user may not write",
       .scenario = {.files = {{"p", PAGED}},
                    .folders = {"ro"},
                    .args = {"include", "p", "ro/o.inc"},
                    .confinement = {.as_user = true, .modes = {{"ro", 0555}}}},
       .output = " INCLUDE: Cannot create ro/o.inc\n",
       .status = 1},
  });
}

// The immutable flag refuses what the mode 0777 of the tmpfs would allow. In the second case the
// empty name makes the mounted folder itself immutable, so no file can be created in it. Mounting
// needs root; without it the macro skips the whole test, not single cases. The folder m is listed
// because a mount needs an existing place.
TEST(ErrnoTest, Eperm) {
  RUN_ERRNO_CASES({
      {.name = "creating over an immutable file",
       .scenario = {.files = AB,
                    .folders = {"m"},
                    .args = {"page", "a.txt", "m/o"},
                    .confinement = {.as_user = true,
                                    .mounts = {{.folder = "m",
                                                .files = {{"o", "old\n"}},
                                                .immutable = {"o"}}}}},
       .output = " PAGE: Cannot create m/o\n",
       .status = 1},
      {.name = "unpacking into an immutable folder",
       .scenario = {.files = {{"p", component("m/a.txt", {"x"})}},
                    .folders = {"m"},
                    .args = {"unpage", "p"},
                    .confinement = {.as_user = true,
                                    .mounts = {{.folder = "m", .files = {}, .immutable = {""}}}}},
       .output = " UNPAGE: Cannot create m/a.txt\n",
       .status = 1},
  });
}

TEST(ErrnoTest, Erofs) {
  // The file o is written before the file system turns read-only, so the cases find it with its
  // old bytes.
  const Confinement read_only = {
      .as_user = true, .mounts = {{.folder = "r", .files = {{"o", "old\n"}}, .read_only = true}}};
  // The 63 is the sum of the codes in old, less 128 whenever it reaches 128: o gives 111, l makes
  // 219 and so 91, d makes 191 and so 63. The newline is a code below 33 and is not counted.
  RUN_ERRNO_CASES({
      {.name = "creating a new file on a read-only file system",
       .scenario = {.files = {{"p", PAGED}},
                    .folders = {"r"},
                    .args = {"include", "p", "r/new.inc"},
                    .confinement = read_only},
       .output = " INCLUDE: Cannot create r/new.inc\n",
       .status = 1},
      {.name = "replacing a file on a read-only file system",
       .scenario = {.files = AB,
                    .folders = {"r"},
                    .args = {"page", "a.txt", "r/o"},
                    .confinement = read_only},
       .output = " PAGE: Cannot create r/o\n",
       .status = 1},
      {.name = "reading from a read-only file system works",
       .scenario = {.folders = {"r"}, .args = {"check", "r/o"}, .confinement = read_only},
       .output = " Veskan Checksum (Hash) of r/o is 63\n"},
  });
}

// These refusals hold for root too, so no change of user is needed. On Linux a folder can be
// opened for reading and only the read fails, so check reports an unexpected error and not a
// missing file.
TEST(ErrnoTest, Eisdir) {
  RUN_ERRNO_CASES({
      {.name = "creating a file where a folder is",
       .scenario = {.files = {{"p", PAGED}}, .folders = {"d"}, .args = {"include", "p", "d"}},
       .output = " INCLUDE: Cannot create d\n",
       .status = 1},
      {.name = "unpacking a component where a folder is",
       .scenario = {.files = {{"p", PAGED}}, .folders = {"a.txt"}, .args = {"unpage", "p"}},
       .output = " UNPAGE: Cannot create a.txt\n",
       .status = 1},
      {.name = "reading a folder",
       .scenario = {.folders = {"d"}, .args = {"check", "d"}},
       .output = " CHECK: Unexpected Error\n",
       .status = 1},
  });
}

// Include files i0 to i{depth - 1}, each naming the next; the last names a.txt.
Files includeChain(int depth) {
  // a.txt is there at every depth. For depth 2, k = 0 writes @i1 into i0, and k = 1 is the last
  // and writes a.txt into i1.
  Files files = {{"a.txt", "x\n"}};
  for (int k = 0; k < depth; ++k) {
    const bool last = k + 1 == depth;
    files.push_back(
        {"i" + std::to_string(k), last ? "a.txt\n" : "@i" + std::to_string(k + 1) + "\n"});
  }
  return files;
}

// Descriptors 0 to 2 are taken; a limit of n leaves veskan n - 3 of its own.
TEST(ErrnoTest, Emfile) {
  // With a limit of 6, three descriptors are free. In the first case o, i0 and i1 take them, since
  // an include file stays open while the one it names is read, and i2 fails. In the second the
  // same three are taken and a.txt fails. With a limit of 4, p takes the only one and o cannot be
  // created.
  RUN_ERRNO_CASES({
      {.name = "include files nested beyond the open-file limit",
       .scenario = {.files = includeChain(4),
                    .args = {"page", "@i0", "o"},
                    .confinement = {.as_user = true, .open_files = 6}},
       // No component name has been read when the nested include file fails.
       .output = "Unexpected error with Include File @i2\n"
                 " Unexpected Error During Processing of Component File \n",
       .status = 1,
       .expected_files = {{"o", ""}}},
      {.name = "a component beyond the open-file limit",
       .scenario = {.files = includeChain(2),
                    .args = {"page", "@i0", "o"},
                    .confinement = {.as_user = true, .open_files = 6}},
       .output = " Unexpected Error During Processing of Component File a.txt\n",
       .status = 1,
       .expected_files = {{"o", ""}}},
      {.name = "the paged file beyond the open-file limit",
       .scenario = {.files = {{"p", PAGED}},
                    .args = {"include", "p", "o"},
                    .confinement = {.as_user = true, .open_files = 4}},
       .output = " INCLUDE: Cannot create o\n",
       .status = 1},
  });
}

TEST(ErrnoTest, Enfile) {
  using Opens = Confinement::Opens;
  // ENFILE means that the system-wide file table is full, a state that would affect the whole
  // machine; here the filter returns the errno instead. READING spares opens with O_CREAT, so page
  // still creates o before i0 fails, which leaves o empty.
  const Confinement reading = {
      .as_user = true, .failed_opens = ENFILE, .which_opens = Opens::READING};
  // Here p opens as usual and only the creation of o fails.
  const Confinement creating = {
      .as_user = true, .failed_opens = ENFILE, .which_opens = Opens::CREATING};
  RUN_ERRNO_CASES({
      {.name = "reading when the system has no file free",
       .scenario = {.files = {{"p", PAGED}}, .args = {"list", "p"}, .confinement = reading},
       .output = " LIST: Unexpected Error\n",
       .status = 1},
      {.name = "an include file when the system has no file free",
       .scenario = {.files = includeChain(1), .args = {"page", "@i0", "o"}, .confinement = reading},
       .output = "Unexpected error with Include File @i0\n PAGE: Cannot open include file\n",
       .status = 1,
       .expected_files = {{"o", ""}}},
      {.name = "creating when the system has no file free",
       .scenario = {.files = {{"p", PAGED}},
                    .args = {"include", "p", "o"},
                    .confinement = creating},
       .output = " INCLUDE: Cannot create o\n",
       .status = 1},
  });
}

TEST(ErrnoTest, Enospc) {
  const std::string big(100000, 'x');
  // The 100000 characters cannot fit into 16k, that is 16384 bytes; the component's report has
  // begun by then, so the error follows on the same line without a count. With nr_inodes=2 the
  // root folder of the tmpfs takes one inode and f the other, so creating o.inc already fails. The
  // device /dev/full can be opened, but writes to it fail with ENOSPC.
  RUN_ERRNO_CASES({
      {.name = "writing onto a full file system",
       .scenario = {.files = {{"big.txt", big + "\n"}},
                    .folders = {"s"},
                    .args = {"page", "big.txt", "s/o"},
                    .confinement = {.as_user = true,
                                    .mounts = {{.folder = "s", .options = "size=16k"}}}},
       .output = " Adding big.txt PAGE: Unexpected Error\n",
       .status = 1},
      {.name = "creating on a file system with no inode free",
       .scenario = {.files = {{"p", PAGED}},
                    .folders = {"s"},
                    .args = {"include", "p", "s/o.inc"},
                    .confinement = {.as_user = true,
                                    .mounts = {{.folder = "s",
                                                .options = "nr_inodes=2",
                                                .files = {{"f", ""}}}}}},
       .output = " INCLUDE: Unexpected Error\n",
       .status = 1},
      {.name = "writing onto the full device",
       .scenario = {.files = {{"p", PAGED}}, .args = {"include", "p", "/dev/full"}},
       .output = " INCLUDE: Unexpected Error\n",
       .status = 1},
  });
}

TEST(ErrnoTest, Eloop) {
  // Each pair is a link's name and its target, so l1 and l2 lead to each other and the kernel
  // gives up with ELOOP.
  const Files loop = {{"l1", "l2"}, {"l2", "l1"}};
  // A loop counts as an unexpected error even when creating, where a refused permission says
  // Cannot create. The links are no regular files, so the snapshot after the run passes over them.
  RUN_ERRNO_CASES({
      {.name = "reading through a loop of links",
       .scenario = {.links = loop, .args = {"list", "l1"}},
       .output = " LIST: Unexpected Error\n",
       .status = 1},
      {.name = "an include file through a loop of links",
       .scenario = {.files = AB, .links = loop, .args = {"page", "@l1", "o"}},
       .output = "Unexpected error with Include File @l1\n PAGE: Cannot open include file\n",
       .status = 1,
       .may_change = {"o"}},
      {.name = "creating through a loop of links",
       .scenario = {.files = {{"p", PAGED}}, .links = loop, .args = {"include", "p", "l1"}},
       .output = " INCLUDE: Unexpected Error\n",
       .status = 1},
  });
}

}  // namespace
}  // namespace veskan::testing
