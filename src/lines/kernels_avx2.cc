// The vector kernels for x86-64 with AVX2. Every function here is compiled for the
// instruction sets of KERNEL_TARGET, and processorRunsThem() checks exactly those.
#if !defined(__x86_64__)
#error "the AVX2 kernels are for x86-64 only"
#endif

#include <immintrin.h>

#include <cstdint>

#include "lines/checksum_rules.h"
#include "lines/control_bytes.h"
#include "lines/kernels.h"
#include "lines/run_rules.h"

#define KERNEL_TARGET __attribute__((target("avx2,bmi,popcnt")))

namespace veskan::lines::kernels::avx2 {

bool processorRunsThem() {
  __builtin_cpu_init();  // in case the first call comes before the constructors have run
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
         __builtin_cpu_supports("popcnt") != 0;
}

namespace {

// The places of the matching bytes of 32, as the low bits of a mask.
KERNEL_TARGET std::uint64_t bits(__m256i matches) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(matches));
}

KERNEL_TARGET __m256i load(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

KERNEL_TARGET void store(char* at, __m256i bytes) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), bytes);
}

KERNEL_TARGET __m256i equal(__m256i bytes, char c) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c));
}

// 0xFF in the places of the special bytes.
KERNEL_TARGET __m256i specialBytes(__m256i bytes) {
  __m256i found = _mm256_setzero_si256();
  for (const char special : SPECIAL_BYTES) found = _mm256_or_si256(found, equal(bytes, special));
  return found;
}

// True when no byte of 32 is as low as the highest special byte: one comparison passes most
// blocks of text.
KERNEL_TARGET bool noneLow(__m256i bytes) {
  const __m256i low =
      _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, _mm256_set1_epi8(HIGHEST_SPECIAL_BYTE)), bytes);
  return _mm256_testz_si256(low, low) != 0;
}

// Copies 64 bytes, whether all of them are needed or not: a test of how many are needed
// would be a branch that text gets wrong half of the time.
KERNEL_TARGET void copy64(char* dst, const char* src) {
  const __m256i low = load(src);
  const __m256i high = load(src + 32);
  store(dst, low);
  store(dst + 32, high);
}

// The line feeds of a block that get a carriage return: those with none just before, where
// carry says whether the block before ended with one. carry is set for the next block.
std::uint64_t bareLineFeeds(std::uint64_t line_feeds, std::uint64_t carriage_returns,
                            std::uint64_t& carry) {
  const std::uint64_t bare = line_feeds & ~((carriage_returns << 1) | carry);
  carry = carriage_returns >> 63;
  return bare;
}

// Writes the 64 bytes of block (low and high, already loaded) to dst with a carriage return
// before each line feed of bare, and returns the end of what it wrote.
//
// A block with at most two bare line feeds (most blocks of text) is copied in three segments
// whatever it holds: up to the first, from there up to the second, and the rest, each 64
// bytes at once and followed by a carriage return, so that the number of line feeds costs no
// branch. A segment for a line feed that is not there copies bytes past the block's own,
// which the next block overwrites. A block with more goes segment by segment. So it reads up
// to 127 bytes past block, and writes up to 130 bytes past dst.
KERNEL_TARGET char* convertBlock(const char* block, __m256i low, __m256i high, std::uint64_t bare,
                                 char* dst) {
  const std::uint64_t after_first = bare & (bare - 1);
  if ((after_first & (after_first - 1)) == 0) [[likely]] {
    // _tzcnt_u64 gives 64 for no bit at all: the segment then begins past the block.
    const std::uint64_t first = _tzcnt_u64(bare);
    const std::uint64_t second = _tzcnt_u64(after_first);
    store(dst, low);
    store(dst + 32, high);
    dst[first] = CARRIAGE_RETURN;
    copy64(dst + first + 1, block + first);
    dst[second + 1] = CARRIAGE_RETURN;
    copy64(dst + second + 2, block + second);
    return dst + 64 + _mm_popcnt_u64(bare);
  }
  std::uint64_t segment = 0;  // where the bytes not yet copied begin
  // Each segment goes up to a bare line feed, which then begins the next segment.
  while (bare != 0) {
    const std::uint64_t at = _tzcnt_u64(bare);
    bare &= bare - 1;
    copy64(dst, block + segment);
    dst += at - segment;
    *dst++ = CARRIAGE_RETURN;
    segment = at;
  }
  copy64(dst, block + segment);
  return dst + 64 - segment;
}

// As convertBlock, one byte at a time: it reads only the block and writes only what it
// returns the end of.
char* convertBlockByBytes(const char* block, std::uint64_t bare, char* dst) {
  for (int i = 0; i < 64; ++i) {
    if (((bare >> i) & 1) != 0) *dst++ = CARRIAGE_RETURN;
    *dst++ = block[i];
  }
  return dst;
}

// The stop characters of a run, each in all 32 places of a vector. A form feed ends every
// run anyway, so it stands in for a missing one.
struct Stops {
  __m256i first;
  __m256i second;
};

// What 32 bytes hold for a run: the bytes, where their line feeds and carriage returns are,
// as the low bits of masks, and the bytes that end a run (0xFF in their places): form feeds,
// Ctrl-Z, carriage returns before no line feed, and line feeds before a stop character.
struct HalfBlock {
  __m256i bytes;
  std::uint64_t line_feeds;
  std::uint64_t carriage_returns;
  __m256i breaks;
};

KERNEL_TARGET HalfBlock scanHalf(const char* at, const Stops& stops) {
  const __m256i bytes = load(at);
  const __m256i next = load(at + 1);
  const __m256i is_line_feed = equal(bytes, LINE_FEED);
  const __m256i is_carriage_return = equal(bytes, CARRIAGE_RETURN);
  const __m256i lone_carriage_returns =
      _mm256_andnot_si256(equal(next, LINE_FEED), is_carriage_return);
  const __m256i before_stops = _mm256_and_si256(
      is_line_feed,
      _mm256_or_si256(_mm256_cmpeq_epi8(next, stops.first), _mm256_cmpeq_epi8(next, stops.second)));
  const __m256i others = _mm256_or_si256(equal(bytes, FORM_FEED), equal(bytes, CTRL_Z));
  return {bytes, bits(is_line_feed), bits(is_carriage_return),
          _mm256_or_si256(others, _mm256_or_si256(lone_carriage_returns, before_stops))};
}

// takeLines, and with WRITE takeAndWriteLines, 64 bytes at a time: a block is passed by a
// few vector comparisons, however many lines it holds, where a test of each line or byte
// would cost many times more. Writing, each block scanned is converted as it stands, and
// what was written for the bytes after the lines taken is left out at the end.
template <bool WRITE>
KERNEL_TARGET TakenLines scanRun(const char* begin, const char* end, std::string_view stop_first,
                                 int capacity, char* dst) {
  if (!runMayBegin(begin, end, stop_first, capacity)) return {begin, 0, 0};
  const Stops stops{
      _mm256_set1_epi8(stop_first.empty() ? FORM_FEED : stop_first[0]),
      _mm256_set1_epi8(stop_first.size() < 2 ? FORM_FEED : stop_first[1]),
  };
  int blocks_without_line_feed = 0;
  int line_feeds_seen = 0;
  const char* stop = begin;       // where the lines taken end, at the latest
  const char* converted = begin;  // the end of the bytes written out
  char* out = dst;
  std::uint64_t carry = 0;
  // Each block reads one byte past itself, so a block is only taken with more bytes after it.
  for (const char* p = begin;; p += 64) {
    stop = p;
    if (end - p <= 64) break;
    const HalfBlock low = scanHalf(p, stops);
    const HalfBlock high = scanHalf(p + 32, stops);
    const std::uint64_t line_feeds = low.line_feeds | (high.line_feeds << 32);
    if constexpr (WRITE) {
      const std::uint64_t bare =
          bareLineFeeds(line_feeds, low.carriage_returns | (high.carriage_returns << 32), carry);
      // The fast conversion reads up to 127 bytes past the block, which the last blocks
      // before end do not have.
      out = end - p >= 128 ? convertBlock(p, low.bytes, high.bytes, bare, out)
                           : convertBlockByBytes(p, bare, out);
      converted = p + 64;
    }
    const __m256i breaks = _mm256_or_si256(low.breaks, high.breaks);
    if (_mm256_testz_si256(breaks, breaks) == 0) {
      // The lines that end before the first byte that ends the run are taken all the same.
      const std::uint64_t where = bits(low.breaks) | (bits(high.breaks) << 32);
      line_feeds_seen += static_cast<int>(_mm_popcnt_u64(line_feeds & ((where & -where) - 1)));
      stop = p + _tzcnt_u64(where);
      break;
    }
    blocks_without_line_feed = line_feeds == 0 ? blocks_without_line_feed + 1 : 0;
    if (blocks_without_line_feed == 2) break;
    line_feeds_seen += static_cast<int>(_mm_popcnt_u64(line_feeds));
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

KERNEL_TARGET const char* copyPlain(const char* p, const char* limit, char* dst) {
  for (; limit - p >= 32; p += 32, dst += 32) {
    const __m256i bytes = load(p);
    store(dst, bytes);
    if (noneLow(bytes)) continue;
    const std::uint64_t found = bits(specialBytes(bytes));
    if (found != 0) return p + _tzcnt_u64(found);
  }
  for (; p != limit && !isSpecialByte(*p); ++p) *dst++ = *p;
  return p;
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

// 64 bytes at a time, as convertBlock does. At least 64 bytes follow every block, so no
// copy reads past the bytes given; a block ends at most 130 bytes after its output begins,
// within the room of twice its input.
KERNEL_TARGET std::size_t withCarriageReturns(std::string_view lines, char before, char* dst) {
  const char* const src = lines.data();
  char* const dst_start = dst;
  std::uint64_t carry = before == CARRIAGE_RETURN ? 1 : 0;  // a carriage return just before
  std::size_t i = 0;
  // Each block reads up to 127 bytes past its start, so 128 must be left.
  for (; i + 128 <= lines.size(); i += 64) {
    const char* const block = src + i;
    const __m256i low = load(block);
    const __m256i high = load(block + 32);
    const std::uint64_t line_feeds =
        bits(equal(low, LINE_FEED)) | (bits(equal(high, LINE_FEED)) << 32);
    const std::uint64_t carriage_returns =
        bits(equal(low, CARRIAGE_RETURN)) | (bits(equal(high, CARRIAGE_RETURN)) << 32);
    dst = convertBlock(block, low, high, bareLineFeeds(line_feeds, carriage_returns, carry), dst);
  }
  // The rest one byte at a time.
  char previous = i == 0 ? before : src[i - 1];
  for (; i < lines.size(); ++i) {
    if (lines[i] == LINE_FEED && previous != CARRIAGE_RETURN) *dst++ = CARRIAGE_RETURN;
    *dst++ = previous = lines[i];
  }
  return static_cast<std::size_t>(dst - dst_start);
}

// The bytes not skipped are kept and added up in groups of eight (psadbw), 32 at a time, and
// the largest byte of each place is kept for the test. The limits are compared as unsigned
// bytes.
static_assert(LAST_SKIPPED_CODE + 1 <= 255 && LARGEST_SIMPLE_CODE <= 255);
KERNEL_TARGET CodeSums sumCodes(std::string_view chars) {
  const auto* codes = reinterpret_cast<const unsigned char*>(chars.data());
  const std::size_t n = chars.size();
  const __m256i zero = _mm256_setzero_si256();
  const __m256i first_counted = _mm256_set1_epi8(static_cast<char>(LAST_SKIPPED_CODE + 1));
  const __m256i largest_simple = _mm256_set1_epi8(static_cast<char>(LARGEST_SIMPLE_CODE));
  __m256i total = zero;
  __m256i highest = zero;
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + i));
    const __m256i counted = _mm256_cmpeq_epi8(_mm256_max_epu8(block, first_counted), block);
    total = _mm256_add_epi64(total, _mm256_sad_epu8(_mm256_and_si256(block, counted), zero));
    highest = _mm256_max_epu8(highest, block);
  }
  CodeSums sums;
  const __m128i pairs =
      _mm_add_epi64(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
  sums.total = static_cast<unsigned>(_mm_cvtsi128_si32(pairs)) +
               static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(pairs, 8)));
  sums.all_simple = _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(highest, largest_simple),
                                                           largest_simple)) == -1;
  for (; i < n; ++i) {
    sums.total += codes[i] > LAST_SKIPPED_CODE ? codes[i] : 0u;
    sums.all_simple = sums.all_simple && codes[i] <= LARGEST_SIMPLE_CODE;
  }
  return sums;
}

}  // namespace

const Set KERNELS = {&copyPlain, &takeLines, &takeAndWriteLines, &withCarriageReturns, &sumCodes};

}  // namespace veskan::lines::kernels::avx2
