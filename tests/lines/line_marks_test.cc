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

}  // namespace
}  // namespace veskan::lines
