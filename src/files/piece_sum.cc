#include "files/piece_sum.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "files/positioned_source.h"
#include "general/tuning.h"
#include "lines/character_sum.h"
#include "lines/line_reader.h"
#include "pipeline/jobs.h"

namespace veskan {
namespace {

// The steps in which a worker reads its piece: small enough that its buffer stays in the
// processor's cache while the system copies into it.
constexpr std::size_t READ_STEP = tuning::pick<std::size_t>(std::size_t{64} << 10, 23);

// What a piece adds to a sum below the modulus, when that is simple; and whether the file ended
// within it.
struct SummedPiece {
  lines::ChecksumShift shift;
  std::uint64_t end = 0;  // the offset after its last byte
  bool short_read = false;
};

// Adds the file's bytes from offset to end, read here, to sum; returns the offset where
// the bytes ended (end, or the file's end before it).
std::uint64_t addBytes(const platform::RegularFile& file, std::uint64_t offset, std::uint64_t end,
                       char* buffer, std::int16_t& sum) {
  PositionedSource source(file, offset, READ_STEP, true);
  while (offset < end) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(READ_STEP, end - offset));
    const std::size_t filled = source.readSome(buffer, wanted);
    if (filled == 0) break;
    sum = lines::addToChecksum(sum, std::string_view(buffer, filled));
    offset += filled;
  }
  return offset;
}

}  // namespace

std::optional<std::int16_t> sumInPieces(const platform::RegularFile& file, const Pieces& pieces) {
  const std::uint64_t size = file.size;
  const std::size_t count = pieces.count(size);
  // Made before the jobs, so that they outlive every job that uses them.
  std::vector<SummedPiece> slots;
  std::vector<std::unique_ptr<char[]>> buffers;
  std::int16_t sum = 0;
  char* own_buffer = nullptr;
  {
    std::optional<Jobs> made_jobs;
    std::size_t bound = 0;
    try {
      made_jobs.emplace(pieces.workersFor(count), 2);
      if (!made_jobs->threaded()) return std::nullopt;
      // One result and one buffer for each piece that may be under way at once.
      bound = std::min(count, made_jobs->bound());
      slots.resize(bound);
      for (std::size_t slot = 0; slot <= bound; ++slot) {
        buffers.push_back(std::make_unique_for_overwrite<char[]>(READ_STEP));
      }
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
    own_buffer = buffers.back().get();
    Jobs& jobs = *made_jobs;
    auto sumPiece = [&](std::size_t piece) {
      SummedPiece& slot = slots[piece % bound];
      char* const buffer = buffers[piece % bound].get();
      std::uint64_t offset = piece * pieces.piece_size;
      const std::uint64_t end = std::min<std::uint64_t>(size, offset + pieces.piece_size);
      slot.shift = 0;
      slot.short_read = false;
      while (offset < end && !jobs.isUnwanted()) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(READ_STEP, end - offset));
        const std::size_t filled = file.readAt(buffer, wanted, offset);
        slot.shift = lines::checksumShift(std::string_view(buffer, filled), slot.shift);
        offset += filled;
        if (filled < wanted) {
          slot.short_read = true;
          break;
        }
      }
      slot.end = offset;
    };
    std::size_t submitted = 0;
    auto submitMore = [&] {
      for (; submitted < count && jobs.pending() < bound; ++submitted) {
        jobs.submit([sumPiece, piece = submitted] { sumPiece(piece); });
      }
    };
    submitMore();
    for (std::size_t piece = 0; piece < count; ++piece) {
      jobs.take();
      const SummedPiece& slot = slots[piece % bound];
      if (const std::optional<std::int16_t> at_once =
              lines::addAtOnce(sum, [&slot] { return slot.shift; })) {
        sum = *at_once;
      } else {
        // A code that is not simple makes the sum depend on every step: the piece is read again
        // here and added character by character, as far as the worker found bytes.
        const std::uint64_t begin = piece * pieces.piece_size;
        if (addBytes(file, begin, slot.end, own_buffer, sum) < slot.end) return sum;
      }
      // A read that comes back short meets the file's end, as reading in order would there.
      if (slot.short_read) return sum;
      submitMore();
    }
  }
  // A file that has grown since it was opened: the rest, in order, to its end.
  addBytes(file, size, lines::LineReader::NO_PAUSE, own_buffer, sum);
  return sum;
}

}  // namespace veskan
