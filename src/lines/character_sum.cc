#include "lines/character_sum.h"

#include "general/failures.h"
#include "lines/kernels.h"

namespace veskan::lines {
namespace {

// The reference: one character at a time, exactly as the sum is defined.
std::int16_t addEach(std::int16_t sum, std::string_view chars) {
  for (const char c : chars) {
    const int code = static_cast<unsigned char>(c);
    if (code <= 32) continue;
    if (sum + code > 32767) throw ArithmeticOverflow();
    sum = static_cast<std::int16_t>(sum + code);
    if (sum >= 128) sum = static_cast<std::int16_t>(sum - 128);
  }
  return sum;
}

#if defined(VESKAN_VECTOR_KERNELS)
// Pieces short enough that one code above 128 sends few bytes down the slow path.
constexpr std::size_t PIECE = 4096;

// One piece of at most PIECE bytes. While the sum is below 128 and no code is above 128,
// every step is an addition modulo 128, so the whole piece can be added at once.
std::int16_t addPiece(std::int16_t sum, std::string_view chars) {
  if (sum < 128) {
    const kernels::CodeSums sums = kernels::sumCodes(chars);
    if (sums.none_above_128) {
      return static_cast<std::int16_t>((static_cast<unsigned>(sum) + sums.total) % 128);
    }
  }
  return addEach(sum, chars);
}
#endif

// The reference: every code at most 128, the codes above 32 summed.
std::optional<std::uint8_t> shiftOfEach(std::string_view chars) {
  unsigned shift = 0;
  for (const char c : chars) {
    const unsigned code = static_cast<unsigned char>(c);
    if (code > 128) return std::nullopt;
    if (code > 32) shift = (shift + code) % 128;
  }
  return static_cast<std::uint8_t>(shift);
}

}  // namespace

std::optional<std::uint8_t> checksumShift(std::string_view chars, Forms forms) {
#if defined(VESKAN_VECTOR_KERNELS)
  if (availableForms(forms) == Forms::FAST) {
    unsigned shift = 0;
    for (std::size_t at = 0; at < chars.size(); at += PIECE) {
      const kernels::CodeSums sums = kernels::sumCodes(chars.substr(at, PIECE));
      if (!sums.none_above_128) return std::nullopt;
      shift = (shift + sums.total) % 128;
    }
    return static_cast<std::uint8_t>(shift);
  }
#else
  (void)forms;
#endif
  return shiftOfEach(chars);
}

std::int16_t addToChecksum(std::int16_t sum, std::string_view chars, Forms forms) {
#if defined(VESKAN_VECTOR_KERNELS)
  if (availableForms(forms) == Forms::FAST) {
    for (std::size_t at = 0; at < chars.size(); at += PIECE)
      sum = addPiece(sum, chars.substr(at, PIECE));
    return sum;
  }
#else
  (void)forms;
#endif
  return addEach(sum, chars);
}

}  // namespace veskan::lines
