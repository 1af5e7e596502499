#include "files/stretch_sum.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "files/positioned_source.h"
#include "files/stretch_driver.h"
#include "general/tuning.h"
#include "lines/character_sum.h"
#include "lines/line_reader.h"

namespace veskan {
namespace {

// The steps in which a worker reads its stretch: small enough that its buffer stays in the
// processor's cache while the system copies into it.
constexpr std::size_t READ_STEP = tuning::pick<std::size_t>(std::size_t{64} << 10, 23);

// Check's sum in stretches: each stretch's shift on a worker, the sum on the main thread.
class StretchSum {
 public:
  // What a stretch adds to a sum below the modulus, when that is simple; and whether the file
  // ended within it.
  struct Slot {
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(READ_STEP);
    lines::ChecksumShift shift;
    std::uint64_t end = 0;  // the offset after its last byte
    bool short_read = false;
  };

  // The main thread's buffer is made with it, before any worker starts.
  explicit StretchSum(const platform::RegularFile& file) : file_(file) {}

  void run(Slot& slot, const FileStretch& stretch, const Jobs& jobs) const {
    std::uint64_t offset = stretch.begin;
    slot.shift = 0;
    slot.short_read = false;
    while (offset < stretch.end && !jobs.isUnwanted()) {
      const auto wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(READ_STEP, stretch.end - offset));
      const std::size_t filled = file_.readAt(slot.buffer.get(), wanted, offset);
      slot.shift = lines::checksumShift(std::string_view(slot.buffer.get(), filled), slot.shift);
      offset += filled;
      if (filled < wanted) {
        slot.short_read = true;
        break;
      }
    }
    slot.end = offset;
  }

  bool take(const Slot& slot, const FileStretch& stretch) {
    if (const std::optional<std::int16_t> at_once =
            lines::addAtOnce(sum_, [&slot] { return slot.shift; })) {
      sum_ = *at_once;
    } else {
      // The sum depends on every step: the stretch is read again here and added character by
      // character, as far as the worker found bytes.
      if (addBytes(stretch.begin, slot.end) < slot.end) ended_ = true;
    }
    // A read that comes back short meets the file's end, as reading in order would there.
    ended_ = ended_ || slot.short_read;
    return !ended_;
  }

  // The sum once every stretch is taken: a file that has grown since it was opened is read on
  // in order to its end.
  std::int16_t finish() {
    if (!ended_) addBytes(file_.size, lines::LineReader::NO_PAUSE);
    return sum_;
  }

 private:
  // Adds the file's bytes from offset to end, read here, to the sum; returns the offset
  // where the bytes ended (end, or the file's end before it).
  std::uint64_t addBytes(std::uint64_t offset, std::uint64_t end) {
    PositionedSource source(file_, offset, READ_STEP, true);
    while (offset < end) {
      const auto wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(READ_STEP, end - offset));
      const std::size_t filled = source.readSome(own_buffer_.get(), wanted);
      if (filled == 0) break;
      sum_ = lines::addToChecksum(sum_, std::string_view(own_buffer_.get(), filled));
      offset += filled;
    }
    return offset;
  }

  const platform::RegularFile& file_;
  std::unique_ptr<char[]> own_buffer_ = std::make_unique_for_overwrite<char[]>(READ_STEP);
  std::int16_t sum_ = 0;
  bool ended_ = false;
};

}  // namespace

std::optional<std::int16_t> sumInStretches(const platform::RegularFile& file,
                                           const Stretches& stretches) {
  std::optional<StretchSum> sum;
  try {
    sum.emplace(file);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (!driveStretches(file, stretches, *sum)) return std::nullopt;
  return sum->finish();
}

}  // namespace veskan
