/*
 * Checks the life of an output file: opening, the dialogue for a new name, buffered lines, failed
 * writes and closing. Most tests share the fixture's console, whose ordered view makes the file
 * hand over its held bytes before console text is written, so a disk error can come out of a
 * console write. The last test puts the file and the console on one pipe to compare the order of
 * all bytes.
 */
#include "files/output_file.h"

#include <filesystem>

#include "file_fixture.h"
#include "files/input_file.h"
#include "general/failures.h"
#include "platform/failure.h"
#include "support/console_pipe.h"

namespace veskan {
namespace {

using OutputFileTest = FileFixture;

TEST_F(OutputFileTest, WritesLinesWithCarriageReturnAndLineFeed) {
  OutputFile output(file_system_, ordered());
  EXPECT_THROW(output.write("x"), OutputFile::FileNotOpen);
  EXPECT_THROW(output.close(), OutputFile::FileNotOpen);
  write("f", "old contents that are replaced\n");
  output.open(path("f"));
  EXPECT_THROW(output.open(path("g")), OutputFile::FileAlreadyOpen);
  output.write("");
  output.write(convert("line"));
  // A line that is too long is refused whole: the file stays open and none of its bytes show up
  // below.
  EXPECT_THROW(output.write(std::string(201, 'w')), RangeError);
  output.close();
  EXPECT_EQ(read("f"), "\r\nline\r\n");
  EXPECT_THROW(output.close(), OutputFile::FileNotOpen);
  EXPECT_FALSE(std::filesystem::exists(path("g")));
}

TEST_F(OutputFileTest, BufferedBytesReachTheFileBeforeTheConsoleIsUsed) {
  OutputFile output(file_system_, ordered());
  output.open(path("f"));
  output.write("first");
  // The line is still held in memory here; the console write that follows is what moves it to the
  // file.
  EXPECT_EQ(read("f"), "");
  ordered().write("progress");
  EXPECT_EQ(read("f"), "first\r\n");
  output.close();
}

TEST_F(OutputFileTest, DiskFullAtTheFlushPointAndTheHandleStillCloses) {
  OutputFile output(file_system_, ordered());
  output.open("/dev/full");
  output.write("lost");
  // Every write to /dev/full fails with a full disk, but output.write() only buffers, so the error
  // surfaces here. The console text is not shown either: the final output lacks " Adding x".
  EXPECT_THROW(ordered().write(" Adding x"), OutputFile::DiskFull);
  output.write("lost again");
  EXPECT_THROW(output.close(), OutputFile::DiskFull);
  EXPECT_FALSE(output.isOpen());
  // Closed, even by a failed close, the file no longer takes part in the console's order.
  EXPECT_NO_THROW(ordered().write(" -- 0 Lines"));
  output.open(path("next"));
  output.close();
  EXPECT_EQ(consoleOutput(), " -- 0 Lines");
}

// A folder as the name fails at once, while a name in a missing folder starts the dialogue tested
// below.
TEST_F(OutputFileTest, RefusedNamesRaiseCannotCreateWithoutDialogue) {
  OutputFile output(file_system_, ordered());
  EXPECT_THROW(output.open(folder_.string()), OutputFile::CannotCreateFile);
  EXPECT_EQ(consoleOutput(), "");
}

TEST_F(OutputFileTest, NewNameDialogue) {
  const struct {
    const char* name;
    std::string input;
    std::string console;
    std::string created;  // empty: the open fails
  } cases[] = {
      {"good answer", "answer\n", " Cannot create NAME\n Enter New File Name: ", "answer"},
      {"second bad answer", "nodir/b\nanswer\n",
       " Cannot create NAME\n Enter New File Name:  Cannot create nodir/b\n Enter New File Name: ",
       "answer"},
      {"empty answer", "\nanswer\n",
       " Cannot create NAME\n Enter New File Name:  Cannot create \n Enter New File Name: ",
       "answer"},
      {"81 characters", std::string(81, 'a') + "\n",
       " Cannot create NAME\n Enter New File Name: ", std::string(80, 'a')},
      {"end of input after one empty answer", "",
       " Cannot create NAME\n Enter New File Name:  Cannot create \n Enter New File Name: ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This replaces the console and empties its output file, so it must come before the output
    // file is built on ordered(). With no input, the first prompt yields an empty answer and the
    // second raises EndError.
    setInput(c.input);
    OutputFile output(file_system_, ordered());
    const std::string bad = path("nodir/x");
    // The answers are relative names, so they are created in the working directory.
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
    if (c.created.empty()) {
      EXPECT_THROW(output.open(bad), platform::EndError);
    } else {
      output.open(bad);
      output.close();
      EXPECT_TRUE(std::filesystem::exists(path(c.created)));
    }
    std::string expected = c.console;
    // The search is case-sensitive, so it finds the placeholder and not the "Name" of the prompt.
    expected.replace(expected.find("NAME"), 4, bad);
    EXPECT_EQ(consoleOutput(), expected);
  }
}

// A name that links out of the working folder is refused; the same name typed as the
// answer is the user's own and is created as typed, through the link.
TEST_F(OutputFileTest, ANameBeneathTheFolderThatLinksOutAsksAndTheAnswerIsCreatedAsTyped) {
  write("outside.txt", "precious\n");
  std::filesystem::create_directory(path("work"));
  std::filesystem::create_symlink("../outside.txt", path("work/out.txt"));
  setInput("out.txt\n");
  ASSERT_EQ(::chdir(path("work").c_str()), 0);
  OutputFile output(file_system_, ordered());
  output.openBeneath("out.txt");
  output.write("typed");
  output.close();
  EXPECT_EQ(consoleOutput(), " Cannot create out.txt\n Enter New File Name: ");
  EXPECT_EQ(read("outside.txt"), "typed\r\n");
}

TEST_F(OutputFileTest, PendingRestOfALongAnswerIsTheNextConsoleLine) {
  // An answer takes at most 80 characters, which the n's use up; "rest" stays unread in the same
  // console.
  setInput(std::string(80, 'n') + "rest\n");
  ASSERT_EQ(::chdir(folder_.c_str()), 0);
  OutputFile output(file_system_, ordered());
  output.open(path("nodir/x"));
  output.close();
  Line line;
  console().readLine(line);
  EXPECT_EQ(convert(line), "rest");
}

TEST_F(OutputFileTest, OpenFilesExcludeEachOther) {
  write("f", "keep\n");
  std::filesystem::create_symlink(path("f"), path("link"));
  std::filesystem::create_directory(path("sub"));
  InputFile input(file_system_);
  OutputFile output(file_system_, ordered());
  input.open(path("f"));
  // All three names lead to the file open for input, so the check cannot rest on comparing names.
  // The refusal must also come before the file is emptied, as "keep" is still there afterwards.
  for (const std::string& name : {path("f"), path("link"), path("sub/../f")}) {
    EXPECT_THROW(output.open(name), OutputFile::CannotCreateFile) << name;
  }
  input.close();
  EXPECT_EQ(read("f"), "keep\n");

  output.open(path("link"));
  EXPECT_THROW(input.open(path("f")), platform::UseError);
  output.close();
  input.open(path("f"));
  input.close();
  // Opening for output emptied the file through the link, and nothing was written.
  EXPECT_EQ(read("f"), "");
}

}  // namespace
}  // namespace veskan

namespace veskan {
namespace {

TEST(OutputFileOrderTest, StandardOutputAsTheOutputFileKeepsTheOrderOfAllBytes) {
  test::ConsolePipe pipe;
  {
    Console console(pipe.input(), pipe.output());
    platform::FileSystem file_system;
    OrderedConsole ordered(console);
    OutputFile output(file_system, ordered);
    // This opens the console's own pipe a second time. File and console bytes now meet in one
    // stream, so text held back by either side past the other's next write would appear out of
    // order.
    output.open("/proc/self/fd/" + std::to_string(pipe.output()));
    output.write("header");
    ordered.write(" Adding ");
    output.write("text");
    ordered.writeLine(" -- 1 Lines");
    output.close();
    console.flush();
  }
  EXPECT_EQ(pipe.drain(), "header\r\n Adding text\r\n -- 1 Lines\n");
}

}  // namespace
}  // namespace veskan
