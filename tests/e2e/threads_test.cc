// Work that is split among threads gives what one processor gives, also when no thread
// (or no stack for one) can be had: the work then runs in its plain form on the main thread.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "paged_format.h"
#include "run_veskan.h"

namespace veskan::testing {
namespace {

// Files well above the size from which list, include and check split their work, and a
// component above the buffer that page and unpage hand to a writer beside the work.
Files largeFiles() {
  std::string text;
  for (int line = 0; text.size() < (std::size_t{5} << 20); ++line) {
    text += std::string(static_cast<std::size_t>(line % 170), static_cast<char>('a' + line % 26));
    text += line % 997 == 0 ? "\xe9\r\n" : "\r\n";
  }
  std::string paged;
  for (int c = 0; c < 3000; ++c) paged += component("part" + std::to_string(c), {"one", "two"});
  paged += component("big.txt", {}) + text;
  return {{"big.txt", text}, {"big.pag", paged}};
}

struct Result {
  std::string output;
  int status;
  std::optional<std::string> made;  // the file the command writes
};

Result runUnder(const Args& args, const std::string& made, const Confinement& confinement) {
  const Outcome outcome = run({.files = largeFiles(), .args = args, .confinement = confinement});
  return {outcome.output, outcome.status, outcome.file(made)};
}

bool operator==(const Result& a, const Result& b) {
  return a.output == b.output && a.status == b.status && a.made == b.made;
}

const std::vector<std::pair<Args, std::string>> COMMANDS = {
    {{"check", "big.txt"}, ""},
    {{"list", "big.pag"}, ""},
    {{"include", "big.pag", "b.inc"}, "b.inc"},
    {{"page", "big.txt", "out.pag"}, "out.pag"},
    {{"unpage", "big.pag"}, "big.txt"},
};

TEST(ThreadsTest, OneProcessorAndAllGiveTheSame) {
  for (const auto& [args, made] : COMMANDS) {
    SCOPED_TRACE(args.front());
    const Result one = runUnder(args, made, {.one_processor = true});
    EXPECT_EQ(one.status, 0) << one.output;
    EXPECT_TRUE(runUnder(args, made, {}) == one);
  }
}

// With one process allowed to its user, veskan can start no thread: the work that would be
// split runs as on one processor.
TEST(ThreadsTest, NoThreadToBeHadGivesWhatOneProcessorGives) {
  const Confinement alone{.as_user = true, .processes = 1};
  const std::string why = whyUnavailable(alone);
  if (!why.empty()) GTEST_SKIP() << why;
  for (const auto& [args, made] : COMMANDS) {
    SCOPED_TRACE(args.front());
    const Result one = runUnder(args, made, {.as_user = true, .one_processor = true});
    EXPECT_EQ(one.status, 0) << one.output;
    EXPECT_TRUE(runUnder(args, made, alone) == one);
  }
}

}  // namespace
}  // namespace veskan::testing
