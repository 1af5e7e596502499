// The buffer writer: a file written in buffers beside the work holds what a plain writer
// leaves, a failure stops the buffers after it and is reported once, at the console
// position where a plain writer reports it.
#include "files/buffer_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "files/file_fixture.h"
#include "files/output_file.h"
#include "platform/failure.h"
#include "support/console_pipe.h"
#include "support/failing_file_system.h"
#include "support/file_size_limit.h"

namespace veskan {
namespace {

using test::FailingFileSystem;

using test::FileSizeLimit;

std::string bufferBytes(int number, std::size_t size) {
  return std::string(size, static_cast<char>('a' + number % 26));
}

using BufferWriterTest = FileFixture;

// A failed write, whether the writes after it would fail too or not, ends the file after
// the buffers before it: nothing after a gap.
TEST_F(BufferWriterTest, BuffersArriveInOrderAndAFailureDropsTheOnesAfterIt) {
  constexpr int BUFFERS = 20;
  constexpr std::size_t SIZE = 1000;
  for (const std::uint64_t failing : {FailingFileSystem::NEVER, std::uint64_t{0}, std::uint64_t{1},
                                      std::uint64_t{7}, std::uint64_t{19}}) {
    for (const bool sticky : {false, true}) {
      SCOPED_TRACE(testing::Message() << "write " << failing << (sticky ? " and on" : " only"));
      FailingFileSystem file_system({.failing_write = failing, .sticky = sticky});
      std::string expected;
      bool failed = false;
      std::uint64_t failed_at = 0;
      {
        const platform::OpenFile file = file_system.create(path("f"));
        BufferWriter writer(file_system, file, SIZE);
        auto buffer = std::make_unique<char[]>(SIZE);
        std::uint64_t at = 0;
        for (int i = 0; i < BUFFERS; ++i) {
          const std::string bytes = bufferBytes(i, SIZE - static_cast<std::size_t>(i));
          std::memcpy(buffer.get(), bytes.data(), bytes.size());
          try {
            writer.write(buffer, bytes.size(), at);
          } catch (const platform::DeviceError& error) {
            EXPECT_EQ(error.error_number, ENOSPC);
            failed = true;
            failed_at = writer.failedAt().value_or(UINT64_MAX);
            break;
          }
          at += bytes.size();
          if (static_cast<std::uint64_t>(i) < failing) expected += bytes;
        }
        if (!failed) {
          try {
            writer.finish();
          } catch (const platform::DeviceError& error) {
            EXPECT_EQ(error.error_number, ENOSPC);
            failed = true;
            failed_at = writer.failedAt().value_or(UINT64_MAX);
          }
        }
      }
      EXPECT_EQ(failed, failing < BUFFERS);
      EXPECT_EQ(read("f"), expected);
      // The failure names the first byte it kept from the file.
      if (failed) {
        EXPECT_EQ(failed_at, expected.size());
      }
    }
  }
}

// Two components as page writes them: header, progress, text, count. Gives what the
// console showed and what the file holds.
std::pair<std::string, std::string> writeComponents(platform::FileSystem& file_system,
                                                    const std::string& name,
                                                    OrderedConsole::Writing writing,
                                                    std::uint64_t limit) {
  test::ConsolePipe pipe;
  {
    Console console(pipe.input(), pipe.output());
    OrderedConsole ordered(console, writing);
    OutputFile output(file_system, ordered);
    output.open(name);
    const FileSizeLimit limited(limit);
    try {
      for (int k = 0; k < 2; ++k) {
        output.write("--::::::::::");
        output.write("--name");
        output.write("--::::::::::");
        ordered.write(" Adding name");
        for (std::size_t i = 0; i < 15000; ++i) output.write(std::string(i % 150, 'x'));
        ordered.writeLine(" -- n Lines");
      }
      ordered.write("done");
    } catch (const OutputFile::DiskFull&) {
      ordered.write("full");
    }
    try {
      output.close();
    } catch (const OutputFile::DiskFull&) {
      ordered.write(" at close");
    }
  }
  std::ifstream in(name, std::ios::binary);
  return {pipe.drain(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
}

TEST_F(BufferWriterTest, AFullDiskShowsWhereAPlainWriterShowsIt) {
  // A failing byte across the header, the text, the first buffers of the buffer writer and
  // the next header; the plain writer is the reference.
  constexpr std::uint64_t HEADER = 14 + 8 + 14;
  constexpr std::uint64_t BUFFER = std::uint64_t{1} << 20;
  constexpr std::uint64_t NO_LIMIT = RLIM_INFINITY;
  for (const std::uint64_t limit :
       {std::uint64_t{0}, std::uint64_t{1}, HEADER - 1, HEADER, HEADER + 1, std::uint64_t{5000},
        BUFFER - 1, BUFFER, BUFFER + HEADER + 1, 2 * BUFFER + 1, 3 * BUFFER + 7, 4 * BUFFER}) {
    SCOPED_TRACE(limit);
    platform::FileSystem file_system;
    const auto reference =
        writeComponents(file_system, path("f"), OrderedConsole::Writing::PLAIN, limit);
    EXPECT_EQ(writeComponents(file_system, path("f"), OrderedConsole::Writing::BESIDE, limit),
              reference);
    EXPECT_EQ(reference.first.starts_with(" Adding name"), limit >= HEADER);
    EXPECT_EQ(reference.first.ends_with("full"),
              limit < 2 * HEADER + std::uint64_t{2} * 15000 * 76);
  }
  // The same with the k-th write failing alone, the writes after it let through: a writer
  // that wrote on after a failure would leave bytes after a gap.
  for (std::uint64_t failing = 0; failing < 6; ++failing) {
    SCOPED_TRACE(testing::Message() << "write " << failing);
    FailingFileSystem plain_system({.failing_write = failing, .sticky = false});
    const auto reference =
        writeComponents(plain_system, path("f"), OrderedConsole::Writing::PLAIN, NO_LIMIT);
    FailingFileSystem beside_system({.failing_write = failing, .sticky = false});
    EXPECT_EQ(writeComponents(beside_system, path("f"), OrderedConsole::Writing::BESIDE, NO_LIMIT),
              reference);
    EXPECT_NE(reference.first.find("full"), std::string::npos);
  }
}

}  // namespace
}  // namespace veskan
