// Files large enough to be read in many buffers, made of every kind of line that the line
// rules know, through page, list, unpage and check: every line must come out exactly as it
// would one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paged_format.h"
#include "run_veskan.h"

namespace veskan::testing {
namespace {

// The bytes of a text file, and the lines that a reader delivers from it.
struct Text {
  std::string bytes;
  std::vector<std::string> lines;
};

Text mixedText(unsigned seed, std::size_t size) {
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  auto words = [&](std::size_t length) {
    std::string chars;
    while (chars.size() < length)
      chars += next() % 9 == 0 ? '\t' : static_cast<char>('a' + next() % 26);
    return chars;
  };
  Text text;
  while (text.bytes.size() < size) {
    const unsigned kind = next() % 100;
    // Long lines for kinds 8 to 10, built in place: GCC 12 warns about a copy that never
    // happens when a long string is assigned over a short one here.
    const std::size_t length = kind == 8 || kind == 9 ? 250 : kind == 10 ? 200 : next() % 90;
    std::string line = words(length);
    if (kind < 5) {
      line.insert(0, next() % 2 == 0 ? ":" : "-");  // no banner, though it starts like one
      text.bytes += line;
    } else if (kind < 7) {
      text.bytes += line + "\r" + "x";  // a stray carriage return is dropped
      line += "x";
    } else if (kind < 8) {
      text.bytes += line + "\x1a";  // so is Ctrl-Z
    } else if (kind < 10) {
      // 200 characters, then the other 50 as a line of their own
      text.bytes += line;
      text.lines.push_back(line.substr(0, 200));
      line.erase(0, 200);
    } else if (kind < 11) {
      // a full piece is followed by an empty one
      text.bytes += line;
      text.lines.push_back(line);
      line.clear();
    } else {
      text.bytes += line;
    }
    text.lines.push_back(line);
    text.bytes += next() % 2 == 0 ? "\r\n" : "\n";
    if (next() % 50 == 0) text.bytes += "\f";  // a page mark after a line end is skipped
  }
  return text;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) (bytes += line) += "\r\n";
  return bytes;
}

// The lines of a paged file's component as its readers see them: each line of 200
// characters is followed by an empty piece.
std::vector<std::string> reread(const std::vector<std::string>& lines) {
  std::vector<std::string> seen;
  for (const auto& line : lines) {
    seen.push_back(line);
    if (line.size() == 200) seen.emplace_back();
  }
  return seen;
}

int checksum(const std::string& bytes) {
  int sum = 0;
  for (const char c : bytes) {
    const int code = static_cast<unsigned char>(c);
    if (code <= 32) continue;
    sum += code;
    if (sum >= 128) sum -= 128;
  }
  return sum;
}

TEST(BulkTest, LargeMixedFilesKeepEveryLine) {
  const Text a = mixedText(1, 300'000);
  const Text b = mixedText(2, 150'000);
  ASSERT_LT(a.lines.size(), 10'000u);  // so that the counts are shown exactly
  const std::string a_count = std::to_string(a.lines.size());
  const std::string b_count = std::to_string(b.lines.size());
  const std::string paged = crlf({"--::::::::::", "--a.txt", "--::::::::::"}) + joined(a.lines) +
                            crlf({"--::::::::::", "--b.txt", "--::::::::::"}) + joined(b.lines);

  const Outcome page = run({.files = {{"a.txt", a.bytes}, {"b.txt", b.bytes}},
                            .args = {"page", "a.txt", "b.txt", "out.pag"}});
  EXPECT_EQ(page.output,
            " Adding a.txt -- " + a_count + " Lines\n Adding b.txt -- " + b_count + " Lines\n");
  EXPECT_EQ(page.file("out.pag"), paged);

  const auto a_seen = reread(a.lines);
  const auto b_seen = reread(b.lines);
  const Outcome list = run({.files = {{"out.pag", paged}}, .args = {"list", "out.pag"}});
  EXPECT_EQ(list.output, " a.txt -- " + std::to_string(a_seen.size()) + " Lines\n b.txt -- " +
                             std::to_string(b_seen.size()) + " Lines\n");

  const Outcome include =
      run({.files = {{"out.pag", paged}}, .args = {"include", "out.pag", "parts.inc"}});
  EXPECT_EQ(include.output, list.output);
  EXPECT_EQ(include.file("parts.inc"), crlf({"-- Include file for out.pag", "a.txt", "b.txt"}));

  const Outcome unpage = run({.files = {{"out.pag", paged}}, .args = {"unpage", "out.pag"}});
  EXPECT_EQ(unpage.file("a.txt"), joined(a_seen));
  EXPECT_EQ(unpage.file("b.txt"), joined(b_seen));

  const Outcome check = run({.files = {{"a.txt", a.bytes}}, .args = {"check", "a.txt"}});
  EXPECT_EQ(check.output,
            " Veskan Checksum (Hash) of a.txt is " + std::to_string(checksum(a.bytes)) + "\n");
}

TEST(BulkTest, CountsAboveTenThousandAreShownAsMoreThan) {
  std::string lines;
  for (int i = 0; i < 12'000; ++i) lines += i % 7 == 0 ? "\r\n" : "line\n";
  const std::string more = " -- More Than 10000 Lines\n";
  const Outcome page = run({.files = {{"c.txt", lines}}, .args = {"page", "c.txt", "c.pag"}});
  EXPECT_EQ(page.output, " Adding c.txt" + more);
  const Outcome list =
      run({.files = {{"c.pag", page.file("c.pag").value_or("")}}, .args = {"list", "c.pag"}});
  EXPECT_EQ(list.output, " c.txt" + more);
}

}  // namespace
}  // namespace veskan::testing
