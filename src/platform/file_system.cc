#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/failure.h"
#include "platform/file_ahead.h"

namespace veskan::platform {
namespace {

// A name the system cannot take at all is not usable: empty, or holding a NUL character.
std::string usableName(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) throw NameError();
  return std::string(name);
}

Descriptor openDescriptor(const std::string& name, int flags) {
  for (;;) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return Descriptor(fd);
    if (errno != EINTR) throwFailureFor(errno);
  }
}

struct stat statOf(const Descriptor& descriptor) {
  struct stat info {};
  if (::fstat(descriptor.get(), &info) != 0) throw DeviceError(errno);
  return info;
}

FileIdentity identityOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, S_ISREG(info.st_mode)};
}

}  // namespace

OpenFile::OpenFile(OpenFile&& other) noexcept
    : file_system_(std::exchange(other.file_system_, nullptr)),
      descriptor_(std::move(other.descriptor_)),
      entry_(std::exchange(other.entry_, -1)),
      identity_(other.identity_),
      whole_in_memory_(std::exchange(other.whole_in_memory_, false)),
      leftover_(std::exchange(other.leftover_, false)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    release();
    file_system_ = std::exchange(other.file_system_, nullptr);
    descriptor_ = std::move(other.descriptor_);
    entry_ = std::exchange(other.entry_, -1);
    identity_ = other.identity_;
    whole_in_memory_ = std::exchange(other.whole_in_memory_, false);
    leftover_ = std::exchange(other.leftover_, false);
  }
  return *this;
}

int OpenFile::cutLeftover() {
  if (!leftover_) return 0;
  // Every write goes through the descriptor's offset, so it stands at the end of the new bytes.
  const off_t end = ::lseek(descriptor_.get(), 0, SEEK_CUR);
  if (end < 0 || ::ftruncate(descriptor_.get(), end) != 0) return errno;
  leftover_ = false;
  return 0;
}

int OpenFile::close() {
  const int cut_error = cutLeftover();
  leftover_ = false;  // tried once: the error is the close's
  const int error = descriptor_.close();
  release();
  return cut_error != 0 ? cut_error : error;
}

void OpenFile::release() {
  (void)cutLeftover();
  descriptor_.close();
  if (file_system_ != nullptr && entry_ >= 0) file_system_->withdraw(entry_);
  file_system_ = nullptr;
  entry_ = -1;
  whole_in_memory_ = false;
  leftover_ = false;
}

OpenFile FileSystem::openForReading(std::string_view name) {
  const std::string usable = usableName(name);
  if (writing_over_ != nullptr) {
    // Opening or reading anything else may wait, and the file written over must not show
    // its old bytes meanwhile.
    struct stat info {};
    if (::stat(usable.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      std::exchange(writing_over_, nullptr)->cutLeftover();
    }
  }
  Descriptor descriptor = openDescriptor(usable, O_RDONLY);
  const struct stat info = statOf(descriptor);
  if (S_ISDIR(info.st_mode)) throw UseError();
  if (isOpen(info.st_dev, info.st_ino, true)) throw UseError();
  const int entry = enroll(info, false);
  return OpenFile(*this, std::move(descriptor), entry, identityOf(info));
}

// Exact: the open that openForReading would make now succeeds and opens this same file,
// since this process opened it ahead with the same rights, the name leads to it now, and
// its stamp, which any change of bytes, size, mode, owner or links moves, is the one it had
// when its bytes were read. The open-file limit cannot differ: read-ahead runs only with
// room to spare (canReadAhead).
OpenFile FileSystem::adoptForReading(std::string_view name, FileAhead& ahead) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return {};
  struct stat info {};
  if (::stat(std::string(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  const FileStamp now{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  if (!(now == ahead.stamp) || isOpen(info.st_dev, info.st_ino, true)) return {};
  const int entry = enroll(info, false);
  return OpenFile(*this, std::move(ahead.descriptor), entry, identityOf(info));
}

std::vector<FileIdentity> FileSystem::filesOpenForWriting() const {
  std::vector<FileIdentity> identities;
  for (const Entry& entry : entries_) {
    if (entry.in_use && entry.writing) identities.push_back({entry.device, entry.inode, false});
  }
  return identities;
}

OpenFile FileSystem::create(std::string_view name) {
  // Opened without truncation first, so that a file this run has open is left untouched.
  Descriptor descriptor = openDescriptor(usableName(name), O_WRONLY | O_CREAT);
  const struct stat info = statOf(descriptor);
  if (isOpen(info.st_dev, info.st_ino, false)) throw UseError();
  const bool old_bytes = S_ISREG(info.st_mode) && info.st_size != 0;
  const bool written_over = old_bytes && !readingMayWait();
  if (old_bytes && !written_over && ::ftruncate(descriptor.get(), 0) != 0) {
    throw DeviceError(errno);
  }
  const int entry = enroll(info, true);
  OpenFile file(*this, std::move(descriptor), entry, identityOf(info));
  file.leftover_ = written_over;
  return file;
}

int FileSystem::enroll(const struct stat& info, bool writing) {
  const Entry entry{info.st_dev, info.st_ino, writing, S_ISREG(info.st_mode), true};
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].in_use) {
      entries_[i] = entry;
      return static_cast<int>(i);
    }
  }
  entries_.push_back(entry);
  return static_cast<int>(entries_.size() - 1);
}

bool FileSystem::readingMayWait() const {
  for (const Entry& entry : entries_) {
    if (entry.in_use && !entry.writing && !entry.regular) return true;
  }
  return false;
}

bool FileSystem::isOpen(dev_t device, ino_t inode, bool for_writing_only) const {
  for (const Entry& entry : entries_) {
    if (entry.in_use && entry.device == device && entry.inode == inode &&
        (entry.writing || !for_writing_only)) {
      return true;
    }
  }
  return false;
}

}  // namespace veskan::platform
