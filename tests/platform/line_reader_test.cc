#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"

namespace veskan::platform {
namespace {

using Lines = std::vector<std::string>;

// Cuts a run of lines into its lines, which must not begin with a character of stop_first.
void appendRun(const LineRun& run, std::string_view stop_first, Lines& lines) {
  std::string_view rest = run.bytes;
  int count = 0;
  while (!rest.empty()) {
    const std::size_t line_feed = rest.find('\n');
    ASSERT_NE(line_feed, std::string_view::npos) << "a run ends with a whole line";
    std::string_view chars = rest.substr(0, line_feed);
    if (chars.ends_with('\r')) chars.remove_suffix(1);
    if (!chars.empty()) {
      EXPECT_EQ(stop_first.find(chars.front()), std::string_view::npos);
    }
    lines.emplace_back(chars);
    rest.remove_prefix(line_feed + 1);
    ++count;
  }
  EXPECT_EQ(count, run.count);
}

// The lines a caller sees that reads while endOfFile() is false. With runs, it takes runs
// of lines wherever the reader offers them, and counts their lines in run_lines.
Lines loopLines(const std::string& bytes, std::size_t buffer_size, std::size_t chunk,
                std::optional<std::string_view> runs = std::nullopt, int* run_lines = nullptr) {
  StringSource source(bytes, chunk);
  LineReader reader(buffer_size);
  reader.start(source);
  Lines lines;
  Line line;
  while (!reader.endOfFile()) {
    if (runs) {
      const LineRun run = reader.readLineRun(*runs);
      if (run.count > 0) {
        *run_lines += run.count;
        appendRun(run, *runs, lines);
        continue;
      }
    }
    reader.read(line);
    lines.push_back(convert(line));
  }
  return lines;
}

// Every line read delivers until it raises EndError.
Lines allReads(const std::string& bytes) {
  StringSource source(bytes);
  LineReader reader(64);
  reader.start(source);
  Lines lines;
  Line line;
  for (;;) {
    try {
      reader.read(line);
    } catch (const EndError&) {
      return lines;
    }
    lines.push_back(convert(line));
  }
}

const std::string A200(200, 'a');

struct Case {
  const char* name;
  std::string bytes;
  Lines loop;   // what the endOfFile loop sees
  Lines reads;  // what plain reads deliver before EndError
};

const Case CASES[] = {
    {"empty file", "", {}, {}},
    {"single line feed", "\n", {}, {""}},
    {"no final line feed", "abc", {"abc"}, {"abc"}},
    {"final line feed", "abc\n", {"abc"}, {"abc"}},
    {"final empty line hidden", "abc\n\n", {"abc"}, {"abc", ""}},
    {"two final empty lines", "abc\n\n\n", {"abc", ""}, {"abc", "", ""}},
    {"carriage returns and ctrl-z dropped", "a\rb\r\nc\x1a\r\n", {"ab", "c"}, {"ab", "c"}},
    {"only carriage returns", "\r\r", {}, {}},
    {"form feed after line feed skipped", "a\n\fb\n", {"a", "b"}, {"a", "b"}},
    {"form feed after CR LF skipped", "a\r\n\fb\r\n", {"a", "b"}, {"a", "b"}},
    {"form feed inside a line splits it", "ab\fcd\n", {"ab", "cd"}, {"ab", "cd"}},
    {"form feed first ends an empty line", "\fa\n", {"", "a"}, {"", "a"}},
    {"second form feed ends an empty line", "a\n\f\fb", {"a", "", "b"}, {"a", "", "b"}},
    {"form feed last ends no further line", "a\f", {"a"}, {"a"}},
    {"lone form feed", "\f", {}, {""}},
    {"line feed then form feed at end", "a\n\f", {"a"}, {"a"}},
    {"tabs and controls kept", "\ta\x01\x7f\xff\n", {"\ta\x01\x7f\xff"}, {"\ta\x01\x7f\xff"}},
    {"199",
     std::string(199, 'a') + "\nz",
     {std::string(199, 'a'), "z"},
     {std::string(199, 'a'), "z"}},
    {"200 then more", A200 + "\nz\n", {A200, "", "z"}, {A200, "", "z"}},
    {"200 at the end", A200 + "\n", {A200}, {A200, ""}},
    {"200 without line feed", A200, {A200}, {A200, ""}},
    {"201", A200 + "b\n", {A200, "b"}, {A200, "b"}},
    {"400", A200 + A200 + "\nz", {A200, A200, "", "z"}, {A200, A200, "", "z"}},
    {"450",
     A200 + A200 + std::string(50, 'c'),
     {A200, A200, std::string(50, 'c')},
     {A200, A200, std::string(50, 'c')}},
    {"carriage return splitting a 200 line",
     std::string(100, 'a') + "\r" + std::string(100, 'a') + "\r\nz",
     {A200, "", "z"},
     {A200, "", "z"}},
};

TEST(LineReaderTest, LineRules) {
  for (const Case& c : CASES) {
    for (const std::size_t buffer : {std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
      for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t(-1)}) {
        EXPECT_EQ(loopLines(c.bytes, buffer, chunk), c.loop)
            << c.name << " buffer " << buffer << " chunk " << chunk;
      }
    }
    EXPECT_EQ(allReads(c.bytes), c.reads) << c.name;
  }
}

TEST(LineReaderTest, EndOfFileConsumesNothingAndReadPastEndRaises) {
  StringSource source("abc\n\n");
  LineReader reader(16);
  reader.start(source);
  Line line;
  EXPECT_FALSE(reader.endOfFile());
  EXPECT_FALSE(reader.endOfFile());
  reader.read(line);
  EXPECT_EQ(convert(line), "abc");
  EXPECT_TRUE(reader.endOfFile());
  reader.read(line);
  EXPECT_EQ(line.length, 0);
  EXPECT_TRUE(reader.endOfFile());
  EXPECT_THROW(reader.read(line), EndError);
  EXPECT_THROW(reader.read(line), EndError);
  EXPECT_TRUE(reader.endOfFile());
}

TEST(LineReaderTest, SmallerCapacityLeavesTheRestPending) {
  const std::string bytes = std::string(80, 'n') + "\n" + std::string(85, 'm') + "\nnext\n";
  StringSource source(bytes);
  LineReader reader(4096);
  reader.start(source);
  Line line;
  reader.read(line, 80);
  EXPECT_EQ(line.length, 80);
  reader.read(line, 80);
  EXPECT_EQ(line.length, 0);
  reader.read(line, 80);
  EXPECT_EQ(convert(line), std::string(80, 'm'));
  reader.read(line, 200);
  EXPECT_EQ(convert(line), "mmmmm");
  reader.read(line, 200);
  EXPECT_EQ(convert(line), "next");
}

// Text made of pieces that the line rules treat in every way: line ends of both kinds,
// banner-like starts, long lines, and now and then a byte that ends a run.
std::string mixedText(unsigned seed, std::size_t size) {
  static const char* const PIECES[] = {"plain words",  "",  "\t tabbed", ":colon", "-hyphen",
                                       "--::::::::::", "x", "\r",        "\f",     "\x1a"};
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  std::string text;
  while (text.size() < size) {
    const unsigned pick = next() % 40;
    if (pick < 10) {
      text += PIECES[pick % 10 < 7 || next() % 8 == 0 ? pick % 10 : 0];
    } else if (pick < 12) {
      text += std::string(190 + next() % 30, 'L');  // around the 200-character limit
    } else {
      text += std::string(next() % 70, static_cast<char>('a' + pick % 26));
    }
    text += next() % 3 == 0 ? "\r\n" : "\n";
  }
  if (next() % 2 == 0) text += "\n";  // sometimes an empty last line
  return text;
}

TEST(LineReaderTest, RunsOfLinesAreTheLinesThatReadsDeliver) {
  int run_lines = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const std::string bytes = mixedText(seed, 300 + seed * 150);
    for (const std::size_t buffer : {std::size_t{70}, std::size_t{333}, std::size_t{1} << 17}) {
      for (const std::size_t chunk : {std::size_t{97}, std::size_t(-1)}) {
        const Lines expected = loopLines(bytes, buffer, chunk);
        for (const std::string_view stops : {"", ":-"}) {
          EXPECT_EQ(loopLines(bytes, buffer, chunk, stops, &run_lines), expected)
              << "seed " << seed << " buffer " << buffer << " chunk " << chunk << " stops '"
              << stops << "'";
        }
      }
    }
  }
  // Where the processor has no vector instructions for them, no run is ever offered.
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_GT(run_lines, 10000);
  }
}

TEST(LineReaderTest, RunsStopBeforeAnEmptyLastLine) {
  constexpr auto WHOLE = static_cast<std::size_t>(-1);
  // A first line, which the first look ahead reads byte by byte; then a block of 64 bytes
  // that ends with an empty line, and bytes that leave it the empty last line, or not.
  const std::string block = "first\n" + std::string(62, 'a') + "\n\n";
  for (const char* end : {"\r", "\f", "\x1a", "\r\r", "\n", "\r\n", "z"}) {
    const std::string bytes = block + end;
    int run_lines = 0;
    EXPECT_EQ(loopLines(bytes, 4096, WHOLE, "", &run_lines), loopLines(bytes, 4096, WHOLE))
        << "end " << testing::PrintToString(std::string(end));
  }
}

TEST(LineReaderTest, RawBytesAreTheInputUnchanged) {
  const std::string bytes = mixedText(3, 5000);
  StringSource source(bytes, 1000);
  LineReader reader(700);
  reader.start(source);
  std::string raw;
  for (auto piece = reader.readRaw(); !piece.empty(); piece = reader.readRaw()) raw += piece;
  EXPECT_EQ(raw, bytes);
  EXPECT_TRUE(reader.endOfFile());
}

TEST(LineReaderTest, ReadsAfterRawBytesGoOnUnderTheLineRules) {
  struct RawCase {
    std::string bytes;
    Lines rest;  // the lines after the first raw piece of four bytes
  };
  const RawCase cases[] = {
      {"abc\n\fdef\n", {"def"}},      // the form feed follows a line feed
      {"abc\r\fdef\n", {"", "def"}},  // the line is open, so the form feed ends it
      {"abcdef\n", {"ef"}},
      {"abc\n", {}},
      {"abcd", {}},  // the raw piece took the whole unfinished line
  };
  for (const RawCase& c : cases) {
    StringSource source(c.bytes, 4);
    LineReader reader(64);
    reader.start(source);
    EXPECT_EQ(reader.readRaw(), c.bytes.substr(0, 4));
    Lines rest;
    Line line;
    while (!reader.endOfFile()) {
      reader.read(line);
      rest.push_back(convert(line));
    }
    EXPECT_EQ(rest, c.rest) << testing::PrintToString(c.bytes);
  }
}

// A source whose second read fails once, as a read that a signal ends does.
class FailingOnce final : public ByteSource {
 public:
  std::size_t readSome(char* buffer, std::size_t capacity) override {
    ++calls_;
    if (calls_ == 2) throw DeviceError(4);
    const std::string_view piece = calls_ == 1 ? "ab\n" : calls_ == 3 ? "cd\n" : "";
    const std::size_t n = std::min(capacity, piece.size());
    piece.copy(buffer, n);
    return n;
  }

 private:
  int calls_ = 0;
};

TEST(LineReaderTest, AFailedReadTakesNoByteTwice) {
  FailingOnce source;
  LineReader reader(16);
  reader.start(source);
  Line line;
  reader.read(line);
  EXPECT_EQ(line.view(), "ab");
  EXPECT_THROW(reader.read(line), DeviceError);
  reader.read(line);
  EXPECT_EQ(line.view(), "cd");
  EXPECT_THROW(reader.read(line), EndError);
}

}  // namespace
}  // namespace veskan::platform
