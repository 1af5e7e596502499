// The writer thread and the output order's marks: a file written in pieces beside the work
// holds what a plain writer leaves, a failure stops the pieces after it and is reported
// once, and console text written after a mark is taken back when a byte before the mark
// met a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "files/file_fixture.h"
#include "files/output_file.h"
#include "platform/text_output.h"
#include "platform/writer_thread.h"

namespace veskan {
namespace {

using platform::TextOutput;
using platform::WriterThread;

// A limit on the size of the files this process writes, for one test.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &before_);
    const rlimit wanted{limit, before_.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &wanted), 0);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &before_); }

 private:
  rlimit before_{};
};

std::string pieceBytes(int number, std::size_t size) {
  return std::string(size, static_cast<char>('a' + number % 26));
}

using WriterThreadTest = FileFixture;

TEST_F(WriterThreadTest, PiecesArriveInOrderAndAFailureDropsTheOnesAfterIt) {
  constexpr std::size_t SIZE = 1000;
  for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{999}, std::uint64_t{1000},
                                    std::uint64_t{4321}, std::uint64_t{1'000'000}}) {
    SCOPED_TRACE(limit);
    std::string expected;
    platform::Descriptor fd(::open(path("f").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    const FileSizeLimit limited(limit);
    auto buffer = std::make_unique<char[]>(SIZE);
    WriterThread::End end;
    {
      WriterThread writer(fd.get(), 0, SIZE);
      for (int i = 0; i < 20; ++i) {
        const std::string bytes = pieceBytes(i, SIZE - static_cast<std::size_t>(i));
        std::memcpy(buffer.get(), bytes.data(), bytes.size());
        writer.handOver(buffer, bytes.size());
        expected += bytes;
      }
      end = writer.wait();
      EXPECT_FALSE(writer.failed());
      // Reported once: after it, later pieces are written again where the file ends.
      EXPECT_EQ(writer.wait().error, 0);
    }
    const bool fails = limit < expected.size();
    EXPECT_EQ(end.error, fails ? EFBIG : 0);
    EXPECT_EQ(end.position, fails ? limit : expected.size());
    EXPECT_EQ(read("f"), expected.substr(0, limit));
  }
}

// Two components as page writes them: header, progress, text, count; with the progress in
// a stretch where the console waits, or handed over at every console use as a plain writer
// does. Gives what the console showed and what the file holds.
std::pair<std::string, std::string> writeComponents(const std::string& name,
                                                    TextOutput::Writing writing, bool waits,
                                                    std::uint64_t limit) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  platform::Descriptor read_end(pipe_fds[0]);
  platform::Descriptor write_end(pipe_fds[1]);
  platform::Descriptor no_input(::open("/dev/null", O_RDONLY));
  platform::FileSystem file_system;
  {
    platform::Console console(no_input.get(), write_end.get());
    OutputFile output(file_system, console, writing);
    output.open(name);
    const FileSizeLimit limited(limit);
    try {
      for (int k = 0; k < 2; ++k) {
        output.write("--::::::::::");
        output.write("--name");
        output.write("--::::::::::");
        {
          std::optional<platform::OutputOrder::Waiting> waiting;
          if (waits) waiting.emplace(console.order());
          console.write(" Adding name");
          for (std::size_t i = 0; i < 15000; ++i) output.write(std::string(i % 150, 'x'));
        }
        console.writeLine(" -- n Lines");
      }
      console.write("done");
    } catch (const OutputFile::DiskFull&) {
      console.write("full");
    }
    output.close();
  }
  write_end.close();
  std::string shown;
  char bytes[4096];
  for (ssize_t n; (n = ::read(read_end.get(), bytes, sizeof bytes)) > 0;) {
    shown.append(bytes, static_cast<std::size_t>(n));
  }
  std::ifstream in(name, std::ios::binary);
  return {shown, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
}

using OutputOrderTest = FileFixture;

TEST_F(OutputOrderTest, AFailureBeforeTheMarkTakesBackTheConsoleTextAfterIt) {
  // A failing byte across the header, the text, the first pieces of a writer thread and
  // the next header; the plain writer without waiting is the reference.
  constexpr std::uint64_t HEADER = 14 + 8 + 14;
  constexpr std::uint64_t PIECE = std::uint64_t{1} << 20;
  for (const std::uint64_t limit :
       {std::uint64_t{0}, std::uint64_t{1}, HEADER - 1, HEADER, HEADER + 1, std::uint64_t{5000},
        PIECE - 1, PIECE, PIECE + HEADER + 1, 2 * PIECE + 1, 3 * PIECE + 7, 4 * PIECE}) {
    SCOPED_TRACE(limit);
    const auto reference = writeComponents(path("f"), TextOutput::Writing::PLAIN, false, limit);
    for (const auto writing : {TextOutput::Writing::PLAIN, TextOutput::Writing::BESIDE}) {
      for (const bool waits : {false, true}) {
        EXPECT_EQ(writeComponents(path("f"), writing, waits, limit), reference)
            << (writing == TextOutput::Writing::BESIDE ? "beside" : "plain") << " " << waits;
      }
    }
    EXPECT_EQ(reference.first.starts_with(" Adding name"), limit >= HEADER);
    EXPECT_EQ(reference.first.ends_with("full"),
              limit < 2 * HEADER + std::uint64_t{2 * 15000 * 76});
  }
}

}  // namespace
}  // namespace veskan
