#include "lines/line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/kernel_sets.h"
#include "support/string_sink.h"

namespace veskan::lines {
namespace {

// The plain form and every kernel set that runs here.
const std::vector<Forms> EVERY_FORM = test::formsHere();

// A carriage return before every line feed that has none, one byte at a time.
std::string reference(const std::string& lines, char before) {
  std::string out;
  for (const char c : lines) {
    if (c == '\n' && before != '\r') out += '\r';
    out += c;
    before = c;
  }
  return out;
}

TEST(LineEndsTest, EveryLineFeedGetsItsCarriageReturnOnce) {
  unsigned seed = 11;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  const char alphabet[] = {'a', 'b', '\n', '\r', '\t'};
  for (std::size_t length = 0; length <= 300; ++length) {
    for (const unsigned line_feeds : {1u, 3u, 8u, 40u}) {
      std::string lines;
      for (std::size_t i = 0; i < length; ++i) {
        const unsigned pick = next() % 100;
        lines += pick < line_feeds ? (next() % 2 == 0 ? "\r\n" : "\n")
                                   : std::string(1, alphabet[pick % 2 == 0 ? 0 : 1 + pick % 4]);
      }
      for (const char before : {'\0', '\r', 'x'}) {
        for (const Forms forms : EVERY_FORM) {
          // Exactly the room that the function asks for, so that a sanitizer sees any overrun.
          std::vector<char> room(2 * lines.size());
          const std::size_t written = withCarriageReturns(lines, before, room.data(), forms);
          EXPECT_EQ(std::string(room.data(), written), reference(lines, before))
              << "length " << length << " before " << static_cast<int>(before) << " forms "
              << test::formsName(forms);
        }
      }
    }
  }
}

TEST(LineEndsTest, BareLineFeedsOnlyDoubleTheSizeWithinTheRoomAskedFor) {
  for (std::size_t length = 0; length <= 300; ++length) {
    for (const Forms forms : EVERY_FORM) {
      const std::string lines(length, '\n');
      std::vector<char> room(2 * lines.size());
      const std::size_t written = withCarriageReturns(lines, '\0', room.data(), forms);
      EXPECT_EQ(std::string(room.data(), written), reference(lines, '\0')) << "length " << length;
    }
  }
}

// Lines longer than a slice are converted a slice at a time; a CR LF pair across the edge of
// two slices keeps its one carriage return.
TEST(LineEndsTest, CarriageReturnLineFeedAcrossASliceEdge) {
  for (std::size_t edge = CONVERSION_SLICE; edge <= 2 * CONVERSION_SLICE;
       edge += CONVERSION_SLICE) {
    for (int shift = -2; shift <= 2; ++shift) {
      std::string lines;
      while (lines.size() < 2 * CONVERSION_SLICE + 500) lines += std::string(30, 's') + "\n";
      const std::size_t line_feed_at = edge + static_cast<std::size_t>(shift);
      lines[line_feed_at - 1] = '\r';
      lines[line_feed_at] = '\n';
      lines.back() = '\n';
      for (const Forms forms : EVERY_FORM) {
        test::StringSink sink;
        writeLines(sink, lines, forms);
        EXPECT_EQ(sink.bytes(), reference(lines, '\0'))
            << "line feed at " << line_feed_at << " forms " << test::formsName(forms);
      }
    }
  }
}

TEST(LineEndsTest, OneLineGetsCarriageReturnAndLineFeed) {
  test::StringSink sink;
  writeLine(sink, "abc");
  writeLine(sink, "");
  EXPECT_EQ(sink.bytes(), "abc\r\n\r\n");
}

}  // namespace
}  // namespace veskan::lines
