#include "paged/checksum_sum.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/failure.h"

namespace veskan {
namespace {

struct CodeSums {
  unsigned total;    // the sum of the codes above 32
  unsigned highest;  // the highest code
};

// The sums of the codes of a piece, sixteen at a time where the processor allows.
CodeSums sumCodes(std::string_view chars) {
  const auto* codes = reinterpret_cast<const unsigned char*>(chars.data());
  const std::size_t n = chars.size();
  CodeSums sums{0, 0};
  std::size_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i above_blank = _mm_set1_epi8(33);
    __m128i total = zero;
    __m128i highest = zero;
    auto add = [&](__m128i block) {
      const __m128i counted = _mm_cmpeq_epi8(_mm_max_epu8(block, above_blank), block);
      total = _mm_add_epi64(total, _mm_sad_epu8(_mm_and_si128(block, counted), zero));
      highest = _mm_max_epu8(highest, block);
    };
    for (; i + 16 <= n; i += 16) add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i)));
    if (i < n) {
      // The last sixteen bytes, less those already added.
      static constexpr unsigned char KEEP_LAST[32] = {
          0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
          0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(KEEP_LAST + (n - i)));
      add(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + n - 16)), keep));
      i = n;
    }
    sums.total = static_cast<unsigned>(_mm_cvtsi128_si32(total)) +
                 static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
    highest = _mm_max_epu8(highest, _mm_srli_si128(highest, 8));
    highest = _mm_max_epu8(highest, _mm_srli_si128(highest, 4));
    highest = _mm_max_epu8(highest, _mm_srli_si128(highest, 2));
    highest = _mm_max_epu8(highest, _mm_srli_si128(highest, 1));
    sums.highest = static_cast<unsigned>(_mm_cvtsi128_si32(highest)) & 0xFFu;
  }
#endif
  for (; i < n; ++i) {
    sums.total += codes[i] > 32 ? codes[i] : 0u;
    sums.highest = std::max<unsigned>(sums.highest, codes[i]);
  }
  return sums;
}

// Pieces short enough that one code above 128 sends few bytes down the slow path.
constexpr std::size_t PIECE = 4096;

// One piece of at most PIECE bytes.
std::int16_t addPiece(std::int16_t sum, std::string_view chars) {
  // Fast path: while the sum is below 128 and no code is above 128, every step is an
  // addition modulo 128, so the whole piece can be added at once.
  if (sum < 128) {
    const CodeSums sums = sumCodes(chars);
    if (sums.highest <= 128) {
      return static_cast<std::int16_t>((static_cast<unsigned>(sum) + sums.total) % 128);
    }
  }
  for (const char c : chars) {
    const int code = static_cast<unsigned char>(c);
    if (code <= 32) continue;
    if (sum + code > 32767) throw ArithmeticOverflow();
    sum = static_cast<std::int16_t>(sum + code);
    if (sum >= 128) sum = static_cast<std::int16_t>(sum - 128);
  }
  return sum;
}

}  // namespace

std::int16_t addToChecksum(std::int16_t sum, std::string_view chars) {
  for (std::size_t at = 0; at < chars.size(); at += PIECE) sum = addPiece(sum, chars.substr(at, PIECE));
  return sum;
}

}  // namespace veskan
