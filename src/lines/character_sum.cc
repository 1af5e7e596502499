#include "lines/character_sum.h"

#include "general/failures.h"
#include "lines/checksum_rules.h"
#include "lines/kernels.h"

namespace veskan::lines {
namespace {

// The reference: one character at a time, exactly as the sum is defined.
std::int16_t addEach(std::int16_t sum, std::string_view chars) {
  for (const char c : chars) {
    const int code = static_cast<unsigned char>(c);
    if (code <= static_cast<int>(LAST_SKIPPED_CODE)) continue;
    if (sum + code > LARGEST_SUM) throw ArithmeticOverflow();
    sum = static_cast<std::int16_t>(sum + code);
    if (sum >= static_cast<int>(CHECKSUM_MODULUS)) {
      sum = static_cast<std::int16_t>(sum - static_cast<int>(CHECKSUM_MODULUS));
    }
  }
  return sum;
}

// Two runs' shifts, the one run after the other.
ChecksumShift joined(ChecksumShift first, ChecksumShift then) {
  if (!first || !then) return std::nullopt;
  return static_cast<std::uint8_t>((*first + *then) % CHECKSUM_MODULUS);
}

// The reference: every code simple, the codes not skipped summed.
ChecksumShift shiftOfEach(std::string_view chars) {
  unsigned shift = 0;
  for (const char c : chars) {
    const unsigned code = static_cast<unsigned char>(c);
    if (code > LARGEST_SIMPLE_CODE) return std::nullopt;
    if (code > LAST_SKIPPED_CODE) shift = (shift + code) % CHECKSUM_MODULUS;
  }
  return static_cast<std::uint8_t>(shift);
}

#if defined(VESKAN_VECTOR_KERNELS)
// Spans short enough that one code above the simple ones sends few bytes down the slow
// path.
constexpr std::size_t SPAN = 4096;

// The shift of one span of at most SPAN bytes, all its codes looked at at once.
ChecksumShift shiftOfSpan(const kernels::Set& set, std::string_view chars) {
  const kernels::CodeSums sums = set.sumCodes(chars);
  if (!sums.all_simple) return std::nullopt;
  return static_cast<std::uint8_t>(sums.total % CHECKSUM_MODULUS);
}

// One span of at most SPAN bytes, added at once where the shortcut holds.
std::int16_t addSpan(const kernels::Set& set, std::int16_t sum, std::string_view chars) {
  const std::optional<std::int16_t> at_once =
      addAtOnce(sum, [&set, chars] { return shiftOfSpan(set, chars); });
  return at_once ? *at_once : addEach(sum, chars);
}
#endif

}  // namespace

ChecksumShift checksumShift(std::string_view chars, ChecksumShift before, Forms forms) {
  if (!before) return std::nullopt;
#if defined(VESKAN_VECTOR_KERNELS)
  if (const kernels::Set* const set = kernelsFor(forms)) {
    for (std::size_t at = 0; at < chars.size() && before; at += SPAN) {
      before = joined(before, shiftOfSpan(*set, chars.substr(at, SPAN)));
    }
    return before;
  }
#else
  (void)forms;
#endif
  return joined(before, shiftOfEach(chars));
}

std::int16_t addToChecksum(std::int16_t sum, std::string_view chars, Forms forms) {
#if defined(VESKAN_VECTOR_KERNELS)
  if (const kernels::Set* const set = kernelsFor(forms)) {
    for (std::size_t at = 0; at < chars.size(); at += SPAN)
      sum = addSpan(*set, sum, chars.substr(at, SPAN));
    return sum;
  }
#else
  (void)forms;
#endif
  return addEach(sum, chars);
}

}  // namespace veskan::lines
