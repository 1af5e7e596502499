// Under a limit of the files it may write or of its address space, veskan on every usable
// processor ends as it ends on one: the same console bytes, the same exit status or signal,
// the same files left. A write past the file size limit ends it by SIGXFSZ, or with SIGXFSZ
// ignored by its report, also when a worker made that write. An address space that has room
// for one processor's work but not for the threads, their stacks and buffers gives the
// plain form's work; one with less room than that gives the command's report, never a crash.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "paged_format.h"
#include "run_veskan.h"
#include "support/temp_folder.h"

namespace veskan::testing {
namespace {

namespace fs = std::filesystem;

constexpr rlim_t KIB = 1024;
constexpr rlim_t MIB = 1024 * KIB;

#if defined(VESKAN_SANITIZED)
// These builds cut stretches and buffers small, so that small files take every path.
constexpr std::size_t LARGE = std::size_t{96} << 10;
constexpr std::size_t MEDIUM = std::size_t{48} << 10;
#else
// Check, list and include cut a file of 4 MiB or more into stretches; page and unpage hand
// the buffers of an output file of more than 1 MiB to a writer beside the work.
constexpr std::size_t LARGE = std::size_t{9} << 19;
constexpr std::size_t MEDIUM = std::size_t{5} << 18;
#endif

std::string textOf(std::size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) {
    text += std::string(static_cast<std::size_t>(line % 157), static_cast<char>('a' + line % 26));
    text += line % 331 == 0 ? "\r\n" : "\n";
  }
  return text;
}

// A paged file of parts small components, then one of text, then a last small one.
std::string pagedFile(int parts, const std::string& text) {
  std::string paged;
  for (int c = 0; c < parts; ++c) paged += component("part" + std::to_string(c), {"one", "two"});
  return paged + component("text.txt", {}) + withCarriageReturns(text) +
         component("last.txt", {"z"});
}

// The inputs, made once and reached from every run's folder through links.
class Inputs {
 public:
  Inputs() {
    const std::string large = textOf(LARGE);
    const std::string medium = textOf(MEDIUM);
    const Files files = {
        {"large.txt", large},
        {"large.pag", pagedFile(300, large)},
        {"medium.txt", medium},
        {"medium.pag", pagedFile(30, medium)},
        {"a.txt", "x\ny\n"},
        {"c.txt", "zz\n"},
        {"list.inc", "-- names\na.txt\nmedium.txt\nc.txt\n"},
    };
    for (const auto& [name, bytes] : files) {
      writeFile(folder_.path() / name, bytes);
      links_.emplace_back(name, (folder_.path() / name).string());
    }
  }
  const Files& links() const { return links_; }

 private:
  test::TempFolder folder_{"veskan-limits"};
  Files links_;
};

const Inputs& inputs() {
  static const Inputs made;
  return made;
}

// Lines that a named pipe gives the page command, which waits for them.
const std::string PIPED = [] {
  std::string lines;
  for (int line = 0; line < 500; ++line) lines += "piped " + std::to_string(line) + "\n";
  return lines;
}();

struct Verb {
  std::string name;
  Args args;
  bool piped = false;  ///< a component is the named pipe pipe.txt
};

std::string nameOf(const ::testing::TestParamInfo<Verb>& info) {
  return info.param.name;
}

void PrintTo(const Verb& verb, std::ostream* out) {
  *out << verb.name;
}

const std::vector<Verb> VERBS = {
    {"PageOfNamedComponents", {"page", "a.txt", "medium.txt", "c.txt", "out.pag"}},
    {"PageThroughAnIncludeFile", {"page", "@list.inc", "out.pag"}},
    {"PageWithANamedPipe", {"page", "medium.txt", "pipe.txt", "c.txt", "out.pag"}, true},
    {"Unpage", {"unpage", "medium.pag"}},
    {"List", {"list", "large.pag"}},
    {"Check", {"check", "large.txt"}},
    {"Include", {"include", "large.pag", "large.inc"}},
};

// How a run ended: its console, its exit status (or 128 + its signal), and every file it left
// in its folder (the links to the inputs aside).
struct Ending {
  std::string output;
  int status;
  Files left;

  bool operator==(const Ending&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ending& ending) {
  out << "status " << ending.status << ", " << ending.output.size() << " bytes ending \""
      << ending.output.substr(ending.output.size() -
                              std::min<std::size_t>(ending.output.size(), 80))
      << "\", " << ending.left.size() << " files:";
  for (std::size_t f = 0; f < std::min<std::size_t>(ending.left.size(), 4); ++f) {
    out << ' ' << ending.left[f].first << " (" << ending.left[f].second.size() << ')';
  }
  return out;
}

Ending runUnder(const Verb& verb, const Confinement& confinement) {
  Scenario scenario{.links = inputs().links(), .args = verb.args, .confinement = confinement};
  if (verb.piped) scenario.fifos = {{"pipe.txt", PIPED}};
  const Outcome outcome = run(scenario);
  Ending ending{outcome.output, outcome.status, {}};
  for (const auto& entry : fs::recursive_directory_iterator(outcome.folder() / "work")) {
    if (fs::is_regular_file(entry.symlink_status())) {
      ending.left.emplace_back(fs::relative(entry.path(), outcome.folder() / "work").string(),
                               readFile(entry.path()));
    }
  }
  std::sort(ending.left.begin(), ending.left.end());
  return ending;
}

Confinement onOneProcessor(Confinement confinement) {
  confinement.one_processor = true;
  return confinement;
}

// The most bytes the run writes to one file, its console included.
std::size_t mostWritten(const Ending& ending) {
  std::size_t most = ending.output.size();
  for (const auto& [name, bytes] : ending.left) most = std::max(most, bytes.size());
  return most;
}

class LimitsTest : public ::testing::TestWithParam<Verb> {};

TEST_P(LimitsTest, AFileSizeLimitEndsEveryProcessorAsItEndsOne) {
  const Verb& verb = GetParam();
  const Ending unlimited = runUnder(verb, {.one_processor = true});
  ASSERT_EQ(unlimited.status, 0) << unlimited;
  const rlim_t size = mostWritten(unlimited);
  // Both sides of the edges of the buffers handed over, and places spread over the file.
  std::set<rlim_t> limits{0, 1, 4096, MIB - 1, MIB, MIB + 1, 2 * MIB + 37, size - 1, size};
  for (rlim_t part = 1; part < 7; ++part) limits.insert(size * part / 7);
  // Every limit beyond the size ends as the first one does.
  limits.erase(limits.upper_bound(size), limits.end());
  limits.insert(size + 1);
  for (const bool ignored : {false, true}) {
    for (const rlim_t limit : limits) {
      SCOPED_TRACE(::testing::Message()
                   << "limit " << limit << (ignored ? ", SIGXFSZ ignored" : ""));
      const Confinement limited{.file_size = limit, .file_size_signal_ignored = ignored};
      const Ending one = runUnder(verb, onOneProcessor(limited));
      EXPECT_EQ(runUnder(verb, limited), one);
      if (limit >= size) {
        EXPECT_EQ(one, unlimited);
      } else if (!ignored) {
        EXPECT_EQ(one.status, 128 + SIGXFSZ) << one;
      } else {
        EXPECT_EQ(one.status, 1) << one;
      }
    }
  }
}

TEST_P(LimitsTest, AnAddressSpaceLimitEndsEveryProcessorAsItEndsOne) {
  const Verb& verb = GetParam();
  const std::string why = whyUnavailable({.address_space = 64 * MIB});
  if (!why.empty()) GTEST_SKIP() << why;
  const Ending unlimited = runUnder(verb, {.one_processor = true});
  ASSERT_EQ(unlimited.status, 0) << unlimited;
  const auto onOneUnder = [&](rlim_t limit) {
    return runUnder(verb, {.one_processor = true, .address_space = limit});
  };
  // The least that one processor needs, to 4 KiB.
  rlim_t enough = 64 * MIB;
  rlim_t short_of = MIB;
  ASSERT_EQ(onOneUnder(enough), unlimited);
  while (enough - short_of > 4 * KIB) {
    const rlim_t middle = (short_of + enough) / 2 / (4 * KIB) * (4 * KIB);
    if (onOneUnder(middle) == unlimited) {
      enough = middle;
    } else {
      short_of = middle;
    }
  }
  // Below it a few, and above it over more than the workers' stacks, their slots and the
  // writer's buffers take, in steps that fall on every side of each.
  std::set<rlim_t> limits{enough - MIB, enough - 256 * KIB, enough - 64 * KIB, enough - 4 * KIB};
  for (rlim_t above = 0; above <= 8 * MIB; above += 112 * KIB) limits.insert(enough + above);
  for (const rlim_t limit : limits) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit / KIB << " KiB, one processor needs "
                                      << enough / KIB << " KiB");
    const Ending one = onOneUnder(limit);
    EXPECT_EQ(runUnder(verb, {.address_space = limit}), one);
    if (limit >= enough) {
      EXPECT_EQ(one, unlimited);
    } else {
      // Never a crash, and output only with the command's report at its end.
      EXPECT_LT(one.status, 128) << one;
      if (!one.output.empty()) {
        EXPECT_EQ(one.status, 1) << one;
        const std::size_t last_line = one.output.rfind('\n', one.output.size() - 2) + 1;
        EXPECT_NE(one.output.find("Unexpected Error", last_line), std::string::npos) << one;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryVerb, LimitsTest, ::testing::ValuesIn(VERBS), nameOf);

}  // namespace
}  // namespace veskan::testing
