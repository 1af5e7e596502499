// The paged-file commands on a regular file read in stretches on workers must give exactly
// what reading it line by line on one thread gives: generated files with every special
// sequence of the line and paging rules, walked with many stretch sizes and thread counts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "files/file_fixture.h"
#include "files/include_file.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "files/stretch_copy.h"
#include "files/stretch_sum.h"
#include "lines/character_sum.h"
#include "paged/component_walk.h"
#include "paged/paged_file.h"
#include "support/failing_file_system.h"
#include "support/string_sink.h"
#include "support/string_source.h"

namespace veskan {
namespace {

LineList wordList(std::initializer_list<std::string_view> items) {
  LineList list;
  LineList* tail = &list;
  for (const std::string_view item : items) {
    *tail = std::make_unique<LineNode>();
    (*tail)->item = convert(item);
    tail = &(*tail)->next;
  }
  return list;
}

// A paged file with the rules' special cases mixed in at random: both banner forms and
// banners with text after them, name lines of 198 to 201 characters and short ones, lines
// of 199 to 401 characters, CR LF, LF, stray CR, form feeds, Ctrl-Z, empty lines and
// components, text before the first banner, and at times a file cut anywhere (inside a
// header, too) or a component past the counter's saturation.
std::string generatePagedFile(std::mt19937& random) {
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto characters = [&](int length) {
    static constexpr std::string_view ALPHABET = "abcdefghijklmnopqrstuvwxyz -:0123456789";
    std::string text;
    for (int i = 0; i < length; ++i) {
      switch (below(60)) {
        case 0:
          text += '\r';
          break;
        case 1:
          text += '\x1a';
          break;
        case 2:
          text += '\f';
          break;
        default:
          text += ALPHABET[static_cast<std::size_t>(below(static_cast<int>(ALPHABET.size())))];
      }
    }
    return text;
  };
  auto lineEnd = [&]() -> std::string {
    static const std::vector<std::string> ENDS = {"\r\n", "\r\n", "\r\n",   "\n",     "\n",
                                                  "\f",   "\n\f", "\r\r\n", "\x1a\n", "\n\n"};
    return ENDS[static_cast<std::size_t>(below(static_cast<int>(ENDS.size())))];
  };
  auto banner = [&]() -> std::string {
    static const std::vector<std::string> BANNERS = {
        "--::::::::::",         "--::::::::::", "::::::::::", "--:::::::::: and a remark",
        "::::::::::::::::::::", "--:::::::::",  ":::::::::",  "-::::::::::"};
    return BANNERS[static_cast<std::size_t>(below(static_cast<int>(BANNERS.size())))];
  };
  static const std::vector<int> NAME_LENGTHS = {0, 1, 2, 7, 196, 197, 198, 199, 200, 201, 230};
  static const std::vector<int> LONG_LENGTHS = {199, 200, 201, 399, 400, 401, 650};

  std::string file;
  if (below(4) == 0) file += characters(below(80)) + lineEnd();
  const int components = below(12);
  for (int c = 0; c < components; ++c) {
    file += banner() + lineEnd();
    const int name_length =
        NAME_LENGTHS[static_cast<std::size_t>(below(static_cast<int>(NAME_LENGTHS.size())))];
    file += (below(3) != 0 ? "--" : "") + std::string(static_cast<std::size_t>(name_length), 'n') +
            lineEnd();
    file += (below(8) != 0 ? "--::::::::::" : characters(below(20))) + lineEnd();
    const int lines = below(40) == 0 ? 10002 + below(3) : below(15);
    for (int l = 0; l < lines; ++l) {
      switch (below(12)) {
        case 0:
          file += lineEnd();
          break;
        case 1:
          file += characters(LONG_LENGTHS[static_cast<std::size_t>(
                      below(static_cast<int>(LONG_LENGTHS.size())))]) +
                  lineEnd();
          break;
        case 2:
          file += banner() + lineEnd();
          break;
        default:
          file += characters(below(40)) + lineEnd();
      }
    }
  }
  switch (below(6)) {
    case 0:
      file += characters(1 + below(30));
      break;  // no line end at the end
    case 1:
      file.resize(static_cast<std::size_t>(below(static_cast<int>(file.size()) + 1)));
      break;
    case 2:
      file += banner() + lineEnd();
      break;  // ends right after a banner
    case 3:
      file += banner() + lineEnd() + "--name" + lineEnd();
      break;  // after a name line
    default:
      break;
  }
  return file;
}

class StretchesTest : public FileFixture {
 protected:
  struct Result {
    std::string console;
    std::string include_file;
    CommandOutcome list;
    CommandOutcome include;
    std::string check;
    CommandOutcome checked;
    std::string page_console;  // page of the file as a component
    std::string paged_file;
    CommandOutcome paged;
  };

  // list, include and check of the file "p.pag", its stretches as given.
  Result run(const Stretches& stretches) { return run(stretches, file_system_, file_system_); }
  // The same, list and include through one file system and check through another.
  Result run(const Stretches& stretches, platform::FileSystem& file_system,
             platform::FileSystem& checking_file_system) {
    setInput("");
    std::filesystem::remove(path("p.inc"));
    InputFile input(file_system);
    OutputFile output(file_system, ordered());
    IncludeFile include(file_system, ordered());
    PagedFile paged(ordered(), input, output, include, stretches);
    const LineList args = wordList({path("p.pag"), path("p.inc")});
    Result result;
    result.list = paged.list(2, args);
    result.include = paged.makeIncludeFile(3, args);
    result.console = consoleOutput();
    result.include_file = read("p.inc");
    result.paged = paged.create(3, wordList({path("p.pag"), path("out.pag")}));
    result.page_console = consoleOutput().substr(result.console.size());
    result.paged_file = read("out.pag");
    setInput("");
    InputFile checked_input(checking_file_system);
    PagedFile checking(ordered(), checked_input, output, include, stretches);
    result.checked = checking.computeChecksum(2, args);
    result.check = consoleOutput();
    EXPECT_FALSE(input.isOpen());
    EXPECT_FALSE(checked_input.isOpen());
    EXPECT_FALSE(output.isOpen());
    return result;
  }

  static Stretches inOrder() {
    return Stretches{.smallest_file = 0, .stretch_size = 1, .threads = 1};
  }

  void expectSameInStretches(const std::string& bytes,
                             const std::vector<std::size_t>& stretch_sizes,
                             const std::vector<int>& thread_counts) {
    write("p.pag", bytes);
    const Result plain = run(inOrder());
    for (const std::size_t stretch_size : stretch_sizes) {
      for (const int threads : thread_counts) {
        SCOPED_TRACE(testing::Message()
                     << "stretches of " << stretch_size << ", " << threads << " threads");
        const Result split =
            run(Stretches{.smallest_file = 0, .stretch_size = stretch_size, .threads = threads});
        ASSERT_EQ(split.console, plain.console);
        ASSERT_EQ(split.include_file, plain.include_file);
        ASSERT_EQ(split.list, plain.list);
        ASSERT_EQ(split.include, plain.include);
        ASSERT_EQ(split.check, plain.check);
        ASSERT_EQ(split.checked, plain.checked);
        ASSERT_EQ(split.page_console, plain.page_console);
        ASSERT_EQ(split.paged_file, plain.paged_file);
        ASSERT_EQ(split.paged, plain.paged);
      }
    }
  }
};

TEST_F(StretchesTest, GeneratedFilesGiveWhatReadingInOrderGives) {
  const std::vector<std::size_t> stretch_sizes = {4, 5, 7, 11, 13, 24, 40, 64, 199, 200, 201, 1000};
  std::mt19937 random(14);
#if defined(VESKAN_SANITIZED)
  constexpr int FILES = 12;
#else
  constexpr int FILES = 40;
#endif
  for (int i = 0; i < FILES; ++i) {
    const std::string bytes = generatePagedFile(random);
    SCOPED_TRACE(testing::Message() << "file " << i << " of " << bytes.size() << " bytes");
    // Tiny stretches make many; a large file gets fewer sizes of them.
    if (bytes.size() < 3000) {
      expectSameInStretches(bytes, stretch_sizes, {2, 5});
    } else {
      expectSameInStretches(bytes, {64, 201, 4093}, {2, 5});
    }
  }
}

// Stretch edges at and around each byte of the sequences where the rules look at more than
// one byte: a banner cut short, a name line at the capacity, the header cut by the end.
TEST_F(StretchesTest, EdgesAroundEachSpecialSequence) {
  const std::string name_198(198, 'n');
  const std::vector<std::string> files = {
      "--::::::::::\r\n--a\r\n--::::::::::\r\nx\r\n\r\n--::::::::::\r\n--b\r\n--::::::::::\r\n",
      "pre\n\n\f\fmore\r\n::::::::::\n--" + name_198 + "\n--::::::::::\nx\n",
      "::::::::::\n--" + name_198 + "x\n--::::::::::\nbody\n",
      "::::::::::\n--" + name_198 + "xy\n\n--::::::::::\nbody\n",
      "::::::::::\n" + std::string(200, 'n') + "\n--::::::::::\nbody\n",
      "::::::::::\r\n--a\r\n" + std::string(200, 'x') + "::::::::::\r\nname\r\nskip\r\nt\r\n",
      "--::::::::::\r\n--a\r\n--::::::::::\r\n" + std::string(400, 'y') + "\r\n\r\n\r\n",
      "--::::::::::\r\n--cut\r\n",
      "--::::::::::\r\n--cut\r\n\r\n",
      "--::::::::::\r\n",
      "text\r\nwithout\r\nbanners\r\n\x1a",
      "\f--::::::::::\f--a\f--::::::::::\fx\fy\f\f",
  };
  std::vector<std::size_t> stretch_sizes;
  for (std::size_t size = 2; size <= 70; ++size) stretch_sizes.push_back(size);
  for (const std::string& bytes : files) {
    SCOPED_TRACE(bytes);
    expectSameInStretches(bytes, stretch_sizes, {2, 3});
  }
}

// The counter's saturation, and lines counted in many stretches of one component.
TEST_F(StretchesTest, ComponentsAcrossManyStretches) {
  std::string bytes = "--::::::::::\r\n--long\r\n--::::::::::\r\n";
  for (int i = 0; i < 10003; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  bytes += "--::::::::::\r\n--short\r\n--::::::::::\r\n";
  for (int i = 0; i < 9999; ++i) bytes += "l\r\n";
  bytes += "::::::::::\r\n--last\r\n--::::::::::\r\n\r\n\r\n";
  expectSameInStretches(bytes, {97, 1000, 4099}, {2, 4, 7});
}

// Sums of every kind of code, above 128 too, where the sum depends on every step.
TEST_F(StretchesTest, ChecksumOfAnyBytes) {
  // A code above 128 leaves the sum at 128 or more at a stretch's edge, before a stretch of
  // simple codes: from there a step takes 128 off only when the sum reaches it, so the
  // stretch is no addition modulo 128, and the result stays at 128 or more.
  const std::vector<std::string> at_or_above_the_modulus = {
      "x\xbc~",                 // 120, then 180, then 178
      "\xc8\xc8~",              // 144 before the last stretch, 142 after it
      "\xff\xff\xff~~~~",       // 381, then down by 2 at each ~
      "ab\xfe\xfe!!\xfe\x7f~",  // above and below 128 by turns
  };
  for (const std::string& bytes : at_or_above_the_modulus) {
    SCOPED_TRACE(bytes);
    expectSameInStretches(bytes, {2, 3, 4, 5}, {2, 3});
  }
  std::mt19937 random(128);
  for (int i = 0; i < 20; ++i) {
    std::string bytes(static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 3000)(random)),
                      ' ');
    const int high = i % 4 == 0 ? 60 : 3000;
    for (char& c : bytes) {
      const int r = std::uniform_int_distribution<int>(0, high)(random);
      c = static_cast<char>(r < 60 ? 129 + r : 33 + r % 95);
    }
    SCOPED_TRACE(i);
    expectSameInStretches(bytes, {7, 64, 100, 1000}, {2, 3});
  }
}

// What the walk finds, as text, to compare walks.
class EventLog final : public WalkListener {
 public:
  void found(WalkEvent kind, std::int64_t lines, std::string_view name) override {
    // Lines counted in several stretches count as counted at once.
    if (kind == WalkEvent::LINES) {
      lines_ += lines;
      return;
    }
    text_ += "lines " + std::to_string(lines_) + "\n";
    lines_ = 0;
    text_ += std::to_string(static_cast<int>(kind)) + " " + std::string(name) + "\n";
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::int64_t lines_ = 0;
};

// The whole walk on one thread from a string, the reference for what a file holds now.
std::string walkOfString(const std::string& bytes) {
  EventLog log;
  test::StringSource source(bytes);
  lines::LineReader reader(64);
  WalkLeg stretch;
  Line line;
  reader.start(source);
  walkLeg(reader, stretch, lines::LineReader::NO_PAUSE, static_cast<std::size_t>(-1), line);
  for (std::size_t i = 0; i < stretch.events.size(); ++i) {
    const WalkEvents::Event& event = stretch.events[i];
    log.found(event.kind, event.lines, stretch.events.name(event));
  }
  return log.text();
}

// The lines of bytes as the copy sweep writes them, read in order on one thread.
std::string copyOfString(const std::string& bytes) {
  test::StringSource source(bytes);
  lines::LineReader reader(64, lines::Forms::PLAIN);
  test::StringSink sink;
  Line line;
  reader.start(source);
  reader.copyLines({}, line, sink);
  return sink.bytes();
}

// A file that grew or shrank after its size was taken is walked and copied to its real end:
// the stretches cover the size seen, and the rest is read on in order; a short stretch is the
// end.
TEST_F(StretchesTest, AFileThatChangedSizeIsWalkedToItsRealEnd) {
  std::string bytes;
  for (int c = 0; c < 40; ++c) {
    bytes += "--::::::::::\r\n--c" + std::to_string(c) + "\r\n--::::::::::\r\n";
    for (int l = 0; l < c % 7; ++l) bytes += "text line\r\n";
  }
  write("p.pag", bytes);
  const platform::Descriptor fd(::open(path("p.pag").c_str(), O_RDONLY));
  const std::string expected = walkOfString(bytes);
  const std::string expected_copy = copyOfString(bytes);
  for (const std::uint64_t seen :
       {std::uint64_t{1}, std::uint64_t{100}, std::uint64_t{bytes.size() / 2},
        std::uint64_t{bytes.size()}, std::uint64_t{bytes.size() + 500}}) {
    for (const std::size_t stretch_size : {13UL, 50UL, 333UL}) {
      SCOPED_TRACE(testing::Message() << "size seen " << seen << ", stretches of " << stretch_size);
      EventLog log;
      EXPECT_TRUE(walkInStretches(
          platform::RegularFile{fd.get(), seen},
          Stretches{.smallest_file = 0, .stretch_size = stretch_size, .threads = 3}, log));
      EXPECT_EQ(log.text(), expected);
      std::int16_t plain = 0;
      plain = lines::addToChecksum(plain, bytes, lines::Forms::PLAIN);
      EXPECT_EQ(
          sumInStretches(platform::RegularFile{fd.get(), seen},
                         Stretches{.smallest_file = 0, .stretch_size = stretch_size, .threads = 3}),
          plain);
      OutputFile output(file_system_, ordered());
      output.open(path("copy.out"));
      EXPECT_TRUE(copyInStretches(
          platform::RegularFile{fd.get(), seen},
          Stretches{.smallest_file = 0, .stretch_size = stretch_size, .threads = 3}, ordered()));
      output.close();
      EXPECT_EQ(read("copy.out"), expected_copy);
    }
  }
}

// Lines longer than a stretch, and runs of lines that hold no place to cut (empty lines,
// lines of the capacity, form feeds), are copied in order by the main thread between the
// stretches that the workers copy.
TEST_F(StretchesTest, StretchesWithoutACutAreCopiedInOrder) {
  std::string bytes = "--::::::::::\r\n--long\r\n--::::::::::\r\n";
  for (int i = 0; i < 8; ++i) {
    for (int l = 0; l < 30; ++l) bytes += "short " + std::to_string(l) + "\n";
    bytes += std::string(static_cast<std::size_t>(70000 + 1000 * i), 'x') + "\r\n";
    bytes += std::string(500, '\n');
    for (int l = 0; l < 40; ++l) bytes += std::string(200, 'y') + "\n\f";
  }
  bytes += "end";
  expectSameInStretches(bytes, {97, 4093, 65536, 100000}, {2, 3});
}

// Whether shown is whole, or the whole's lines up to some line and then tag, which may end
// a line that was begun.
bool wholeOrReported(const std::string& shown, const std::string& whole, const std::string& tag) {
  if (shown == whole) return true;
  if (!shown.ends_with(tag)) return false;
  const std::string before = shown.substr(0, shown.size() - tag.size());
  return whole.starts_with(before.substr(0, before.rfind('\n') + 1));
}

// A read that fails, on a worker or on the main thread, never gives a wrong result: the
// command gives what it gives without the failure (the main thread read the bytes again),
// or what it had found up to there and its report.
TEST_F(StretchesTest, AFailedReadOfAStretchIsReportedOrReadAgain) {
  std::string bytes;
  for (int c = 0; c < 60; ++c) {
    bytes += "--::::::::::\r\n--c" + std::to_string(c) + "\r\n--::::::::::\r\n";
    for (int l = 0; l < c % 9; ++l) bytes += "text line " + std::to_string(l) + "\r\n";
  }
  write("p.pag", bytes);
  const Stretches stretches{.smallest_file = 0, .stretch_size = 97, .threads = 3};
  const Result whole = run(stretches);
  // list and include show the same lines, one after the other.
  const std::string listing = whole.console.substr(0, whole.console.size() / 2);
  ASSERT_EQ(whole.console, listing + listing);
  const std::string list_report = " LIST: Unexpected Error\n";
  int reported = 0;
  for (std::uint64_t failing = 0; failing < 100; ++failing) {
    SCOPED_TRACE(testing::Message() << "read " << failing << " fails");
    test::FailingFileSystem file_system({.failing_read = failing});
    test::FailingFileSystem checking_file_system({.failing_read = failing});
    const Result result = run(stretches, file_system, checking_file_system);
    const std::size_t list_end = result.list == CommandOutcome::DONE
                                     ? listing.size()
                                     : result.console.find(list_report) + list_report.size();
    const std::string list_shown = result.console.substr(0, list_end);
    EXPECT_TRUE(wholeOrReported(list_shown, listing, list_report)) << list_shown;
    EXPECT_TRUE(
        wholeOrReported(result.console.substr(list_end), listing, " INCLUDE: Unexpected Error\n"))
        << result.console;
    EXPECT_TRUE(wholeOrReported(result.check, whole.check, " CHECK: Unexpected Error\n"))
        << result.check;
    if (result.paged == CommandOutcome::DONE) {
      EXPECT_EQ(result.paged_file, whole.paged_file);
    } else {
      EXPECT_TRUE(result.page_console.ends_with(" PAGE: Unexpected Error\n"))
          << result.page_console;
      EXPECT_TRUE(whole.paged_file.starts_with(result.paged_file));
    }
    reported += (result.list == CommandOutcome::FAILED) +
                (result.include == CommandOutcome::FAILED) +
                (result.checked == CommandOutcome::FAILED);
  }
  EXPECT_GT(reported, 0) << "no failed read was reported";
}

}  // namespace
}  // namespace veskan
