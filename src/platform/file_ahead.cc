#include "platform/file_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace veskan::platform {
namespace {

// Descriptors that the sequential work may hold at once: 40 include levels, the component,
// the paged file, and a few spare.
constexpr int SEQUENTIAL_DESCRIPTORS = 48;

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

FileStamp stampOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool excludedFile(const struct stat& info, const std::vector<FileIdentity>& excluded) {
  return std::any_of(excluded.begin(), excluded.end(), [&](const FileIdentity& identity) {
    return identity.device == info.st_dev && identity.inode == info.st_ino;
  });
}

Descriptor openRetrying(const char* name, int flags) {
  for (;;) {
    const int fd = ::open(name, flags | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return Descriptor(fd);
  }
}

}  // namespace

bool FileStamp::operator==(const FileStamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

AheadOpener::AheadOpener(std::vector<FileIdentity> excluded)
    : excluded_(std::move(excluded)),
      descriptors_(openRetrying("/proc/self/fd", O_PATH | O_DIRECTORY)) {}

Descriptor AheadOpener::openRegular(const std::string& name, FileStamp* stamp) const {
  // A name that the file system refuses to open names no file; one with a NUL in it would
  // name another.
  if (!usable() || name.empty() || name.find('\0') != std::string::npos) return {};
  // A path descriptor opens nothing: a FIFO's writer is not released, a device not started.
  const Descriptor path = openRetrying(name.c_str(), O_PATH);
  if (!path.valid()) return {};
  struct stat info {};
  if (::fstat(path.get(), &info) != 0 || !S_ISREG(info.st_mode) || excludedFile(info, excluded_)) {
    return {};
  }
  // Opened through the path descriptor, which stays the file checked: no other file can
  // take the name's place between the check and the open.
  const std::string number = std::to_string(path.get());
  Descriptor file;
  for (;;) {
    file =
        Descriptor(::openat(descriptors_.get(), number.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (file.valid() || errno != EINTR) break;
  }
  if (file.valid() && stamp != nullptr) *stamp = stampOf(info);
  return file;
}

// The stamp is taken before the bytes are read, so any change while or after they are
// read moves the stamp away from the one kept, and the bytes are dropped at their turn.
std::unique_ptr<FileAhead> AheadOpener::read(const std::string& name, std::size_t share) const {
  auto ahead = std::make_unique<FileAhead>();
  ahead->descriptor = openRegular(name, &ahead->stamp);
  if (!ahead->descriptor.valid()) return nullptr;
  const auto size = static_cast<std::size_t>(std::max<off_t>(ahead->stamp.size, 0));
  // One byte more than the size tells a file that has grown since its stamp.
  const std::size_t wanted = std::min(share, size + 1);
  ahead->bytes = std::make_unique_for_overwrite<char[]>(wanted);
  while (ahead->size < wanted) {
    const ssize_t n =
        ::read(ahead->descriptor.get(), ahead->bytes.get() + ahead->size, wanted - ahead->size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return nullptr;
    if (n == 0) break;
    ahead->size += static_cast<std::size_t>(n);
    // All the bytes the stamp tells of: the whole file, as long as the stamp holds.
    if (ahead->size == size) break;
  }
  if (ahead->size == size) {
    ahead->complete = true;
    ahead->descriptor.close();
  } else if (ahead->size < size) {
    return nullptr;  // shrunk while it was read
  }
  return ahead;
}

bool canReadAhead(int extra_descriptors) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return false;
  long open_now = 0;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] != '.') ++open_now;
  }
  ::closedir(folder);
  // The sequential work must meet the open-file limit exactly where it meets it without
  // the read-ahead; with room for both, neither meets it.
  const rlim_t needed = static_cast<rlim_t>(open_now + SEQUENTIAL_DESCRIPTORS + extra_descriptors);
  return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > needed;
}

std::size_t WorkerDescriptorSource::readSome(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return 0;
  }
}

}  // namespace veskan::platform
