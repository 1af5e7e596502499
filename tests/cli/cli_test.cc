/*
 * Checks how a command tail is cut into arguments, with the given program name as argument 0, and
 * how argv is joined into a tail. The helper constructs the Cli, initializes it and then reads the
 * arguments by index up to argumentCount.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_tail.h"

namespace veskan {
namespace {

std::vector<std::string> argumentsOf(const std::string& tail) {
  Cli cli(tail);
  cli.initialize("VESKAN");
  std::vector<std::string> result;
  for (std::size_t i = 0; i < cli.argumentCount(); ++i) result.push_back(cli.argument(i));
  return result;
}

using Args = std::vector<std::string>;

// A quote opens a quoted argument only at the start of a word, so a"b stays plain. The closing
// quote ends it without a blank, and an unclosed one takes the rest, blanks included.
TEST(CliTest, SplitsTheTail) {
  const struct {
    std::string tail;
    Args expected;
  } cases[] = {
      {"", {"VESKAN"}},
      {" \t  ", {"VESKAN"}},
      {" page a.txt  b.pag", {"VESKAN", "page", "a.txt", "b.pag"}},
      {"\"my file\"", {"VESKAN", "\"my file\""}},
      {"\"ab\"cd e", {"VESKAN", "\"ab\"", "cd", "e"}},
      {"a\"b c", {"VESKAN", "a\"b", "c"}},
      {"\"\"", {"VESKAN", "\"\""}},
      {"x \"open to the end  ", {"VESKAN", "x", "\"open to the end  "}},
      {"a\x01\x1f"
       "b\x80",
       {"VESKAN", "a", "b\x80"}},
  };
  for (const auto& c : cases) EXPECT_EQ(argumentsOf(c.tail), c.expected) << c.tail;
}

TEST(CliTest, InvalidIndex) {
  Cli cli("");
  cli.initialize("VESKAN");
  EXPECT_EQ(cli.argumentCount(), 1u);
  EXPECT_EQ(cli.argument(0), "VESKAN");
  EXPECT_THROW(cli.argument(1), Cli::InvalidIndex);
}

// The join adds no quotes around my file.
TEST(CliTest, TailJoinsArgumentsWithSingleBlanks) {
  const char* argv[] = {"veskan", "page", "my file", "out.pag"};
  EXPECT_EQ(platform::commandTail(4, argv), "page my file out.pag");
  EXPECT_EQ(platform::commandTail(1, argv), "");
  const std::string long_word(300, 'x');
  const char* long_argv[] = {"veskan", long_word.c_str()};
  EXPECT_EQ(argumentsOf(platform::commandTail(2, long_argv)).at(1), long_word);
}

}  // namespace
}  // namespace veskan
