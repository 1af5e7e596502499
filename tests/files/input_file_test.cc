/*
 * Checks the input file's states, closed, open and past its last line, and the exception that a
 * call out of turn raises. A refused open leaves the object closed, so one object can try name
 * after name.
 */
#include "files/input_file.h"

#include <sys/stat.h>

#include "file_fixture.h"
#include "platform/failure.h"

namespace veskan {
namespace {

using InputFileTest = FileFixture;

TEST_F(InputFileTest, ReadsLinesAndReportsStateErrors) {
  write("f", "abc\n\n");
  InputFile input(file_system_);
  Line line;
  EXPECT_THROW(input.read(line), InputFile::FileNotOpen);
  EXPECT_THROW(input.endOfFile(), InputFile::FileNotOpen);
  EXPECT_THROW(input.close(), InputFile::FileNotOpen);
  input.open(path("f"));
  EXPECT_THROW(input.open(path("f")), InputFile::FileAlreadyOpen);
  EXPECT_FALSE(input.endOfFile());
  input.read(line);
  EXPECT_EQ(convert(line), "abc");
  // True with a line still to come: what is left is one empty line at the end, which read gives
  // before it raises.
  EXPECT_TRUE(input.endOfFile());
  input.read(line);
  EXPECT_EQ(line.length, 0);
  EXPECT_THROW(input.read(line), InputFile::ReadPastEndOfFile);
  EXPECT_TRUE(input.endOfFile());
  input.close();
  EXPECT_THROW(input.close(), InputFile::FileNotOpen);
}

TEST_F(InputFileTest, NamesThatCannotBeOpened) {
  write("plain", "x");
  InputFile input(file_system_);
  // The length 3 keeps the NUL inside the name, and 300 characters pass the usual limit of 255 for
  // one name.
  for (const std::string& name : {path("missing"), path("nodir/x"), path("plain/x"), std::string(),
                                  std::string("a\0b", 3), path(std::string(300, 'n'))}) {
    EXPECT_THROW(input.open(name), InputFile::FileNotFound) << name;
    EXPECT_FALSE(input.isOpen());
  }
  EXPECT_THROW(input.open(folder_.string()), platform::UseError);
  EXPECT_FALSE(input.isOpen());
}

TEST_F(InputFileTest, FreshOpenAfterCloseStartsAtTheTop) {
  write("f", "one\ntwo\n");
  InputFile input(file_system_);
  Line line;
  input.open(path("f"));
  input.read(line);
  input.close();
  input.open(path("f"));
  input.read(line);
  EXPECT_EQ(convert(line), "one");
  input.close();
}

}  // namespace
}  // namespace veskan
