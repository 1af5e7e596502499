/*
 * Checks withCarriageReturns against a plain byte-by-byte model, reference. Both tests hand it a
 * buffer of twice the input size and compare the bytes it reports as written with the model's
 * result. One feeds repeatable pseudo-random text after different preceding bytes, the other line
 * feeds alone.
 */
#include "platform/line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskan::platform {
namespace {

// A carriage return before every line feed that has none, one byte at a time.
std::string reference(const std::string& lines, char before) {
  std::string out;
  for (const char c : lines) {
    // The caller's before stands for the byte ahead of the text: with '\r', "\n\n" becomes
    // "\n\r\n".
    if (c == '\n' && before != '\r') out += '\r';
    out += c;
    before = c;
  }
  return out;
}

TEST(LineEndsTest, EveryLineFeedGetsItsCarriageReturnOnce) {
  unsigned seed = 11;
  // The shift drops the low bits, which repeat with short periods in a generator modulo a power of
  // two.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  const char alphabet[] = {'a', 'b', '\n', '\r', '\t'};
  for (std::size_t length = 0; length <= 300; ++length) {
    for (const unsigned line_feeds : {1u, 8u, 40u}) {
      std::string lines;
      for (std::size_t i = 0; i < length; ++i) {
        const unsigned pick = next() % 100;
        lines += pick < line_feeds ? (next() % 2 == 0 ? "\r\n" : "\n")
                                   : std::string(1, alphabet[pick % 2 == 0 ? 0 : 1 + pick % 4]);
      }
      for (const char before : {'\0', '\r', 'x'}) {
        // Exactly the room that the function asks for, so that a sanitizer sees any overrun.
        std::vector<char> room(2 * lines.size());
        const std::size_t written = withCarriageReturns(lines, before, room.data());
        EXPECT_EQ(std::string(room.data(), written), reference(lines, before))
            << "length " << length << " before " << static_cast<int>(before);
      }
    }
  }
}

TEST(LineEndsTest, BareLineFeedsOnlyDoubleTheSizeWithinTheRoomAskedFor) {
  for (std::size_t length = 0; length <= 300; ++length) {
    const std::string lines(length, '\n');
    // With no carriage return present, 300 line feeds fill all 600 bytes.
    std::vector<char> room(2 * lines.size());
    const std::size_t written = withCarriageReturns(lines, '\0', room.data());
    EXPECT_EQ(std::string(room.data(), written), reference(lines, '\0')) << "length " << length;
  }
}

}  // namespace
}  // namespace veskan::platform
