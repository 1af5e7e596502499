// Each kernel set's one pass that takes lines and writes them with CR LF line ends, against
// the two passes it stands for: the set's own take, then the plain conversion of what that
// took; and each set's take against the AVX2 set's, whose blocks every set keeps to. The
// bytes given and the room written to are held in storage of exactly their size, so that a
// sanitizer sees a read past the one or a write past the other.
#include "lines/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "lines/edge_pieces.h"
#include "lines/forms.h"
#include "lines/kernel_sets.h"
#include "lines/line_ends.h"
#include "text/line.h"

namespace veskan::lines {
namespace {

// What a take gave: the bytes of the lines taken, their number, and what was written.
struct Outcome {
  std::size_t taken = 0;
  int count = 0;
  std::string written;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << outcome.count << " lines in " << outcome.taken << " bytes, written "
       << testing::PrintToString(outcome.written);
}

// input in storage of its own, of exactly its size.
std::unique_ptr<char[]> exactCopy(std::string_view input) {
  auto bytes = std::make_unique<char[]>(input.size());
  std::copy(input.begin(), input.end(), bytes.get());
  return bytes;
}

// takeLines, and then the lines taken converted by the plain form.
Outcome twoPasses(const kernels::Set& set, std::string_view input, std::string_view stop_first) {
  const auto bytes = exactCopy(input);
  Outcome outcome;
  const char* const end = set.takeLines(bytes.get(), bytes.get() + input.size(), stop_first,
                                        LINE_CAPACITY, outcome.count);
  outcome.taken = static_cast<std::size_t>(end - bytes.get());
  outcome.written.resize(2 * outcome.taken);
  outcome.written.resize(
      withCarriageReturns(input.substr(0, outcome.taken), 0, outcome.written.data(), Forms::PLAIN));
  return outcome;
}

// takeAndWriteLines into the room that its contract gives, twice the bytes.
Outcome onePass(const kernels::Set& set, std::string_view input, std::string_view stop_first) {
  const auto bytes = exactCopy(input);
  const auto room = std::make_unique<char[]>(2 * input.size());
  const kernels::TakenLines taken = set.takeAndWriteLines(bytes.get(), bytes.get() + input.size(),
                                                          stop_first, LINE_CAPACITY, room.get());
  return {static_cast<std::size_t>(taken.end - bytes.get()), taken.count,
          std::string(room.get(), taken.written)};
}

class KernelsTest : public test::KernelSetTest {};
INSTANTIATE_TEST_SUITE_P(KernelSets, KernelsTest, testing::ValuesIn(KERNEL_SETS),
                         test::formsParamName);

// The lines that the pieces go into: ordinary lines, and the runs that ask for the most room
// (bare line feeds only) and for the least.
struct Text {
  const char* name;
  std::string lines;
};
const Text TEXTS[] = {
    {"ordinary lines", test::ordinaryLines(5, 600)},
    {"empty lines", std::string(600, '\n')},
    {"empty CR LF lines",
     [] {
       std::string lines;
       while (lines.size() < 600) lines += "\r\n";
       return lines;
     }()},
    {"one-character lines",
     [] {
       std::string lines;
       while (lines.size() < 600) lines += "x\n";
       return lines;
     }()},
};

// Around the edges of the 32-byte halves and 64-byte blocks, from the first byte given.
constexpr std::size_t PLACES[] = {0, 1, 31, 32, 33, 63, 64, 65, 127, 128, 129, 191, 192, 193};

// Each piece at each place, the bytes given cut at every length around it and beyond: where
// the end falls decides which blocks are scanned and whether a further line follows.
TEST_P(KernelsTest, OnePassTakesAndWritesWhatTheTwoPassesDo) {
  const kernels::Set& set = *kernelsFor(GetParam());
  const kernels::Set* const first_set = kernelsFor(Forms::AVX2);
  int lines_taken = 0;
  for (const Text& text : TEXTS) {
    for (const std::string& piece : test::EDGE_PIECES) {
      for (const std::size_t place : PLACES) {
        std::string input = text.lines;
        input.insert(place, piece);
        const std::size_t last_cut = std::min(input.size(), place + piece.size() + 140);
        for (std::size_t cut = place; cut <= last_cut; ++cut) {
          for (const std::string_view stop_first : {std::string_view{}, std::string_view{":-"}}) {
            const std::string_view given = std::string_view(input).substr(0, cut);
            const Outcome two = twoPasses(set, given, stop_first);
            EXPECT_EQ(onePass(set, given, stop_first), two)
                << text.name << ", " << testing::PrintToString(piece.substr(0, 8)) << " at "
                << place << ", cut at " << cut << ", stops " << stop_first;
            if (first_set != nullptr) {
              EXPECT_EQ(twoPasses(*first_set, given, stop_first), two)
                  << text.name << ", " << testing::PrintToString(piece.substr(0, 8)) << " at "
                  << place << ", cut at " << cut << ", stops " << stop_first;
            }
            lines_taken += two.count;
          }
        }
      }
    }
  }
  EXPECT_GT(lines_taken, 0);  // the cases reach the kernels' blocks
}

// A run as long as the room a copy sweep gives, of the lines that double in size, in every
// length around it.
TEST_P(KernelsTest, ALongRunOfBareLineFeedsFillsItsRoomExactly) {
  const kernels::Set& set = *kernelsFor(GetParam());
  for (const std::string& lines :
       {std::string(CONVERSION_SLICE + 3, '\n'), test::ordinaryLines(9, CONVERSION_SLICE + 200)}) {
    for (std::size_t cut = CONVERSION_SLICE - 3; cut <= CONVERSION_SLICE + 3; ++cut) {
      const std::string_view given = std::string_view(lines).substr(0, cut);
      EXPECT_EQ(onePass(set, given, {}), twoPasses(set, given, {})) << "cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace veskan::lines
