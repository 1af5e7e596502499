#include "lines/character_sum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "general/failures.h"
#include "lines/kernel_sets.h"

namespace veskan::lines {
namespace {

// The plain form and every kernel set that runs here.
const std::vector<Forms> EVERY_FORM = test::formsHere();

// The checksum taken one character at a time, as the check command defines it.
int reference(int sum, const std::string& chars) {
  for (const char c : chars) {
    // Without the cast, a signed char of 0xC8 would be negative and be skipped as a separator.
    const int code = static_cast<unsigned char>(c);
    if (code <= 32) continue;
    sum += code;
    // Tested before the subtraction: 32639 + 255 = 32894 overflows, though 32766 would fit.
    if (sum > 32767) return -1;
    if (sum >= 128) sum -= 128;
  }
  return sum;
}

TEST(ChecksumSumTest, MatchesTheCharacterByCharacterSumForEveryLength) {
  unsigned seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  std::vector<int> lengths;
  for (int length = 0; length <= 200; ++length) lengths.push_back(length);
  // Long runs of bytes are summed in spans of 4096.
  for (const int length : {4095, 4096, 4097, 8200}) lengths.push_back(length);
  for (const int length : lengths) {
    for (const unsigned highest : {32u, 127u, 128u, 129u, 255u}) {
      for (const int start : {0, 5, 127, 128, 300}) {
        std::string chars;
        for (int i = 0; i < length; ++i) chars += static_cast<char>((next() >> 8) % (highest + 1u));
        const int expected = reference(start, chars);
        const bool simple = std::all_of(chars.begin(), chars.end(), [](char c) {
          return static_cast<unsigned char>(c) <= 128;
        });
        const std::size_t half = chars.size() / 2;
        for (const Forms forms : EVERY_FORM) {
          // At once only below the modulus and with simple codes, and then as added one by one.
          const std::optional<std::int16_t> at_once = addAtOnce(
              static_cast<std::int16_t>(start), [&] { return checksumShift(chars, 0, forms); });
          EXPECT_EQ(at_once.has_value(), start < 128 && simple);
          if (at_once) {
            EXPECT_EQ(*at_once, expected);
          }
          // A run read in two parts has the shift of the whole.
          EXPECT_EQ(checksumShift(chars.substr(half),
                                  checksumShift(chars.substr(0, half), 0, forms), forms),
                    checksumShift(chars, 0, forms));
          if (expected < 0) {
            EXPECT_THROW(addToChecksum(static_cast<std::int16_t>(start), chars, forms),
                         ArithmeticOverflow);
          } else {
            EXPECT_EQ(addToChecksum(static_cast<std::int16_t>(start), chars, forms), expected)
                << "length " << length << " highest " << highest << " start " << start;
          }
        }
      }
    }
  }
}

TEST(ChecksumSumTest, WorkedValues) {
  EXPECT_EQ(addToChecksum(0, "abc"), 38);
  EXPECT_EQ(addToChecksum(0, "~~~"), 122);
  // 200 - 128 = 72, then 272 - 128 = 144: 128 comes off once per character, so sums can pass 127.
  EXPECT_EQ(addToChecksum(0, "\xC8\xC8"), 144);
  EXPECT_EQ(addToChecksum(0, std::string(200, '\xFF')), addToChecksum(0, std::string(200, '\xFF')));
  // Each 0xFF adds 255 - 128 = 127, and 257 * 127 = 32639.
  EXPECT_EQ(addToChecksum(addToChecksum(0, std::string(200, '\xFF')), std::string(57, '\xFF')),
            32639);
  EXPECT_THROW(addToChecksum(32639, "\xFF"), ArithmeticOverflow);
}

}  // namespace
}  // namespace veskan::lines
