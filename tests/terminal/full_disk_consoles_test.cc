// A disk that fills at every position of page's and unpage's output: the file size limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored) set at each offset across the header and the text
// of each component, around the buffers that a writer thread takes and at the ends. The
// console at a pipe and at a terminal; with every processor and with one. Each run must
// give the report at the console position, the file bytes and the exit status that a
// writer handing every line to the system at once would give, worked out here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pseudo_terminal.h"
#include "support/string_vector.h"
#include "support/temp_folder.h"

namespace veskan::testing {
namespace {

namespace fs = std::filesystem;

// The size of the buffers that the product's writer thread takes.
constexpr std::uint64_t BUFFER = std::uint64_t{1} << 20;

struct Component {
  std::string name;
  std::string text;  // LF-ended lines, each at most 200 characters

  std::string lines() const {  // as a paged or component file holds them: CR LF
    std::string out;
    for (const char c : text) c == '\n' ? out += "\r\n" : out += c;
    return out;
  }
  std::string count() const {
    const auto n = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return " -- " + (n > 10000 ? std::string("More Than 10000") : std::to_string(n)) + " Lines\n";
  }
  std::string header() const { return "--::::::::::\r\n--" + name + "\r\n--::::::::::\r\n"; }
};

std::string bigText() {
  std::string text;
  for (int i = 0; text.size() < BUFFER + BUFFER / 8; ++i) {
    text += std::string(static_cast<std::size_t>(i * 7 % 150), static_cast<char>('a' + i % 26));
    text += '\n';
  }
  return text;
}

const std::vector<Component> COMPONENTS = {
    {"a.txt", "x\ny\n"}, {"e.txt", ""}, {"big.txt", bigText()}, {"c.txt", "last\n"}};

// What a run left behind.
struct Result {
  std::string console{};
  int status = 0;
  std::map<std::string, std::string> files{};  // the files that the command writes
  bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Result& r) {
  out << "status " << r.status << ", console \"" << r.console << "\"";
  for (const auto& [name, bytes] : r.files) out << ", " << name << ": " << bytes.size() << " bytes";
  return out;
}

class FullDiskConsolesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGXFSZ, SIG_IGN);  // inherited: the limit makes a write fail with EFBIG
  }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::optional<std::string> read(const std::string& name) const {
    if (!fs::exists(folder_ / name)) return std::nullopt;
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  enum class Console { PIPE, TERMINAL };

  // Runs veskan with args under a file size limit, then collects the named files.
  Result run(const std::vector<std::string>& args, std::uint64_t limit, Console console,
             bool one_processor, const std::vector<std::string>& outputs) const {
    for (const std::string& name : outputs) fs::remove(folder_ / name);
    Result result{.status = -1};
    if (console == Console::PIPE) {
      runAtPipe(args, limit, one_processor, result);
    } else {
      const rlimit before = setLimit(limit);
      PseudoTerminal terminal(folder_, args, {"PATH=/usr/bin:/bin", "LC_ALL=C"});
      ::setrlimit(RLIMIT_FSIZE, &before);
      result.status = terminal.waitForEnd();
      // The terminal shows each line end as CR LF.
      for (std::size_t at = 0; at < terminal.screen().size(); ++at) {
        if (terminal.screen().compare(at, 2, "\r\n") == 0) continue;
        result.console += terminal.screen()[at];
      }
    }
    for (const std::string& name : outputs) {
      if (auto bytes = read(name)) result.files[name] = *bytes;
    }
    return result;
  }

  static rlimit setLimit(std::uint64_t limit) {
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const rlimit wanted{limit, before.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &wanted), 0);
    return before;
  }

  void runAtPipe(const std::vector<std::string>& args, std::uint64_t limit, bool one_processor,
                 Result& result) const {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const test::StringVector argv(VESKAN_BINARY, args);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (one_processor) {
        cpu_set_t set;
        ::sched_getaffinity(0, sizeof set, &set);
        std::size_t first = 0;
        while (!CPU_ISSET(first, &set)) ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        ::sched_setaffinity(0, sizeof set, &set);
      }
      const rlimit wanted{limit, RLIM_INFINITY};
      const int input = ::open("/dev/null", O_RDONLY);
      if (::chdir(folder_.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &wanted) != 0 ||
          ::dup2(input, 0) < 0 || ::dup2(pipe_fds[1], 1) < 0) {
        ::_exit(125);
      }
      ::close(pipe_fds[0]);
      ::execv(argv.front(), argv.data());
      ::_exit(127);
    }
    ::close(pipe_fds[1]);
    char bytes[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], bytes, sizeof bytes)) > 0;) {
      result.console.append(bytes, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Runs every case at both consoles, and at the pipe on one processor too.
  template <typename Expected>
  void runAt(const std::vector<std::uint64_t>& limits, const std::vector<std::string>& args,
             const std::vector<std::string>& outputs, Expected expected) const {
    for (const std::uint64_t limit : limits) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      const Result wanted = expected(limit);
      EXPECT_EQ(run(args, limit, Console::PIPE, false, outputs), wanted);
      EXPECT_EQ(run(args, limit, Console::PIPE, true, outputs), wanted);
      EXPECT_EQ(run(args, limit, Console::TERMINAL, false, outputs), wanted);
      if (::testing::Test::HasFailure()) return;
    }
  }

  test::TempFolder temp_{"veskan-full"};
  fs::path folder_ = temp_.path();
};

// Every offset near the start and the end of each stretch, and a spread in between.
std::vector<std::uint64_t> limitsAround(const std::vector<std::uint64_t>& edges,
                                        std::uint64_t dense_up_to) {
  std::set<std::uint64_t> limits;
  for (std::uint64_t at = 0; at <= dense_up_to; ++at) limits.insert(at);
  for (const std::uint64_t edge : edges) {
    for (std::uint64_t at = edge < 3 ? 0 : edge - 3; at <= edge + 3; ++at) limits.insert(at);
  }
  const std::uint64_t last = edges.back();
  for (std::uint64_t at = 1; at < 8; ++at) limits.insert(last * at / 8);
  return {limits.begin(), limits.end()};
}

TEST_F(FullDiskConsolesTest, PageReportsTheComponentWhoseByteMetTheLimit) {
  std::vector<std::uint64_t> edges;
  std::uint64_t at = 0;
  for (const Component& c : COMPONENTS) {
    write(c.name, c.text);
    edges.push_back(at);
    edges.push_back(at += c.header().size());
    if (c.name == "big.txt") edges.push_back(at + BUFFER);
    edges.push_back(at += c.lines().size());
  }
  write("l.inc", "a.txt\ne.txt\nbig.txt\nc.txt\n");
  std::string paged;
  for (const Component& c : COMPONENTS) paged += c.header() + c.lines();
  const std::vector<std::uint64_t> limits = limitsAround(edges, edges[4] + 8);

  // Components named directly: the first failure ends the command.
  SCOPED_TRACE("direct names");
  runAt(limits, {"page", "a.txt", "e.txt", "big.txt", "c.txt", "o.pag"}, {"o.pag"},
        [&](std::uint64_t limit) {
          Result r{.files = {{"o.pag", paged.substr(0, limit)}}};
          std::uint64_t start = 0;
          for (const Component& c : COMPONENTS) {
            const std::uint64_t text_start = start + c.header().size();
            start = text_start + c.lines().size();
            if (limit < text_start) {
              r.console += " PAGE: Unexpected Error\n";
            } else {
              r.console += " Adding " + c.name;
              r.console += limit < start ? " PAGE: Unexpected Error\n" : c.count();
            }
            if (limit < start) return r.status = 1, r;
          }
          return r;
        });

  // Through an include argument: its failure is reported and the next argument goes on,
  // to meet the full file again in its header.
  SCOPED_TRACE("an include argument, then a direct name");
  const Component& a = COMPONENTS.front();
  runAt(limits, {"page", "@l.inc", "a.txt", "o.pag"}, {"o.pag"}, [&](std::uint64_t limit) {
    Result r;
    std::uint64_t start = 0;
    for (const Component& c : COMPONENTS) {
      const std::uint64_t text_start = start + c.header().size();
      start = text_start + c.lines().size();
      if (limit >= text_start) r.console += " Adding " + c.name;
      if (limit < start) {
        r.console += " Unexpected Error During Processing of Component File " + c.name + "\n";
        r.console += " PAGE: Unexpected Error\n";
        r.status = 1;
        r.files["o.pag"] = paged.substr(0, limit);
        return r;
      }
      r.console += c.count();
    }
    const std::string all = paged + a.header() + a.lines();
    const bool fits = limit >= all.size();
    const bool header_fits = limit >= paged.size() + a.header().size();
    r.console += header_fits ? " Adding a.txt" : "";
    r.console += fits ? a.count() : " PAGE: Unexpected Error\n";
    r.status = fits ? 0 : 1;
    r.files["o.pag"] = all.substr(0, limit);
    return r;
  });
}

TEST_F(FullDiskConsolesTest, UnpageReportsTheFileThatMetTheLimit) {
  std::string paged = "preamble\r\n";
  std::vector<std::string> names;
  std::vector<std::uint64_t> edges;
  for (const Component& c : COMPONENTS) {
    paged += c.header() + c.lines();
    names.push_back(c.name);
    edges.push_back(c.lines().size());
  }
  write("p.pag", paged);
  edges.push_back(BUFFER);
  std::sort(edges.begin(), edges.end());
  runAt(limitsAround(edges, 40), {"unpage", "p.pag"}, names, [&](std::uint64_t limit) {
    Result r;
    for (const Component& c : COMPONENTS) {
      r.console += " Extracting " + c.name;
      r.files[c.name] = c.lines().substr(0, limit);
      if (limit < c.lines().size()) {
        r.console += " UNPAGE: Unexpected Error\n";
        return r.status = 1, r;
      }
      r.console += c.count();
    }
    return r;
  });
}

}  // namespace
}  // namespace veskan::testing
