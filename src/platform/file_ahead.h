// Reading regular files ahead of their turn, on worker threads. A file is looked at
// through a path descriptor first, which opens nothing, so a FIFO, a device or a folder is
// never opened here; only a regular file is then opened for reading, through the path
// descriptor itself, so the file checked is the file read. Nothing here reads the signal
// note or touches the FileSystem: both belong to the main thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "lines/byte_source.h"
#include "platform/descriptor.h"
#include "platform/file_system.h"

namespace veskan::platform {

/// How many usable processors reading ahead needs to pay: with two, the extra system calls
/// of reading ahead cost the main thread more than they save it (measured).
inline constexpr int PROCESSORS_TO_READ_AHEAD = 3;

/// What a file is and when it last changed: equal stamps mean the same file with the same
/// bytes, as far as the file system's timestamps tell.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const FileStamp& other) const;
};

/// A regular file opened ahead, with its first bytes, as they were at its stamp if the stamp
/// still holds.
struct FileAhead {
  Descriptor descriptor;  ///< positioned after the bytes; closed when complete
  FileStamp stamp;
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  bool complete = false;  ///< the bytes are the whole file
};

/// Opens files ahead for reading, never one with an identity it was told to exclude. Its
/// operations may run on several threads at once.
class AheadOpener {
 public:
  explicit AheadOpener(std::vector<FileIdentity> excluded);
  AheadOpener(const AheadOpener&) = delete;
  AheadOpener& operator=(const AheadOpener&) = delete;

  /// False without a folder of the process's descriptors (/proc): then nothing is opened.
  bool usable() const { return descriptors_.valid(); }
  /// Opens name for reading when it is a regular file that is none of excluded; an invalid
  /// Descriptor for anything else or any failure.
  Descriptor openRegular(const std::string& name, FileStamp* stamp = nullptr) const;
  /// Opens name as openRegular does and reads at most share bytes of it. Null for anything
  /// that cannot be read ahead.
  std::unique_ptr<FileAhead> read(const std::string& name, std::size_t share) const;

 private:
  std::vector<FileIdentity> excluded_;
  Descriptor descriptors_;  // the folder of this process's descriptors
};

/// True when this process may read a file through its path descriptor and has room for
/// extra descriptors beside the most that the sequential work could hold (sequential
/// opens must fail or succeed as they would without the read-ahead).
bool canReadAhead(int extra_descriptors);

/// Reads a descriptor on a worker, without looking at the signal note.
class WorkerDescriptorSource final : public lines::ByteSource {
 public:
  explicit WorkerDescriptorSource(int fd) : fd_(fd) {}
  /// Returns 0 on a read failure as at the end: what is read ahead is only a hint.
  std::size_t readSome(char* buffer, std::size_t capacity) override;

 private:
  int fd_;
};

}  // namespace veskan::platform
