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

VESKAN_AVX2 void copy32(char* dst, const char* src) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)));
}

// 32 bytes at a time: a block without a bare line feed is copied whole, and a block with
// some is copied in pieces, each ended by its CR LF. Pieces are copied 32 bytes at once
// and overwritten by the next, so no byte is copied one at a time.
VESKAN_AVX2 std::size_t withCarriageReturnsAvx2(std::string_view lines, char before, char* dst) {
  const char* const src = lines.data();
  char* const dst_start = dst;
  const __m256i line_feed = _mm256_set1_epi8(LINE_FEED);
  const __m256i carriage_return = _mm256_set1_epi8(CARRIAGE_RETURN);
  std::size_t i = 0;
  // Each block reads up to 63 bytes past its start, so 64 must be left.
  for (; i + 64 <= lines.size(); i += 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const auto line_feeds =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, line_feed)));
    const auto carriage_returns =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, carriage_return)));
    const char previous = i == 0 ? before : src[i - 1];
    const std::uint32_t after_carriage_return =
        (carriage_returns << 1) | (previous == CARRIAGE_RETURN ? 1u : 0u);
    std::uint32_t bare = line_feeds & ~after_carriage_return;
    std::uint32_t piece = 0;  // where the piece not yet copied begins
    while (bare != 0) {
      const auto at = static_cast<std::uint32_t>(_tzcnt_u32(bare));
      bare &= bare - 1;
      copy32(dst, src + i + piece);
      dst += at - piece;
      *dst++ = CARRIAGE_RETURN;
      *dst++ = LINE_FEED;
      piece = at + 1;
    }
    copy32(dst, src + i + piece);
    dst += 32 - piece;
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
