// The vector kernels for x86-64 with AVX-512: byte comparisons into masks (AVX512BW), byte
// expansion (VBMI2) for the carriage returns put in, masked loads and stores for the bytes
// short of a whole block. Every function here is compiled for the instruction sets of
// KERNEL_TARGET, and processorRunsThem() checks exactly those.
#if !defined(__x86_64__)
#error "the AVX-512 kernels are for x86-64 only"
#endif

#include <immintrin.h>

#include <cstdint>

#include "lines/checksum_rules.h"
#include "lines/control_bytes.h"
#include "lines/kernels.h"
#include "lines/run_rules.h"

#define KERNEL_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt")))

namespace veskan::lines::kernels::avx512 {

bool processorRunsThem() {
  __builtin_cpu_init();  // in case the first call comes before the constructors have run
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
         __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512vbmi2") != 0 &&
         __builtin_cpu_supports("bmi") != 0 && __builtin_cpu_supports("bmi2") != 0 &&
         __builtin_cpu_supports("popcnt") != 0;
}

namespace {

constexpr std::uint64_t EVEN_BITS = 0x5555555555555555;
constexpr std::uint64_t ODD_BITS = ~EVEN_BITS;

KERNEL_TARGET __m512i load(const char* at) {
  return _mm512_loadu_si512(at);
}

// A mask of the first size places (at most 64).
KERNEL_TARGET std::uint64_t firstPlaces(std::size_t size) {
  return _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(size));
}

// The first size bytes at at (fewer than 64); the bytes past them are not read, and are 0.
KERNEL_TARGET __m512i loadFirst(const char* at, std::size_t size) {
  return _mm512_maskz_loadu_epi8(firstPlaces(size), at);
}

KERNEL_TARGET std::size_t count(std::uint64_t bits) {
  return static_cast<std::size_t>(_mm_popcnt_u64(bits));
}

// The places of the bytes equal to c, as a mask.
KERNEL_TARGET std::uint64_t equal(__m512i bytes, char c) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}

KERNEL_TARGET std::uint64_t specialBytes(__m512i bytes) {
  std::uint64_t found = 0;
  for (const char special : SPECIAL_BYTES) found |= equal(bytes, special);
  return found;
}

// The line feeds of a block that get a carriage return: those with none just before, where
// carry says whether the block before ended with one. carry is set for the next block.
std::uint64_t bareLineFeeds(std::uint64_t line_feeds, std::uint64_t carriage_returns,
                            std::uint64_t& carry) {
  const std::uint64_t bare = line_feeds & ~((carriage_returns << 1) | carry);
  carry = carriage_returns >> 63;
  return bare;
}

// The first 32 bytes of half, with a carriage return before each of the line feeds that bare
// marks, spread over the 32 + n first places of a vector. Each byte takes two bits, a
// carriage return's and its own: the own bits are the odd ones, and the carriage return's
// bit, which stays clear, is kept only before a bare line feed; compressing the kept bits
// (pext) gives the places that the bytes expand into, and the clear places get the carriage
// returns.
KERNEL_TARGET __m512i withReturns(__m512i half, std::uint64_t bare) {
  const std::uint64_t kept = ODD_BITS | _pdep_u64(bare, EVEN_BITS);
  return _mm512_mask_expand_epi8(_mm512_set1_epi8(CARRIAGE_RETURN), _pext_u64(ODD_BITS, kept),
                                 half);
}

// The high 32 bytes of a block as the low ones of a vector. (The zero-masking form, with
// every lane kept, is the same instruction, and names no undefined vector that GCC 12 would
// warn about.)
KERNEL_TARGET __m512i highHalf(__m512i bytes) {
  return _mm512_maskz_shuffle_i64x2(0xFF, bytes, bytes, _MM_SHUFFLE(3, 2, 3, 2));
}

// Writes the 64 bytes of a block to dst with a carriage return before each line feed of
// bare, and returns the end of what it wrote: 32 bytes at a time, whatever they hold. Each
// half writes 64 bytes from where its output begins, so the block writes up to 128 bytes
// past dst.
KERNEL_TARGET char* convertBlock(__m512i bytes, std::uint64_t bare, char* dst) {
  const std::uint64_t low_bare = bare & 0xFFFFFFFF;
  _mm512_storeu_si512(dst, withReturns(bytes, low_bare));
  dst += 32 + count(low_bare);
  _mm512_storeu_si512(dst, withReturns(highHalf(bytes), bare >> 32));
  return dst + 32 + count(bare >> 32);
}

// The first size bytes of half (at most 32) as withReturns gives them, and only the bytes
// that it returns the end of are written.
KERNEL_TARGET char* writeHalf(__m512i half, std::uint64_t bare, std::size_t size, char* dst) {
  const std::size_t written = size + count(bare);
  _mm512_mask_storeu_epi8(dst, firstPlaces(written), withReturns(half, bare));
  return dst + written;
}

// As convertBlock for the first size bytes of a block (fewer than 64), and only the bytes
// that it returns the end of are written.
KERNEL_TARGET char* convertPart(__m512i bytes, std::uint64_t bare, std::size_t size, char* dst) {
  dst = writeHalf(bytes, bare & 0xFFFFFFFF, size < 32 ? size : 32, dst);
  if (size > 32) dst = writeHalf(highHalf(bytes), bare >> 32, size - 32, dst);
  return dst;
}

// The stop characters of a run, each in all 64 places of a vector. A form feed ends every
// run anyway, so it stands in for a missing one.
struct Stops {
  __m512i first;
  __m512i second;
};

// What a block of 64 bytes holds for a run: the bytes, their line feeds and carriage
// returns, and the bytes that end a run: form feeds, Ctrl-Z, carriage returns before no line
// feed, and line feeds before a stop character.
struct Block {
  __m512i bytes;
  std::uint64_t line_feeds;
  std::uint64_t carriage_returns;
  std::uint64_t breaks;
};

KERNEL_TARGET Block scanBlock(const char* at, const Stops& stops) {
  const __m512i bytes = load(at);
  const __m512i next = load(at + 1);
  const std::uint64_t line_feeds = equal(bytes, LINE_FEED);
  const std::uint64_t carriage_returns = equal(bytes, CARRIAGE_RETURN);
  const std::uint64_t lone_carriage_returns = carriage_returns & ~equal(next, LINE_FEED);
  const std::uint64_t before_stops = line_feeds & (_mm512_cmpeq_epi8_mask(next, stops.first) |
                                                   _mm512_cmpeq_epi8_mask(next, stops.second));
  const std::uint64_t others = equal(bytes, FORM_FEED) | equal(bytes, CTRL_Z);
  return {bytes, line_feeds, carriage_returns, others | lone_carriage_returns | before_stops};
}

// takeLines, and with WRITE takeAndWriteLines, 64 bytes at a time as the AVX2 kernels do:
// the same blocks, so that the same lines are taken. Writing, each block scanned is
// converted as it stands, and what was written for the bytes after the lines taken is left
// out at the end.
template <bool WRITE>
KERNEL_TARGET TakenLines scanRun(const char* begin, const char* end, std::string_view stop_first,
                                 int capacity, char* dst) {
  if (!runMayBegin(begin, end, stop_first, capacity)) return {begin, 0, 0};
  const Stops stops{
      _mm512_set1_epi8(stop_first.empty() ? FORM_FEED : stop_first[0]),
      _mm512_set1_epi8(stop_first.size() < 2 ? FORM_FEED : stop_first[1]),
  };
  int blocks_without_line_feed = 0;
  int line_feeds_seen = 0;
  const char* stop = begin;       // where the lines taken end, at the latest
  const char* converted = begin;  // the end of the bytes written out
  char* out = dst;
  std::uint64_t carry = 0;
  // Each block reads one byte past itself, so a block is only taken with more bytes after it.
  // Its output ends at most 128 bytes after it begins, within the room of twice the input.
  for (const char* p = begin;; p += 64) {
    stop = p;
    if (end - p <= 64) break;
    const Block block = scanBlock(p, stops);
    if constexpr (WRITE) {
      out = convertBlock(block.bytes,
                         bareLineFeeds(block.line_feeds, block.carriage_returns, carry), out);
      converted = p + 64;
    }
    if (block.breaks != 0) {
      // The lines that end before the first byte that ends the run are taken all the same.
      const std::uint64_t where = block.breaks;
      line_feeds_seen += static_cast<int>(count(block.line_feeds & ((where & -where) - 1)));
      stop = p + _tzcnt_u64(where);
      break;
    }
    blocks_without_line_feed = block.line_feeds == 0 ? blocks_without_line_feed + 1 : 0;
    if (blocks_without_line_feed == 2) break;
    line_feeds_seen += static_cast<int>(count(block.line_feeds));
  }
  const RunEnd run = runEnd(begin, stop, end, line_feeds_seen);
  std::size_t written = 0;
  if constexpr (WRITE) {
    if (run.count > 0) {
      written = static_cast<std::size_t>(out - dst) - sizeWithCarriageReturns(run.end, converted);
    }
  }
  return {run.end, run.count, written};
}

// 64 bytes at a time, and the rest under a mask: nothing past limit is read or written.
KERNEL_TARGET const char* copyPlain(const char* p, const char* limit, char* dst) {
  for (; limit - p >= 64; p += 64, dst += 64) {
    const __m512i bytes = load(p);
    _mm512_storeu_si512(dst, bytes);
    const std::uint64_t found = specialBytes(bytes);
    if (found != 0) return p + _tzcnt_u64(found);
  }
  if (p == limit) return p;
  const auto size = static_cast<std::size_t>(limit - p);
  const __m512i bytes = loadFirst(p, size);
  _mm512_mask_storeu_epi8(dst, firstPlaces(size), bytes);
  // The zeros past size are no special byte.
  const std::uint64_t found = specialBytes(bytes);
  return found != 0 ? p + _tzcnt_u64(found) : limit;
}

KERNEL_TARGET const char* takeLines(const char* begin, const char* end, std::string_view stop_first,
                                    int capacity, int& count) {
  const TakenLines taken = scanRun<false>(begin, end, stop_first, capacity, nullptr);
  count += taken.count;
  return taken.end;
}

KERNEL_TARGET TakenLines takeAndWriteLines(const char* begin, const char* end,
                                           std::string_view stop_first, int capacity, char* dst) {
  return scanRun<true>(begin, end, stop_first, capacity, dst);
}

// Whole blocks as convertBlock does, each within the room of twice its input; the rest under
// a mask.
KERNEL_TARGET std::size_t withCarriageReturns(std::string_view lines, char before, char* dst) {
  const char* const src = lines.data();
  char* const dst_start = dst;
  std::uint64_t carry = before == CARRIAGE_RETURN ? 1 : 0;  // a carriage return just before
  std::size_t i = 0;
  for (; i + 64 <= lines.size(); i += 64) {
    const __m512i bytes = load(src + i);
    dst = convertBlock(
        bytes, bareLineFeeds(equal(bytes, LINE_FEED), equal(bytes, CARRIAGE_RETURN), carry), dst);
  }
  if (i != lines.size()) {
    const std::size_t size = lines.size() - i;
    const __m512i bytes = loadFirst(src + i, size);
    dst = convertPart(bytes,
                      bareLineFeeds(equal(bytes, LINE_FEED), equal(bytes, CARRIAGE_RETURN), carry),
                      size, dst);
  }
  return static_cast<std::size_t>(dst - dst_start);
}

// The bytes not skipped are kept and added up in groups of eight (vpsadbw), 64 at a time,
// and the largest byte of each place is kept for the test; the rest is loaded under a mask,
// as zeros, which add nothing and are simple. The limits are compared as unsigned bytes.
static_assert(LAST_SKIPPED_CODE + 1 <= 255 && LARGEST_SIMPLE_CODE <= 255);
struct Sums {
  __m512i total;
  __m512i highest;
};

KERNEL_TARGET void addCodes(__m512i block, Sums& sums) {
  const __m512i counted = _mm512_maskz_mov_epi8(
      _mm512_cmpgt_epu8_mask(block, _mm512_set1_epi8(static_cast<char>(LAST_SKIPPED_CODE))), block);
  sums.total = _mm512_add_epi64(sums.total, _mm512_sad_epu8(counted, _mm512_setzero_si512()));
  sums.highest = _mm512_max_epu8(sums.highest, block);
}

KERNEL_TARGET CodeSums sumCodes(std::string_view chars) {
  Sums vectors{_mm512_setzero_si512(), _mm512_setzero_si512()};
  std::size_t i = 0;
  for (; i + 64 <= chars.size(); i += 64) addCodes(load(chars.data() + i), vectors);
  if (i != chars.size()) addCodes(loadFirst(chars.data() + i, chars.size() - i), vectors);
  alignas(64) std::uint64_t totals[8];
  _mm512_store_si512(totals, vectors.total);
  CodeSums sums;
  for (const std::uint64_t total : totals) sums.total += static_cast<unsigned>(total);
  sums.all_simple =
      _mm512_cmpgt_epu8_mask(vectors.highest,
                             _mm512_set1_epi8(static_cast<char>(LARGEST_SIMPLE_CODE))) == 0;
  return sums;
}

}  // namespace

const Set KERNELS = {&copyPlain, &takeLines, &takeAndWriteLines, &withCarriageReturns, &sumCodes};

}  // namespace veskan::lines::kernels::avx512
