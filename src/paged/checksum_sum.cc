#include "paged/checksum_sum.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/failure.h"

namespace veskan {
namespace {

struct CodeSums {
  unsigned total = 0;          // the sum of the codes above 32
  bool none_above_128 = true;  // whether every code is at most 128
};

#if defined(__x86_64__)
#define VESKAN_VECTOR_SUMS 1
// The sums of the codes of a piece, 32 at a time: the bytes above 32 are kept and added up
// in groups of eight (psadbw), and the largest byte of each place is kept for the test.
__attribute__((target("avx2"))) CodeSums sumCodesAvx2(std::string_view chars) {
  const auto* codes = reinterpret_cast<const unsigned char*>(chars.data());
  const std::size_t n = chars.size();
  const __m256i zero = _mm256_setzero_si256();
  const __m256i above_blank = _mm256_set1_epi8(33);
  const __m256i code_128 = _mm256_set1_epi8(static_cast<char>(128));
  __m256i total = zero;
  __m256i highest = zero;
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + i));
    const __m256i counted = _mm256_cmpeq_epi8(_mm256_max_epu8(block, above_blank), block);
    total = _mm256_add_epi64(total, _mm256_sad_epu8(_mm256_and_si256(block, counted), zero));
    highest = _mm256_max_epu8(highest, block);
  }
  CodeSums sums;
  const __m128i pairs =
      _mm_add_epi64(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
  sums.total = static_cast<unsigned>(_mm_cvtsi128_si32(pairs)) +
               static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(pairs, 8)));
  sums.none_above_128 =
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(highest, code_128), code_128)) == -1;
  for (; i < n; ++i) {
    sums.total += codes[i] > 32 ? codes[i] : 0u;
    sums.none_above_128 = sums.none_above_128 && codes[i] <= 128;
  }
  return sums;
}
#endif

// The sums of the codes of a piece.
CodeSums sumCodes(std::string_view chars) {
#if defined(VESKAN_VECTOR_SUMS)
  if (__builtin_cpu_supports("avx2")) return sumCodesAvx2(chars);
#endif
  CodeSums sums;
  for (const char c : chars) {
    const auto code = static_cast<unsigned char>(c);
    sums.total += code > 32 ? code : 0u;
    sums.none_above_128 = sums.none_above_128 && code <= 128;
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
    if (sums.none_above_128) {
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
  for (std::size_t at = 0; at < chars.size(); at += PIECE)
    sum = addPiece(sum, chars.substr(at, PIECE));
  return sum;
}

}  // namespace veskan
