// The fast forms of every reader operation, each kernel set on its own, against the plain
// one, on generated inputs read through many buffer sizes and chunkings, with the special
// bytes placed at and around the edges of buffers, of the kernels' blocks and of the rooms
// of the copy runs.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "general/failures.h"
#include "lines/edge_pieces.h"
#include "lines/kernel_sets.h"
#include "lines/line_ends.h"
#include "lines/line_reader.h"
#include "support/string_sink.h"
#include "support/string_source.h"

namespace veskan::lines {
namespace {

using test::StringSink;
using test::StringSource;
using test::WHOLE;
using Chunks = std::vector<std::size_t>;

// A stop line as the paged-file banners are: it begins with ':' or with "--", so that lines
// beginning with a single '-' must be tested and let pass.
bool stopsHere(const Line& line) {
  const std::string_view chars = line.view();
  return chars.starts_with(':') || chars.starts_with("--");
}
constexpr Stop STOP{":-", &stopsHere};

std::string quoted(const Line& line) {
  return "[" + convert(line) + "]";
}

// What a caller sees of one operation through one form, written out as text.
class Transcript {
 public:
  Transcript(const std::string& bytes, std::size_t buffer, const Chunks& chunks, Forms forms)
      : source_(bytes, chunks), reader_(buffer, forms) {
    reader_.start(source_);
  }

  /// The endOfFile and read loop, at the given capacity.
  std::string readLoop(int capacity) {
    std::string seen;
    while (!reader_.endOfFile()) {
      reader_.read(line_, capacity);
      seen += quoted(line_);
    }
    return seen;
  }

  /// Sweeps as the paged-file readers make them: a line read on its own, then a sweep up to the
  /// next stop line, and so on; with a sink, the lines copied as well.
  std::string sweeps(bool copy) {
    std::string seen;
    StringSink sink;
    while (!reader_.endOfFile()) {
      reader_.read(line_);
      seen += "read" + quoted(line_);
      const SweepEnd end =
          copy ? reader_.copyLines(STOP, line_, sink) : reader_.countLines(STOP, line_);
      seen += " " + std::to_string(end.lines);
      if (!end.stopped) break;
      seen += " stop" + quoted(line_);
    }
    return seen + " eof " + std::to_string(reader_.endOfFile()) + " " + sink.bytes();
  }

  /// One copy sweep with no stop line, from the first byte: the page command's.
  std::string copyAll() {
    StringSink sink;
    const SweepEnd end = reader_.copyLines({}, line_, sink);
    return std::to_string(end.lines) + " " + std::to_string(end.stopped) + " " + sink.bytes();
  }

  std::string sum() {
    try {
      return std::to_string(reader_.sumCharacters(line_));
    } catch (const ArithmeticOverflow&) {
      return "overflow";
    }
  }

 private:
  StringSource source_;
  LineReader reader_;
  Line line_;
};

// Every operation, the kernel set fast against plain; the failures name the input's place.
void expectFormsAgree(Forms fast_forms, const std::string& bytes, std::size_t buffer,
                      const Chunks& chunks, const std::string& where) {
  auto both = [&](auto operation) {
    Transcript plain(bytes, buffer, chunks, Forms::PLAIN);
    Transcript fast(bytes, buffer, chunks, fast_forms);
    return std::pair{operation(plain), operation(fast)};
  };
  const auto context = [&] {
    return where + " buffer " + std::to_string(buffer) + " chunks " +
           testing::PrintToString(chunks);
  };
  for (const int capacity : {LINE_CAPACITY, 80}) {
    const auto [plain, fast] = both([&](Transcript& t) { return t.readLoop(capacity); });
    EXPECT_EQ(fast, plain) << "read loop, capacity " << capacity << ", " << context();
  }
  for (const bool copy : {false, true}) {
    const auto [plain, fast] = both([&](Transcript& t) { return t.sweeps(copy); });
    EXPECT_EQ(fast, plain) << (copy ? "copy" : "count") << " sweeps, " << context();
  }
  {
    const auto [plain, fast] = both([](Transcript& t) { return t.copyAll(); });
    EXPECT_EQ(fast, plain) << "copy all, " << context();
  }
  {
    const auto [plain, fast] = both([](Transcript& t) { return t.sum(); });
    EXPECT_EQ(fast, plain) << "sum, " << context();
  }
}

// Lines of every kind: both line ends, stop lines and near misses, long lines around the
// 200-character limit, and now and then a special byte inside a line.
std::string mixedText(unsigned seed, std::size_t size) {
  static const char* const FRAGMENTS[] = {"plain words",  "",  "\t tabbed", ":colon", "-hyphen",
                                          "--::::::::::", "x", "\r",        "\f",     "\x1a"};
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  std::string text;
  while (text.size() < size) {
    const unsigned pick = next() % 40;
    if (pick < 10) {
      text += FRAGMENTS[pick % 10 < 7 || next() % 8 == 0 ? pick % 10 : 0];
    } else if (pick < 12) {
      text += std::string(190 + next() % 30, 'L');
    } else {
      text += std::string(next() % 70, static_cast<char>('a' + pick % 26));
    }
    text += next() % 3 == 0 ? "\r\n" : "\n";
  }
  if (next() % 2 == 0) text += "\n";  // sometimes an empty last line
  return text;
}

const std::vector<std::size_t> BUFFERS = {3, 64, 70, 128, 333, 4096, std::size_t{1} << 17};
const std::vector<Chunks> CHUNKINGS = {{WHOLE}, {97}, {1, 64, 7, 200, 33}};

// Each test runs once for each kernel set, as the fast forms.
class FormsTest : public test::KernelSetTest {
 protected:
  void expectAgree(const std::string& bytes, std::size_t buffer, const Chunks& chunks,
                   const std::string& where) {
    expectFormsAgree(GetParam(), bytes, buffer, chunks, where);
  }
};
INSTANTIATE_TEST_SUITE_P(KernelSets, FormsTest, testing::ValuesIn(KERNEL_SETS),
                         test::formsParamName);

TEST_P(FormsTest, FastFormsGiveWhatPlainFormsGiveOnMixedText) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    const std::string bytes = mixedText(seed, 300 + seed * 200);
    for (const std::size_t buffer : BUFFERS) {
      for (const Chunks& chunks : CHUNKINGS) {
        expectAgree(bytes, buffer, chunks, "seed " + std::to_string(seed));
      }
    }
  }
}

// The sequences that the line rules treat specially, the endings among them.
const char* const SPECIALS[] = {"\r\n",   "\r",   "\n",       "\f",     "\x1a",   "\n\n",
                                "\r\r\n", "\n\f", "\n\n\x1a", "\n\n\f", "\n\n\r", "\n:"};

TEST_P(FormsTest, SpecialBytesAtAndAroundBufferAndBlockEdges) {
  for (const std::size_t buffer :
       {std::size_t{64}, std::size_t{96}, std::size_t{128}, std::size_t{4096}}) {
    const std::string base = test::ordinaryLines(static_cast<unsigned>(buffer), 3 * buffer + 200);
    for (std::size_t edge = buffer; edge <= 3 * buffer; edge += buffer) {
      for (int shift = -3; shift <= 3; ++shift) {
        const std::size_t at = edge + static_cast<std::size_t>(shift);
        for (const char* special : SPECIALS) {
          // The sequence inside the text, and as its very end.
          std::string inside = base;
          inside.insert(at, special);
          const std::string ending = base.substr(0, at) + special;
          for (const std::string& bytes : {inside, ending}) {
            for (const Chunks& chunks : {Chunks{WHOLE}, Chunks{buffer / 2 + 1}}) {
              expectAgree(bytes, buffer, chunks,
                          "special " + testing::PrintToString(std::string(special)) + " at " +
                              std::to_string(at));
            }
          }
        }
      }
    }
  }
}

// Reads that fill the buffer only in part leave older bytes behind the new ones, here line
// feeds; a fast form that looked past a carriage return ending the bytes read would take
// one of them for the line feed of a CR LF. With the buffer full, the byte past it is
// outside the buffer, which a sanitizer sees.
TEST_P(FormsTest, ACarriageReturnEndingTheBytesReadIsNotReadPast) {
  for (std::size_t cut = 3; cut < 16; ++cut) {
    // After a first read of 16 line feeds, each read takes a line and then the start of one
    // that the carriage return at its end does not end.
    const std::string chunk = "x\n" + std::string(cut - 3, 'c') + "\r";
    std::string bytes(16, '\n');
    for (int i = 0; i < 8; ++i) bytes += chunk;
    bytes += "\n";
    expectAgree(bytes, 16, {16, cut}, "cut " + std::to_string(cut));
    expectAgree(bytes.substr(16), cut, {WHOLE}, "full buffer of " + std::to_string(cut));
  }
}

// One run of ordinary lines far longer than a conversion slice, with a CR LF pair placed
// across each slice edge of the run.
TEST_P(FormsTest, CarriageReturnLineFeedAcrossTheSlicesOfALongRun) {
  const std::string first = "first\n";  // read on its own; the run begins after it
  for (int shift = -2; shift <= 2; ++shift) {
    std::string bytes = first;
    for (std::size_t slice = 1; slice <= 2; ++slice) {
      const std::size_t line_feed_at =
          first.size() + slice * CONVERSION_SLICE + static_cast<std::size_t>(shift);
      while (bytes.size() + 60 < line_feed_at) bytes += std::string(40, 'p') + "\n";
      bytes += std::string(line_feed_at - 1 - bytes.size(), 'q') + "\r\n";
    }
    bytes += std::string(50, 'z') + "\nlast\n";
    expectAgree(bytes, std::size_t{1} << 17, {WHOLE}, "shift " + std::to_string(shift));
  }
}

// The lines the pieces go into: ordinary ones, or empty lines, whose line ends double in
// size and so fill the room of a copy run. A run begins only where a line with characters
// comes next: here the second line, after the first has been read to find the end of the
// input.
std::string emptyLines(unsigned /*seed*/, std::size_t size) {
  return "x\nx\n" + std::string(size, '\n');
}

// Where the pieces go: count edges every step bytes from the input's first byte, where the
// copy sweep's first run begins, in lines made by lines, read through a buffer of buffer
// bytes in reads of chunks.
struct Edges {
  const char* name;
  std::size_t step;
  int count;
  std::string (*lines)(unsigned seed, std::size_t size);
  std::size_t buffer;
  Chunks chunks;
};
const Edges EDGES[] = {
    {"32-byte blocks (64-byte ones among them)", 32, 8, test::ordinaryLines, 4096, {WHOLE}},
    {"full buffers", 256, 3, test::ordinaryLines, 256, {WHOLE}},
    {"buffers filled in part", 300, 3, test::ordinaryLines, 4096, {300}},
    {"the room of a copy run",
     CONVERSION_SLICE,
     1,
     test::ordinaryLines,
     std::size_t{1} << 17,
     {WHOLE}},
    {"the room of a copy run, in empty lines",
     CONVERSION_SLICE,
     1,
     emptyLines,
     std::size_t{1} << 17,
     {WHOLE}},
};

TEST_P(FormsTest, PiecesAtAndAroundTheEdgesOfBlocksBuffersAndRooms) {
  for (const Edges& edges : EDGES) {
    const std::size_t last = edges.step * static_cast<std::size_t>(edges.count);
    const std::string base = edges.lines(static_cast<unsigned>(edges.step), last + 300);
    for (std::size_t edge = edges.step; edge <= last; edge += edges.step) {
      for (int shift = -3; shift <= 3; ++shift) {
        const std::size_t at = edge + static_cast<std::size_t>(shift);
        for (const std::string& piece : test::EDGE_PIECES) {
          std::string bytes = base;
          bytes.insert(at, piece);
          expectAgree(bytes, edges.buffer, edges.chunks,
                      testing::PrintToString(piece.substr(0, 8)) + " (" +
                          std::to_string(piece.size()) + " bytes) at " + std::to_string(at) +
                          " by " + edges.name);
        }
      }
    }
  }
}

TEST_P(FormsTest, SumsAndOverflowsAgree) {
  for (const std::size_t length : {std::size_t{257}, std::size_t{258}, std::size_t{5000}}) {
    for (const char c : {'\xff', '\x80', '\x81', '~'}) {
      const std::string bytes = std::string(length / 2, c) + "\r\n\f" + std::string(length / 2, c);
      for (const std::size_t buffer : {std::size_t{64}, std::size_t{4096}}) {
        expectAgree(bytes, buffer, {WHOLE}, "code " + std::to_string(c & 0xff));
      }
    }
  }
}

// The sweeps of a paged-file reader, each paused every step bytes; at each pause the reading
// goes on with a new reader started at the reader's mark, over the bytes from there on.
std::string pausedJobs(const std::string& bytes, std::size_t buffer, Forms forms,
                       std::uint64_t step) {
  std::string seen;
  auto source = std::make_unique<StringSource>(bytes, Chunks{97, 5});
  auto reader = std::make_unique<LineReader>(buffer, forms);
  reader->start(*source);
  Line line;
  while (!reader->endOfFile()) {
    reader->read(line);
    seen += "read" + quoted(line);
    std::int64_t lines = 0;
    for (;;) {
      const std::optional<LineReader::Mark> here = reader->mark();
      const SweepEnd end =
          reader->countLines(STOP, line, here ? here->offset + step : LineReader::NO_PAUSE);
      lines += end.lines;
      if (!end.paused) {
        seen += " " + std::to_string(lines) + (end.stopped ? " stop" + quoted(line) : " eof");
        break;
      }
      const LineReader::Mark mark = reader->mark().value();
      EXPECT_GE(mark.offset, here->offset + step);
      source = std::make_unique<StringSource>(std::string_view(bytes).substr(mark.offset));
      reader = std::make_unique<LineReader>(buffer, forms);
      reader->start(*source, mark);
    }
  }
  return seen;
}

// A sweep paused at a mark, and read on from the mark by a new reader, takes the same lines
// and stops at the same line as the sweep that ran through, in every form.
TEST(SweepFormsTest, ReadingOnFromAMarkIsReadingOn) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const std::string bytes = mixedText(seed, 3000);
    const std::string through = pausedJobs(bytes, 4096, Forms::PLAIN, LineReader::NO_PAUSE / 2);
    for (const Forms forms : test::formsHere()) {
      for (const std::size_t buffer : {std::size_t{64}, std::size_t{4096}}) {
        for (const std::uint64_t step : {1U, 7U, 150U, 1000U}) {
          SCOPED_TRACE(::testing::Message() << test::formsName(forms) << ", seed " << seed
                                            << ", buffer " << buffer << ", pause every " << step);
          EXPECT_EQ(pausedJobs(bytes, buffer, forms, step), through);
        }
      }
    }
  }
}

// The plain form itself, on one paged-file-like input, against the expected counts.
TEST(SweepFormsTest, JobsCountAndStopAsTheLoopOfReadsWould) {
  const std::string bytes = "pre\n::::\n--name\n--::\na\r\n-b\n\nc\n::::\nx\n";
  for (const Forms forms : test::formsHere()) {
    Transcript transcript(bytes, 4096, {WHOLE}, forms);
    EXPECT_EQ(transcript.sweeps(false),
              "read[pre] 0 stop[::::]"
              "read[--name] 0 stop[--::]"
              "read[a] 3 stop[::::]"
              "read[x] 0 eof 1 ");
  }
}

}  // namespace
}  // namespace veskan::lines
