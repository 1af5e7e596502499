// Opening and creating files by name, with the guarantee that the files one run has open
// exclude each other: a file open for writing cannot be opened for reading, and a file open
// in any way cannot be created. The regular files of the standard streams count as open. Files are
// compared by identity (device and inode), so links and other spellings of a name count as the same
// file.
//
// The opens, the writes of output files and the reads of files in stretches go through virtual
// calls, so that a test can make the k-th of them fail on cue.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/descriptor.h"
#include "platform/positioned_read.h"

namespace veskan::platform {

class FileSystem;

/// Which file a descriptor stands for, as the system names it, and whether it is a regular
/// file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool regular = false;
  std::uint64_t size = 0;  ///< the size it had when its identity was taken
};

/// The identity of the file open on fd; none when the system cannot tell it.
std::optional<FileIdentity> identityOfDescriptor(int fd);

/// A file opened through a FileSystem: its descriptor and its entry in the table of open
/// files, both released when the object goes away.
class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { release(); }

  int fd() const { return descriptor_.get(); }
  bool isOpen() const { return descriptor_.valid(); }
  /// The identity the file had when it was opened.
  const FileIdentity& identity() const { return identity_; }
  /// Closes the file; returns the errno of a failed close, 0 on success.
  int close();

 private:
  friend class FileSystem;
  OpenFile(FileSystem& file_system, Descriptor descriptor, int entry, FileIdentity identity)
      : file_system_(&file_system),
        descriptor_(std::move(descriptor)),
        entry_(entry),
        identity_(identity) {}
  void release();

  FileSystem* file_system_ = nullptr;
  Descriptor descriptor_;
  int entry_ = -1;
  FileIdentity identity_;
};

class FileSystem {
 public:
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  FileSystem(FileSystem&&) = delete;
  FileSystem& operator=(FileSystem&&) = delete;
  virtual ~FileSystem() = default;

  /// Opens an existing file for reading. Throws NameError, UseError (refused, a directory,
  /// or open for writing in this run) or DeviceError.
  OpenFile openForReading(std::string_view name);

  /// Creates a file for writing, replacing an existing one. Throws NameError (an empty
  /// name among others), UseError (refused, or open in this run) or DeviceError. An
  /// existing file is emptied, but only once the checks have passed: a run stopped at any
  /// moment then leaves a prefix of what it would have written, never old bytes after it.
  OpenFile create(std::string_view name);

  /// Creates a file as create does, but only beneath the working folder: a name that leads
  /// out of it, by "..", from "/", or through a symbolic link at any level, the last name
  /// included, throws NameError. Links that stay beneath it are followed.
  OpenFile createBeneath(std::string_view name);

  /// Counts the regular file that fd, a standard stream, stands for as open in this run, to
  /// its end: for writing (standard output), it can be neither read nor created; for
  /// reading (standard input), it cannot be created. Anything but a regular file (a
  /// terminal, a pipe, /dev/null) is left alone and stays usable.
  void holdStandardStream(int fd, bool writing);

  /// Writes bytes to a file this object created, as writeFrom does. May run on a worker
  /// beside the main thread (then with interruptible false).
  virtual WriteEnd write(const OpenFile& file, std::string_view bytes, bool interruptible) {
    return writeFrom(file.fd(), bytes, interruptible);
  }
  /// Sets aside room for length bytes from offset on in a regular file it created, keeping
  /// the file's size, so that writes there find their blocks ready. False, with nothing
  /// changed, where the file system refuses (it cannot, or has no room).
  bool setAsideRoom(const OpenFile& file, std::uint64_t offset, std::uint64_t length);
  /// Gives back the room set aside beyond the file's end; failures change nothing.
  void giveBackRoomBeyondEnd(const OpenFile& file) noexcept;
  /// Reads a regular file it opened at a place, as platform::readAt does. May run on a
  /// worker beside the main thread.
  virtual std::size_t readAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    return platform::readAt(fd, buffer, size, offset);
  }
  /// The file open on file when it is a regular file, read through this file system, with
  /// the size it had when it was opened.
  std::optional<RegularFile> regularFile(const OpenFile& file) {
    if (!file.identity().regular) return std::nullopt;
    return RegularFile{file.fd(), file.identity().size, this};
  }

 protected:
  /// The open of the system: a descriptor, or -1 with errno set.
  virtual int openSystem(const std::string& name, int flags);
  /// The kernel's open of name beneath folder (openBeneathByKernel): a descriptor, or -1 with
  /// errno, ENOSYS or EPERM where the kernel has none; then the walk by hand stands in.
  virtual int openBeneathSystem(int folder, const std::string& name, int flags);

 private:
  friend class OpenFile;
  struct Entry {
    dev_t device;
    ino_t inode;
    bool writing;
    bool in_use;
  };

  /// Opens name, beneath the folder `beneath` when it is given.
  Descriptor openDescriptor(const std::string& name, int flags,
                            const Descriptor* beneath = nullptr);
  int openBeneath(int folder, const std::string& name, int flags);
  OpenFile createFile(const std::string& name, const Descriptor* beneath);
  int enroll(const struct stat& info, bool writing);
  void withdraw(int entry) { entries_[static_cast<std::size_t>(entry)].in_use = false; }
  bool isOpen(dev_t device, ino_t inode, bool for_writing_only) const;

  std::vector<Entry> entries_;
};

}  // namespace veskan::platform
