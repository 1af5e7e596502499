/*
 * Checks conversion between std::string and Line, both forms of tolower, and two banner constants.
 * Most results are read back through convert, so the round-trip test underpins the tolower tests.
 * Bytes beyond a line's length can only be seen by reading chars directly.
 */
#include "text/line.h"

#include <gtest/gtest.h>

#include <string>

#include "general/failures.h"

namespace veskan {
namespace {

TEST(LineTest, ConvertRoundTripsEveryLengthAndCharacter) {
  for (int length = 0; length <= 200; ++length) {
    std::string text;
    // Zero bytes occur too: at length 182, i = 2 gives 74 + 182 = 256, stored as 0, so conversion
    // must not stop there.
    for (int i = 0; i < length; ++i) text += static_cast<char>((i * 37 + length) % 256);
    const Line line = convert(text);
    EXPECT_EQ(line.length, length);
    EXPECT_EQ(convert(line), text);
  }
}

TEST(LineTest, ConvertRefusesMoreThan200Characters) {
  EXPECT_NO_THROW(convert(std::string(200, 'a')));
  EXPECT_THROW(convert(std::string(201, 'a')), RangeError);
}

TEST(LineTest, TolowerChangesOnlyCapitalLetters) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  all.resize(200);
  Line line = convert(all.substr(0, 100));
  tolower(line);
  for (int i = 0; i < 100; ++i) {
    const auto c = static_cast<unsigned char>(all[static_cast<std::size_t>(i)]);
    const auto expected = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    EXPECT_EQ(static_cast<unsigned char>(line.chars[static_cast<std::size_t>(i)]), expected)
        << "code " << int(c);
  }
  // '@' and '[' border the capital range, and the bytes above 127 must stay unchanged.
  const Line high = convert("\xC4\xD6@[Zz");
  EXPECT_EQ(convert(tolower(high)), "\xC4\xD6@[zz");
}

TEST(LineTest, TolowerFunctionLeavesItsArgumentAndHigherPositions) {
  Line line = convert("ABCDEF");
  // Shortening length leaves "DEF" in chars, so the copy must carry these bytes over unlowered.
  line.length = 3;
  const Line original = line;
  const Line lowered = tolower(original);
  EXPECT_EQ(convert(lowered), "abc");
  EXPECT_EQ(std::string(lowered.chars.data(), 6), "abcDEF");
  EXPECT_EQ(convert(original), "ABC");
}

TEST(LineTest, Banners) {
  EXPECT_EQ(DASHED_BANNER, "--::::::::::");
  EXPECT_EQ(COLON_BANNER, "::::::::::");
}

}  // namespace
}  // namespace veskan
