// The console's output buffer is made once and never grows: text of any size, smaller or
// larger than the buffer, reaches the output whole and in order.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "files/file_fixture.h"

namespace veskan {
namespace {

using ConsoleTest = FileFixture;

TEST_F(ConsoleTest, TextOfAnySizeReachesTheOutputWholeAndInOrder) {
  constexpr std::size_t BUFFER = Console::OUTPUT_FLUSH_SIZE;
  std::string expected;
  int piece = 0;
  for (const std::size_t size : {std::size_t{1}, BUFFER - 2, std::size_t{1}, std::size_t{1},
                                 3 * BUFFER + 5, BUFFER, std::size_t{7}, 2 * BUFFER}) {
    const std::string text(size, static_cast<char>('a' + piece++));
    console().write(text);
    expected += text;
  }
  console().writeLine("end");
  EXPECT_EQ(consoleOutput(), expected + "end\n");
}

}  // namespace
}  // namespace veskan
