#include "platform/positioned_read.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/signals.h"

namespace veskan::platform {

std::optional<RegularFile> regularFile(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return RegularFile{fd, static_cast<std::uint64_t>(status.st_size)};
}

std::size_t readAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t n =
        ::pread(fd, buffer + filled, size - filled, static_cast<off_t>(offset + filled));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw DeviceError(errno);
    }
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

std::size_t RegularFile::readAt(char* buffer, std::size_t wanted, std::uint64_t offset) const {
  return file_system != nullptr ? file_system->readAt(fd, buffer, wanted, offset)
                                : platform::readAt(fd, buffer, wanted, offset);
}

std::size_t PositionedSource::readSome(char* buffer, std::size_t capacity) {
  if (notice_signals_) throwIfInterrupted();
  if (unwanted_ != nullptr && unwanted_->load(std::memory_order_relaxed)) throw ReadGivenUp();
  // Past the soft end, a reader that missed its stop reads on in small steps.
  constexpr std::uint64_t STEP_PAST_SOFT_END = 4096;
  std::uint64_t limit = (offset_ / grain_ + 1) * grain_;
  if (soft_end_) {
    limit = std::min(limit, offset_ < *soft_end_ ? *soft_end_ : offset_ + STEP_PAST_SOFT_END);
  }
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, limit - offset_));
  const std::size_t filled = file_.readAt(buffer, size, offset_);
  offset_ += filled;
  return filled;
}

}  // namespace veskan::platform
