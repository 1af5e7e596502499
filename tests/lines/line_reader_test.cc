/*
 * Checks how LineReader cuts bytes into lines, first with a table of inputs and then with
 * sequences of calls on one reader. Two helpers start a fresh reader on a StringSource and collect
 * converted lines, one stopping at endOfFile() and the other at NoLineLeft. The table holds an
 * expectation for each, because endOfFile() can already be true while read still has an empty line
 * to deliver. All tests but the one with a failing source repeat their checks for every entry of
 * EVERY_FORM.
 */
#include "lines/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "lines/kernel_sets.h"
#include "support/string_source.h"

namespace veskan::lines {
namespace {

using test::StringSource;
using test::WHOLE;
using Lines = std::vector<std::string>;

// The plain form and every kernel set that runs here.
const std::vector<Forms> EVERY_FORM = test::formsHere();

// The lines a caller sees that reads while endOfFile() is false.
Lines loopLines(const std::string& bytes, std::size_t buffer_size,
                const std::vector<std::size_t>& chunks, Forms forms) {
  StringSource source(bytes, chunks);
  LineReader reader(buffer_size, forms);
  reader.start(source);
  Lines lines;
  Line line;
  // Asking before each read hides a last empty line: "abc\n\n" gives only "abc" here, while
  // allReads gives "abc" and "".
  while (!reader.endOfFile()) {
    reader.read(line);
    lines.push_back(convert(line));
  }
  return lines;
}

// Every line read delivers until it throws NoLineLeft.
Lines allReads(const std::string& bytes, Forms forms) {
  StringSource source(bytes);
  LineReader reader(64, forms);
  reader.start(source);
  Lines lines;
  Line line;
  // The exception is the only way out, so even an empty input yields one empty line before the
  // loop ends.
  for (;;) {
    try {
      reader.read(line);
    } catch (const NoLineLeft&) {
      return lines;
    }
    lines.push_back(convert(line));
  }
}

// Defined ahead of CASES, whose initialisers copy it: objects at namespace scope in one file are
// initialised in order of definition.
const std::string A200(200, 'a');

// Where the two expectations differ in this table, reads has exactly one line more than loop, an
// empty one at the end.
struct Case {
  const char* name;
  std::string bytes;
  Lines loop;   // what the endOfFile loop sees
  Lines reads;  // what plain reads deliver before NoLineLeft
};

// A line of 200 characters is delivered before its line end is taken, so that line end then ends
// an empty line: 200 characters and "\nz\n" give the 200, "" and "z", but 199 give no empty line.
// Dropped carriage returns do not count towards the 200. One form feed right after a line feed is
// skipped, and a second one ends a line.
const Case CASES[] = {
    {"empty file", "", {}, {""}},
    {"single line feed", "\n", {}, {""}},
    {"no final line feed", "abc", {"abc"}, {"abc"}},
    {"final line feed", "abc\n", {"abc"}, {"abc"}},
    {"final empty line hidden", "abc\n\n", {"abc"}, {"abc", ""}},
    {"two final empty lines", "abc\n\n\n", {"abc", ""}, {"abc", "", ""}},
    {"final empty line, then a form feed", "a\n\n\f", {"a"}, {"a", ""}},
    {"final empty line, then Ctrl-Z", "a\n\n\x1a", {"a"}, {"a", ""}},
    {"final empty line, then a carriage return", "a\n\n\r", {"a"}, {"a", ""}},
    {"final empty CR LF line, then Ctrl-Z", "a\r\n\r\n\x1a", {"a"}, {"a", ""}},
    {"carriage returns and ctrl-z dropped", "a\rb\r\nc\x1a\r\n", {"ab", "c"}, {"ab", "c"}},
    {"only carriage returns", "\r\r", {}, {""}},
    {"carriage return last", "ab\r", {"ab"}, {"ab"}},
    {"form feed after line feed skipped", "a\n\fb\n", {"a", "b"}, {"a", "b"}},
    {"form feed after CR LF skipped", "a\r\n\fb\r\n", {"a", "b"}, {"a", "b"}},
    {"form feed inside a line splits it", "ab\fcd\n", {"ab", "cd"}, {"ab", "cd"}},
    {"form feed first ends an empty line", "\fa\n", {"", "a"}, {"", "a"}},
    {"second form feed ends an empty line", "a\n\f\fb", {"a", "", "b"}, {"a", "", "b"}},
    {"form feed last ends no further line", "a\f", {"a"}, {"a"}},
    {"lone form feed", "\f", {}, {""}},
    {"line feed then form feed at end", "a\n\f", {"a"}, {"a"}},
    {"tabs and controls kept", "\ta\x01\x7f\xff\n", {"\ta\x01\x7f\xff"}, {"\ta\x01\x7f\xff"}},
    {"199",
     std::string(199, 'a') + "\nz",
     {std::string(199, 'a'), "z"},
     {std::string(199, 'a'), "z"}},
    {"200 then more", A200 + "\nz\n", {A200, "", "z"}, {A200, "", "z"}},
    {"200 at the end", A200 + "\n", {A200}, {A200, ""}},
    {"200 without line feed", A200, {A200}, {A200, ""}},
    {"201", A200 + "b\n", {A200, "b"}, {A200, "b"}},
    {"400", A200 + A200 + "\nz", {A200, A200, "", "z"}, {A200, A200, "", "z"}},
    {"450",
     A200 + A200 + std::string(50, 'c'),
     {A200, A200, std::string(50, 'c')},
     {A200, A200, std::string(50, 'c')}},
    {"carriage return splitting a 200 line",
     std::string(100, 'a') + "\r" + std::string(100, 'a') + "\r\nz",
     {A200, "", "z"},
     {A200, "", "z"}},
};

TEST(LineReaderTest, LineRules) {
  for (const Forms forms : EVERY_FORM) {
    for (const Case& c : CASES) {
      // Small buffers and chunks put refills inside pairs such as CR LF or a line feed and its
      // form feed; 4096 exceeds the longest input, 450 bytes.
      for (const std::size_t buffer : {std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, WHOLE}) {
          EXPECT_EQ(loopLines(c.bytes, buffer, {chunk}, forms), c.loop)
              << c.name << " buffer " << buffer << " chunk " << chunk << " forms "
              << test::formsName(forms);
        }
      }
      EXPECT_EQ(allReads(c.bytes, forms), c.reads) << c.name;
    }
  }
}

TEST(LineReaderTest, EndOfFileConsumesNothingAndReadPastEndThrows) {
  for (const Forms forms : EVERY_FORM) {
    StringSource source("abc\n\n");
    LineReader reader(16, forms);
    reader.start(source);
    Line line;
    EXPECT_FALSE(reader.endOfFile());
    // Asked twice on purpose: had either call used up a byte, the read below would not give all of
    // "abc".
    EXPECT_FALSE(reader.endOfFile());
    reader.read(line);
    EXPECT_EQ(convert(line), "abc");
    EXPECT_TRUE(reader.endOfFile());
    reader.read(line);
    EXPECT_EQ(line.length, 0);
    EXPECT_TRUE(reader.endOfFile());
    EXPECT_THROW(reader.read(line), NoLineLeft);
    EXPECT_THROW(reader.read(line), NoLineLeft);
    EXPECT_TRUE(reader.endOfFile());
  }
}

TEST(LineReaderTest, SmallerCapacityLeavesTheRestPending) {
  for (const Forms forms : EVERY_FORM) {
    // The 80 n's fill the capacity exactly, so their line feed gives an empty line next. The 85
    // m's come as 80 and 5, and the line feed after the 5 ends that line, so "next" follows
    // directly.
    const std::string bytes = std::string(80, 'n') + "\n" + std::string(85, 'm') + "\nnext\n";
    StringSource source(bytes);
    LineReader reader(4096, forms);
    reader.start(source);
    Line line;
    reader.read(line, 80);
    EXPECT_EQ(line.length, 80);
    reader.read(line, 80);
    EXPECT_EQ(line.length, 0);
    reader.read(line, 80);
    EXPECT_EQ(convert(line), std::string(80, 'm'));
    reader.read(line, 200);
    EXPECT_EQ(convert(line), "mmmmm");
    reader.read(line, 200);
    EXPECT_EQ(convert(line), "next");
  }
}

TEST(LineReaderTest, StartingAgainReadsTheNewInputFromItsFirstByte) {
  for (const Forms forms : EVERY_FORM) {
    LineReader reader(8, forms);
    StringSource first("one\ntwo\nthree\n");
    reader.start(first);
    Line line;
    reader.read(line);
    EXPECT_EQ(convert(line), "one");
    EXPECT_FALSE(reader.endOfFile());
    StringSource second("\fx");
    // Restarting must forget both the unread lines of first and that a line feed was just taken,
    // or the leading form feed would be skipped and "x" would come first.
    reader.start(second);
    reader.read(line);
    EXPECT_EQ(line.length, 0);  // a form feed first ends an empty line, as in a new file
    reader.read(line);
    EXPECT_EQ(convert(line), "x");
    EXPECT_TRUE(reader.endOfFile());
  }
}

// A source whose second read fails once, as a read that a signal ends does.
class FailingOnce final : public ByteSource {
 public:
  struct Failed {};
  // The count goes up before the throw, so a retry is call 3 and gets "cd\n"; from call 4 on the
  // result is 0, the end of input. A chunk must fit the capacity, since bytes beyond it are not
  // kept for a later call.
  std::size_t readSome(char* buffer, std::size_t capacity) override {
    ++calls_;
    if (calls_ == 2) throw Failed();
    const std::string_view chunk = calls_ == 1 ? "ab\n" : calls_ == 3 ? "cd\n" : "";
    const std::size_t n = std::min(capacity, chunk.size());
    chunk.copy(buffer, n);
    return n;
  }

 private:
  int calls_ = 0;
};

TEST(LineReaderTest, AFailedReadTakesNoByteTwice) {
  FailingOnce source;
  LineReader reader(16);
  reader.start(source);
  Line line;
  reader.read(line);
  EXPECT_EQ(line.view(), "ab");
  // The first chunk is used up, so this read has to go to the source and meets the failure. The
  // reader must stay usable: the next read gives "cd", not "ab" again or an empty line.
  EXPECT_THROW(reader.read(line), FailingOnce::Failed);
  reader.read(line);
  EXPECT_EQ(line.view(), "cd");
  EXPECT_THROW(reader.read(line), NoLineLeft);
}

}  // namespace
}  // namespace veskan::lines
