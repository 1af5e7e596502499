// A file written in parts holds its bytes across console uses. A disk that fills at any
// byte must still give the console text, the report and the file bytes of a writer that
// hands its bytes over at every console use: worked out here for many more parts than are
// ever held at once, with the limit at the edges of the parts and of each held stretch.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "files/file_fixture.h"
#include "files/output_file.h"
#include "support/console_pipe.h"
#include "support/file_size_limit.h"

namespace veskan {
namespace {

constexpr int PARTS = 300;  // more than twice the parts held at once

struct Part {
  std::string name;
  std::vector<std::string> lines;
};

std::vector<Part> parts() {
  std::vector<Part> all;
  for (int i = 0; i < PARTS; ++i) {
    Part part{"p" + std::to_string(i), {}};
    for (int k = 0; k < i % 9; ++k) {
      part.lines.push_back(std::string(static_cast<std::size_t>((i * 13 + k) % 90), 'a'));
    }
    all.push_back(part);
  }
  return all;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string header(const Part& part) {
  return crlf({"--::::::::::", "--" + part.name, "--::::::::::"});
}

std::string progress(const Part& part) {
  return " Adding " + part.name;
}

std::string count(const Part& part) {
  return " -- " + std::to_string(part.lines.size()) + " Lines\n";
}

// What the console and the file hold when a writer that hands its bytes over at every
// console use meets a limit of limit bytes: the report comes at the first use after a
// byte past the limit was written, and names the part at hand. With dots, the console
// shows a dot after every line, so that there are many more uses than parts.
std::pair<std::string, std::string> expected(const std::vector<Part>& all, std::uint64_t limit,
                                             bool dots) {
  std::string console;
  std::string file;
  std::string at_hand;
  auto use = [&](const std::string& text) {
    if (file.size() > limit) return false;
    console += text;
    return true;
  };
  for (const Part& part : all) {
    at_hand = part.name;
    file += header(part);
    if (!use(progress(part))) break;
    bool stopped = false;
    for (const std::string& line : part.lines) {
      file += line + "\r\n";
      if (dots && !use(".")) {
        stopped = true;
        break;
      }
    }
    if (stopped || !use(count(part))) break;
  }
  if (file.size() > limit) console += " failed " + at_hand + "\n";
  return {console, file.substr(0, std::min<std::uint64_t>(limit, file.size()))};
}

using test::FileSizeLimit;

std::pair<std::string, std::string> written(const std::vector<Part>& all, const std::string& name,
                                            OrderedConsole::Writing writing, std::uint64_t limit,
                                            bool dots) {
  test::ConsolePipe pipe;
  {
    Console console(pipe.input(), pipe.output());
    platform::FileSystem file_system;
    OrderedConsole ordered(console, writing);
    OutputFile output(file_system, ordered);
    output.open(name);
    const FileSizeLimit limited(limit);
    try {
      for (const Part& part : all) {
        output.startPart(part.name);
        output.write("--::::::::::");
        output.write("--" + part.name);
        output.write("--::::::::::");
        ordered.write(progress(part));
        for (const std::string& line : part.lines) {
          output.write(line);
          if (dots) ordered.write(".");
        }
        ordered.write(count(part));
      }
      output.close();
    } catch (const OutputFile::DiskFull& full) {
      ordered.writeLine(" failed " + full.part);
    }
    try {
      if (output.isOpen()) output.close();
    } catch (const OutputFile::DiskFull&) {
      ordered.writeLine(" failed again");
    }
  }
  std::ifstream in(name, std::ios::binary);
  return {pipe.drain(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
}

using OrderedConsoleTest = FileFixture;

TEST_F(OrderedConsoleTest, AFullDiskShowsWhereAWriteAtEveryUseShowsIt) {
  const std::vector<Part> all = parts();
  std::set<std::uint64_t> limits;
  std::uint64_t start = 0;
  for (int i = 0; i < PARTS; ++i) {
    const auto& part = all[static_cast<std::size_t>(i)];
    const std::uint64_t text = start + header(part).size();
    const std::uint64_t end = text + crlf(part.lines).size();
    // The start of every fourth text, and every edge of the first parts, of those around
    // the end of a stretch of held parts, and of the last.
    if (i % 4 == 0) limits.insert(text);
    if (i < 3 || (i % 128 >= 126 || i % 128 <= 1) || i == PARTS - 1) {
      for (const std::uint64_t edge : {start, text, end}) {
        limits.insert({edge, edge + 1});
        if (edge > 0) limits.insert(edge - 1);
      }
      limits.insert(start + 5);
    }
    start = end;
  }
  limits.insert(RLIM_INFINITY);
  for (const std::uint64_t limit : limits) {
    for (const auto writing : {OrderedConsole::Writing::PLAIN, OrderedConsole::Writing::BESIDE}) {
      for (const bool dots : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "limit " << limit
                     << (writing == OrderedConsole::Writing::PLAIN ? " plain" : " beside")
                     << (dots ? " with a use after every line" : ""));
        EXPECT_EQ(written(all, path("f"), writing, limit, dots), expected(all, limit, dots));
      }
    }
  }
}

// Room set aside for bytes to come keeps the file's size, so that a run ended at any moment
// leaves only what it wrote, and what is not used is given back at the close.
TEST_F(OrderedConsoleTest, RoomSetAsideKeepsTheSizeAndWhatIsNotUsedIsGivenBack) {
  auto status = [&] {
    struct stat file {};
    EXPECT_EQ(::stat(path("f").c_str(), &file), 0);
    return file;
  };
  platform::FileSystem file_system;
  OrderedConsole ordered(console());
  OutputFile output(file_system, ordered);
  output.open(path("f"));
  output.write("before");
  ordered.expectFileBytes(std::uint64_t{8} << 20);
  output.write("after");
  ordered.settle();
  EXPECT_EQ(status().st_size, 15);
  output.close();
  EXPECT_EQ(read("f"), "before\r\nafter\r\n");
  // Blocks of 512 bytes, whatever the file system's own block is.
  EXPECT_LT(status().st_blocks * 512, 1 << 20);
}

}  // namespace
}  // namespace veskan
