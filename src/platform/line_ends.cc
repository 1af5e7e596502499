#include "platform/line_ends.h"

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace veskan::platform {
namespace {

constexpr char LINE_FEED = '\n';
constexpr char CARRIAGE_RETURN = '\r';

// One byte at a time, from lines[from] on; dst is where lines[from] goes.
std::size_t copyRest(std::string_view lines, std::size_t from, char before, char* dst) {
  char* const dst_start = dst;
  for (std::size_t i = from; i < lines.size(); ++i) {
    const char previous = i == 0 ? before : lines[i - 1];
    if (lines[i] == LINE_FEED && previous != CARRIAGE_RETURN) *dst++ = CARRIAGE_RETURN;
    *dst++ = lines[i];
  }
  return static_cast<std::size_t>(dst - dst_start);
}

#if defined(__x86_64__)
#define VESKAN_AVX2 __attribute__((target("avx2,bmi")))

// Copies 64 bytes, whether all of them are needed or not: a test of how many are needed
// would be a branch that text gets wrong half of the time.
VESKAN_AVX2 void copy64(char* dst, const char* src) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), high);
}

// 64 bytes at a time: a block without a bare line feed is copied whole, and a block with
// some is copied in pieces, each up to a bare line feed, with the carriage return after it.
// Pieces are copied 64 bytes at once and overwritten by the next, so no byte is copied one
// at a time. At least 64 bytes follow every block, so no copy goes past the bytes written.
VESKAN_AVX2 std::uint64_t bits(__m256i matches) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(matches));
}

VESKAN_AVX2 std::size_t withCarriageReturnsAvx2(std::string_view lines, char before, char* dst) {
  const char* const src = lines.data();
  char* const dst_start = dst;
  const __m256i line_feed = _mm256_set1_epi8(LINE_FEED);
  const __m256i carriage_return = _mm256_set1_epi8(CARRIAGE_RETURN);
  std::uint64_t carry = before == CARRIAGE_RETURN ? 1 : 0;  // a carriage return just before
  std::size_t i = 0;
  // Each block of 64 reads up to 127 bytes past its start, so 128 must be left.
  for (; i + 128 <= lines.size(); i += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
    const std::uint64_t line_feeds =
        bits(_mm256_cmpeq_epi8(low, line_feed)) | (bits(_mm256_cmpeq_epi8(high, line_feed)) << 32);
    const std::uint64_t carriage_returns = bits(_mm256_cmpeq_epi8(low, carriage_return)) |
                                           (bits(_mm256_cmpeq_epi8(high, carriage_return)) << 32);
    std::uint64_t bare = line_feeds & ~((carriage_returns << 1) | carry);
    carry = carriage_returns >> 63;
    std::uint64_t piece = 0;  // where the bytes not yet copied begin
    // Each piece goes up to a bare line feed, which then begins the next piece.
    while (bare != 0) {
      const std::uint64_t at = _tzcnt_u64(bare);
      bare &= bare - 1;
      copy64(dst, src + i + piece);
      dst += at - piece;
      *dst++ = CARRIAGE_RETURN;
      piece = at;
    }
    copy64(dst, src + i + piece);
    dst += 64 - piece;
  }
  return static_cast<std::size_t>(dst - dst_start) + copyRest(lines, i, before, dst);
}
#endif

}  // namespace

std::size_t withCarriageReturns(std::string_view lines, char before, char* dst) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return withCarriageReturnsAvx2(lines, before, dst);
#endif
  return copyRest(lines, 0, before, dst);
}

}  // namespace veskan::platform
