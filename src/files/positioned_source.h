// The bytes of a regular file from an offset on, read at given places, as the source of a
// line reader: several threads can read one file at once, each its own stretches, without
// sharing a file position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "lines/byte_source.h"
#include "pipeline/jobs.h"
#include "platform/failure.h"
#include "platform/positioned_read.h"

namespace veskan {

/// A read given up because its bytes are no longer wanted.
struct ReadGivenUp : platform::Failure {
  ReadGivenUp() : platform::Failure("read given up") {}
};

/// The bytes of a regular file from an offset on, to its end as it is when they are read.
class PositionedSource final : public lines::ByteSource {
 public:
  /// With notice_signals (the main thread), a noted signal ends a read with Interrupted. Reads
  /// go up to each multiple of grain and stop there, so that a failing part of the file
  /// fails the same read that reading the file from its start in steps of grain would.
  PositionedSource(const platform::RegularFile& file, std::uint64_t offset, std::size_t grain,
                   bool notice_signals)
      : file_(file), offset_(offset), grain_(grain), notice_signals_(notice_signals) {}
  std::size_t readSome(char* buffer, std::size_t capacity) override;

  /// Reads before soft_end go no further than it, and reads beyond it are small: a reader
  /// that is to stop there reads little more than it needs.
  void setSoftEnd(std::uint64_t soft_end) { soft_end_ = soft_end; }
  /// Every read once the work of jobs is no longer wanted is given up with ReadGivenUp.
  void giveUpWhenUnwanted(const Jobs& jobs) { jobs_ = &jobs; }

 private:
  platform::RegularFile file_;
  std::uint64_t offset_;
  std::size_t grain_;
  bool notice_signals_;
  std::optional<std::uint64_t> soft_end_;
  const Jobs* jobs_ = nullptr;
};

}  // namespace veskan
