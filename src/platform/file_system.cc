#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/beneath.h"
#include "platform/failure.h"
#include "platform/signals.h"

namespace veskan::platform {
namespace {

// A name the system cannot take at all is not usable: empty, or holding a NUL character.
std::string usableName(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) throw NameError();
  return std::string(name);
}

struct stat statOf(const Descriptor& descriptor) {
  struct stat info {};
  if (::fstat(descriptor.get(), &info) != 0) throw DeviceError(errno);
  return info;
}

FileIdentity identityOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, S_ISREG(info.st_mode),
          static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace

std::optional<FileIdentity> identityOfDescriptor(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return identityOf(info);
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : file_system_(std::exchange(other.file_system_, nullptr)),
      descriptor_(std::move(other.descriptor_)),
      entry_(std::exchange(other.entry_, -1)),
      identity_(other.identity_) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    release();
    file_system_ = std::exchange(other.file_system_, nullptr);
    descriptor_ = std::move(other.descriptor_);
    entry_ = std::exchange(other.entry_, -1);
    identity_ = other.identity_;
  }
  return *this;
}

int OpenFile::close() {
  const int error = descriptor_.close();
  release();
  return error;
}

void OpenFile::release() {
  descriptor_.close();
  if (file_system_ != nullptr && entry_ >= 0) file_system_->withdraw(entry_);
  file_system_ = nullptr;
  entry_ = -1;
}

// Here rather than beside the positioned reads: its reads go through the file system, whose
// header includes RegularFile's.
std::size_t RegularFile::readAt(char* buffer, std::size_t wanted, std::uint64_t offset) const {
  return file_system != nullptr ? file_system->readAt(fd, buffer, wanted, offset)
                                : platform::readAt(fd, buffer, wanted, offset);
}

int FileSystem::openSystem(const std::string& name, int flags) {
  return ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
}

int FileSystem::openBeneathSystem(int folder, const std::string& name, int flags) {
  return openBeneathByKernel(folder, name, flags | O_CLOEXEC | O_NOCTTY, 0666);
}

int FileSystem::openBeneath(int folder, const std::string& name, int flags) {
  const int fd = openBeneathSystem(folder, name, flags);
  // A filter of system calls may refuse an unknown call with EPERM; a real EPERM comes back
  // from the walk as well.
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
  return openBeneathByWalk(folder, name, flags | O_CLOEXEC | O_NOCTTY, 0666);
}

Descriptor FileSystem::openDescriptor(const std::string& name, int flags,
                                      const Descriptor* beneath) {
  for (;;) {
    // The open of a FIFO waits for its other end; a stop ends that wait as it ends a read.
    throwIfInterrupted();
    const int fd =
        beneath == nullptr ? openSystem(name, flags) : openBeneath(beneath->get(), name, flags);
    if (fd >= 0) return Descriptor(fd);
    // A name that leads out of the folder is as unusable as one that names nothing.
    if (beneath != nullptr && errno == EXDEV) throw NameError();
    if (errno != EINTR) throwFailureFor(errno);
  }
}

OpenFile FileSystem::openForReading(std::string_view name) {
  // Without waiting: the open of a named pipe would wait for a writer, and the program shows
  // what it has written before any wait. The first read waits instead, and ends as the
  // open would have: with the writer's bytes, or at the end once a writer has come and gone.
  Descriptor descriptor = openDescriptor(usableName(name), O_RDONLY | O_NONBLOCK);
  const struct stat info = statOf(descriptor);
  if (S_ISDIR(info.st_mode)) throw UseError();
  // Reads of a regular file never wait, whatever the flag; anything else is read waiting.
  if (!S_ISREG(info.st_mode) && ::fcntl(descriptor.get(), F_SETFL, 0) != 0) {
    throw DeviceError(errno);
  }
  if (isOpen(info.st_dev, info.st_ino, true)) throw UseError();
  const int entry = enroll(info, false);
  return OpenFile(*this, std::move(descriptor), entry, identityOf(info));
}

OpenFile FileSystem::create(std::string_view name) {
  return createFile(usableName(name), nullptr);
}

OpenFile FileSystem::createBeneath(std::string_view name) {
  const std::string usable = usableName(name);
  const int fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throwFailureFor(errno);
  const Descriptor working_folder(fd);
  return createFile(usable, &working_folder);
}

OpenFile FileSystem::createFile(const std::string& name, const Descriptor* beneath) {
  // Opened without truncation first, so that a file this run has open is left untouched.
  Descriptor descriptor = openDescriptor(name, O_WRONLY | O_CREAT, beneath);
  const struct stat info = statOf(descriptor);
  if (isOpen(info.st_dev, info.st_ino, false)) throw UseError();
  if (S_ISREG(info.st_mode) && info.st_size != 0 && ::ftruncate(descriptor.get(), 0) != 0) {
    throw DeviceError(errno);
  }
  const int entry = enroll(info, true);
  return OpenFile(*this, std::move(descriptor), entry, identityOf(info));
}

void FileSystem::holdStandardStream(int fd, bool writing) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) enroll(info, writing);
}

int FileSystem::enroll(const struct stat& info, bool writing) {
  const Entry entry{info.st_dev, info.st_ino, writing, true};
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].in_use) {
      entries_[i] = entry;
      return static_cast<int>(i);
    }
  }
  entries_.push_back(entry);
  return static_cast<int>(entries_.size() - 1);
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

bool FileSystem::setAsideRoom(const OpenFile& file, std::uint64_t offset, std::uint64_t length) {
  // Room past the file size limit is never used, and some file systems (tmpfs) end the
  // program by SIGXFSZ for asking.
  rlimit most{};
  if (::getrlimit(RLIMIT_FSIZE, &most) == 0 && most.rlim_cur != RLIM_INFINITY) {
    if (offset >= most.rlim_cur) return false;
    length = std::min<std::uint64_t>(length, most.rlim_cur - offset);
  }
  return ::fallocate(file.fd(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                     static_cast<off_t>(length)) == 0;
}

void FileSystem::giveBackRoomBeyondEnd(const OpenFile& file) noexcept {
  // A truncation to the size the file has frees the blocks beyond its end, and no byte.
  struct stat status {};
  if (::fstat(file.fd(), &status) == 0) (void)::ftruncate(file.fd(), status.st_size);
}

}  // namespace veskan::platform
