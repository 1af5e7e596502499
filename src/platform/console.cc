/*
 * Output gathers in a buffer that goes out through writeAll once it holds 64 KiB, before a line is
 * read, and at destruction. Reading flushes first, so a prompt is out before the wait for its
 * answer. A failed write surfaces as DeviceError from whichever call flushed, perhaps long after
 * the text was handed in.
 */
#include "platform/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"

namespace veskan::platform {
namespace {

constexpr std::size_t INPUT_BUFFER_SIZE = 4096;
constexpr std::size_t OUTPUT_FLUSH_SIZE = std::size_t{64} * 1024;

}  // namespace

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw DeviceError(errno);
    }
    // The system may take only part: of 10 bytes with 4 taken, the next round offers the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

Console::Console(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd), input_(input_fd), reader_(INPUT_BUFFER_SIZE) {
  reader_.start(input_);
  pending_output_.reserve(OUTPUT_FLUSH_SIZE);
  struct stat info {};
  if (::fstat(output_fd, &info) == 0) {
    output_device_ = info.st_dev;
    output_inode_ = info.st_ino;
  }
}

// An exception escaping a destructor would end the program, so a caller that must learn of a
// failed last write calls flush() first.
Console::~Console() {
  try {
    flush();
  } catch (const Failure&) {
    // Nothing is left to report a failed last write to.
  }
}

void Console::write(std::string_view text) {
  beforeUse();
  pending_output_ += text;
  if (pending_output_.size() >= OUTPUT_FLUSH_SIZE) flush();
}

void Console::writeLine(std::string_view text) {
  beforeUse();
  pending_output_ += text;
  pending_output_ += '\n';
  // With 65,530 bytes held, a 5-byte text and its line end reach 65,536 and are written now.
  if (pending_output_.size() >= OUTPUT_FLUSH_SIZE) flush();
}

void Console::readLine(Line& line, int capacity) {
  beforeUse();
  flush();
  reader_.read(line, capacity);
}

void Console::flush() {
  if (pending_output_.empty()) return;
  // The bytes are dropped even when the write fails, so one failure is reported once.
  struct ClearOnExit {
    std::string& bytes;
    ~ClearOnExit() { bytes.clear(); }
  } clear{pending_output_};
  writeAll(output_fd_, pending_output_);
}

bool Console::inputIsTerminal() const {
  return ::isatty(input_fd_) == 1;
}

// Inode numbers are unique only within one device, so both must match.
bool Console::outputIsSameFileAs(int fd) const {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && info.st_dev == output_device_ && info.st_ino == output_inode_;
}

}  // namespace veskan::platform
