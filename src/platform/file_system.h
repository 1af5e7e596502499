// Opening and creating files by name, with the guarantee that the files one run has open
// exclude each other: a file open for writing cannot be opened for reading, and a file open
// in any way cannot be created. Files are compared by identity (device and inode), so links
// and other spellings of a name count as the same file.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

#include "platform/descriptor.h"

namespace veskan::platform {

class FileSystem;
struct FileAhead;

/// Which file a descriptor stands for, as the system names it, and whether it is a regular
/// file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool regular = false;
};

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

  /// -1 for a file read ahead in full, which needs no descriptor any more.
  int fd() const { return descriptor_.get(); }
  bool isOpen() const { return descriptor_.valid() || whole_in_memory_; }
  /// The identity the file had when it was opened.
  const FileIdentity& identity() const { return identity_; }
  /// True for a file that create() found with bytes in it and emptied.
  bool emptied() const { return emptied_; }

  /// Closes the file; returns the errno of a failed close, 0 on success.
  int close();

 private:
  friend class FileSystem;
  OpenFile(FileSystem& file_system, Descriptor descriptor, int entry, FileIdentity identity)
      : file_system_(&file_system),
        descriptor_(std::move(descriptor)),
        entry_(entry),
        identity_(identity),
        whole_in_memory_(!descriptor_.valid()) {}
  void release();

  FileSystem* file_system_ = nullptr;
  Descriptor descriptor_;
  int entry_ = -1;
  FileIdentity identity_;
  bool whole_in_memory_ = false;  // opened on a file read ahead in full, without a descriptor
  bool emptied_ = false;
};

class FileSystem {
 public:
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  /// Opens an existing file for reading. Throws NameError, UseError (refused, a directory,
  /// or open for writing in this run) or DeviceError.
  OpenFile openForReading(std::string_view name);

  /// Creates a file for writing, replacing an existing one. Throws NameError (an empty
  /// name among others), UseError (refused, or open in this run) or DeviceError. Nothing
  /// is truncated before the checks have passed.
  OpenFile create(std::string_view name);

  /// Opens name for reading as the file read ahead, taking over its descriptor (none when
  /// it was read in full), when name leads to that file now and it is unchanged since its
  /// stamp; otherwise returns a closed OpenFile and leaves ahead as it was, and the caller
  /// opens name as usual.
  OpenFile adoptForReading(std::string_view name, FileAhead& ahead);

  /// The files open for writing, which nothing may read ahead.
  std::vector<FileIdentity> filesOpenForWriting() const;

 private:
  friend class OpenFile;
  struct Entry {
    dev_t device;
    ino_t inode;
    bool writing;
    bool in_use;
  };

  int enroll(dev_t device, ino_t inode, bool writing);
  void withdraw(int entry) { entries_[static_cast<std::size_t>(entry)].in_use = false; }
  bool isOpen(dev_t device, ino_t inode, bool for_writing_only) const;

  std::vector<Entry> entries_;
};

}  // namespace veskan::platform
