// Opening and creating files by name, with the guarantee that the files one run has open
// exclude each other: a file open for writing cannot be opened for reading, and a file open
// in any way cannot be created. Files are compared by identity (device and inode), so links
// and other spellings of a name count as the same file.
#pragma once

#include <sys/stat.h>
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
  /// True while the file still holds old bytes, past those written, that create() left to
  /// be written over; closing the file cuts them.
  bool holdsLeftover() const { return leftover_; }
  /// Cuts the old bytes past those written so far, so that the file stands as if emptied at
  /// its creation; nothing may be writing to it meanwhile. Returns the errno of a failed
  /// cut, 0 on success (and when there was nothing to cut).
  int cutLeftover();

  /// Closes the file, cutting any leftover first; returns the errno of a failed cut or
  /// close, 0 on success.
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
  bool leftover_ = false;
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
  ///
  /// The bytes of an existing regular file are written over rather than emptied first,
  /// which spares the system freeing its pages and then finding new ones: the old bytes
  /// past the new ones are cut at its close. Only while nothing can make the run wait on
  /// something outside it: no file that may make a read wait (anything but a regular file)
  /// is open for reading, and before one is opened, the writer given to writesOver() cuts
  /// the leftover. At every such wait, and at the end, the file stands as if emptied.
  OpenFile create(std::string_view name);

  /// The writer of a file that create() left holding old bytes (OpenFile::holdsLeftover).
  class WritingOver {
   public:
    /// Cuts the leftover once every byte given to the file has been written.
    virtual void cutLeftover() noexcept = 0;

   protected:
    ~WritingOver() = default;
  };
  /// writer is asked to cut its file's leftover before anything but a regular file is
  /// opened for reading; nullptr (and the writer's close) ends that.
  void writesOver(WritingOver* writer) { writing_over_ = writer; }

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
    bool regular;
    bool in_use;
  };

  int enroll(const struct stat& info, bool writing);
  void withdraw(int entry) { entries_[static_cast<std::size_t>(entry)].in_use = false; }
  bool isOpen(dev_t device, ino_t inode, bool for_writing_only) const;

  /// True when a file open for reading may make a read wait: it is not a regular file.
  bool readingMayWait() const;

  std::vector<Entry> entries_;
  WritingOver* writing_over_ = nullptr;
};

}  // namespace veskan::platform
