// Where a reading of lines can be taken up: the places found are places where a reader
// reading from the input's start stands at a mark, right after a line feed.
#include "lines/line_marks.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lines/line_reader.h"
#include "support/string_source.h"

namespace veskan::lines {
namespace {

TEST(LineMarksTest, AfterALineFeedThatEndsALineWithCharacters) {
  struct Case {
    std::string bytes;
    std::size_t from;
    std::optional<std::size_t> place;
  };
  const std::vector<Case> cases = {
      {"ab\ncd\n", 0, 3},
      {"ab\r\ncd", 0, 4},      // one dropped byte before the line feed
      {"ab\x1a\ncd", 0, 4},    // Ctrl-Z is dropped as well
      {"ab\r\r\ncd\n", 0, 8},  // two dropped bytes: the line's end is not sure
      {"\n\nab\n", 0, 5},      // empty lines end no line with characters
      {"\f\nab\n", 0, 5},      // nor does a form feed
      {"a\f\nb\n", 0, 5},
      {"\nab", 0, std::nullopt},  // the first byte has nothing to look back at
      {"\r\nab\n", 0, 5},
      {"x\nab\ncd\n", 2, 5},  // from looks back, never finds before itself
      {"x\nab\ncd\n", 4, 5},
      {"ab\r\ncd\n", 3, 4},  // the look back reaches two bytes before from
      {"ab\ncd", 3, std::nullopt},
      {"abc", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"ab\n", 0, 3},  // the place may be the end of the bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.bytes) << " from " << c.from);
    EXPECT_EQ(markAfterLineEnd(c.bytes, c.from), c.place);
  }
}

// The marks of a reader that reads the input from its start, line by line.
std::set<std::uint64_t> marksAfterLineFeeds(const std::string& bytes) {
  test::StringSource source(bytes, 7);
  LineReader reader(64);
  reader.start(source);
  Line line;
  std::set<std::uint64_t> marks;
  while (!reader.endOfFile()) {
    reader.read(line);
    const std::optional<LineReader::Mark> here = reader.mark();
    if (here && here->previous == LineReader::Previous::A_LINE_FEED) marks.insert(here->offset);
  }
  return marks;
}

TEST(LineMarksTest, EveryPlaceFoundIsWhereAReaderStandsAtAMark) {
  std::mt19937 random(10);
  static constexpr char ALPHABET[] = {'a', 'b', ':', '\n', '\n', '\r', '\x1a', '\f'};
  for (int i = 0; i < 300; ++i) {
    std::string bytes;
    const int length = std::uniform_int_distribution<int>(0, 60)(random);
    for (int b = 0; b < length; ++b) {
      bytes += ALPHABET[std::uniform_int_distribution<std::size_t>(0, sizeof ALPHABET - 1)(random)];
      // Now and then characters that the reader delivers in stretches of its capacity, a
      // multiple of it never (the reader stands at no mark right after such a line).
      if (std::uniform_int_distribution<int>(0, 40)(random) == 0) bytes += std::string(150, 'c');
    }
    SCOPED_TRACE(testing::PrintToString(bytes));
    const std::set<std::uint64_t> marks = marksAfterLineFeeds(bytes);
    for (std::size_t from = 0; from <= bytes.size(); ++from) {
      const std::optional<std::size_t> place = markAfterLineEnd(bytes, from);
      if (place) {
        EXPECT_TRUE(marks.contains(*place)) << "from " << from << ": " << *place;
      }
    }
  }
}

TEST(LineMarksTest, CutsAfterAShortLineBegunByALineFeed) {
  const std::string line_199(199, 'x');
  const std::string line_200(200, 'x');
  struct Case {
    std::string bytes;
    std::size_t from;
    bool starts_input;
    std::optional<std::size_t> place;
  };
  const std::vector<Case> cases = {
      {"\nab\ncd", 0, false, 4},
      {"\nab\r\ncd", 0, false, 5},              // a carriage return before the line feed
      {"ab\ncd\n", 0, true, 3},                 // the input's first line
      {"ab\ncd\n", 0, false, 6},                // not sure where the first line began
      {"\nab\r\r\ncd\n", 0, false, 9},          // two carriage returns: a line of a special byte
      {"\na\x1a\nb\n", 0, false, 6},            // Ctrl-Z within the line
      {"\na\fb\ncd\n", 0, false, 8},            // a form feed ended a line before it
      {"\n\n\n", 0, false, std::nullopt},       // empty lines
      {"\n" + line_199 + "\n", 0, false, 201},  // the longest line
      {"\n" + line_199 + "\r\n", 0, false, 202},
      {"\n" + line_200 + "\nab\n", 0, false, 205},  // a line of the capacity is no cut
      {line_199 + "\n", 0, true, 200},
      {line_200 + "\n", 0, true, std::nullopt},
      {"\nab\ncd\n", 3, false, 4},  // from is the line feed itself
      {"\nab\ncd\n", 4, false, 7},
      {"\nab", 0, false, std::nullopt},
      {"", 0, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.bytes) << " from " << c.from);
    EXPECT_EQ(cutAfterShortLine(c.bytes, c.from, c.starts_input), c.place);
  }
}

// Reads bytes from mark on, line by line, in pieces of the reader's capacity.
std::vector<std::string> linesFrom(const std::string& bytes, const LineReader::Mark& mark) {
  test::StringSource source(bytes, 5);
  LineReader reader(64, Forms::PLAIN);
  reader.start(source, mark);
  std::vector<std::string> lines;
  Line line;
  while (!reader.endOfFile()) {
    reader.read(line);
    lines.emplace_back(line.view());
  }
  return lines;
}

// Reading the bytes before a cut alone, then the bytes after it from the cut on, gives the
// lines of the whole.
TEST(LineMarksTest, ReadingBothSidesOfACutIsReadingTheWhole) {
  std::mt19937 random(11);
  static constexpr char ALPHABET[] = {'a', 'b', '\n', '\n', '\r', '\x1a', '\f'};
  int cuts = 0;
  for (int i = 0; i < 300; ++i) {
    std::string bytes;
    const int length = std::uniform_int_distribution<int>(0, 80)(random);
    for (int b = 0; b < length; ++b) {
      bytes += ALPHABET[std::uniform_int_distribution<std::size_t>(0, sizeof ALPHABET - 1)(random)];
      if (std::uniform_int_distribution<int>(0, 30)(random) == 0) {
        bytes += std::string(std::uniform_int_distribution<std::size_t>(197, 201)(random), 'c');
      }
    }
    SCOPED_TRACE(testing::PrintToString(bytes));
    const std::vector<std::string> whole = linesFrom(bytes, {});
    for (std::size_t from = 0; from <= bytes.size(); ++from) {
      const std::optional<std::size_t> cut = cutAfterShortLine(bytes, from, true);
      if (!cut) continue;
      ++cuts;
      std::vector<std::string> parts = linesFrom(bytes.substr(0, *cut), {});
      const std::vector<std::string> after =
          linesFrom(bytes.substr(*cut), {0, LineReader::Previous::A_LINE_FEED});
      parts.insert(parts.end(), after.begin(), after.end());
      EXPECT_EQ(parts, whole) << "cut at " << *cut;
    }
  }
  EXPECT_GT(cuts, 100);
}

}  // namespace
}  // namespace veskan::lines
