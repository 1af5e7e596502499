// The arithmetic of the check command's checksum: the characters of a file's lines, in
// order, summed in 16-bit signed arithmetic.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "lines/checksum_rules.h"
#include "lines/forms.h"

namespace veskan::lines {

/// Adds the characters of chars to sum, one at a time, as lines/checksum_rules.h says: a
/// result beyond LARGEST_SUM throws ArithmeticOverflow.
std::int16_t addToChecksum(std::int16_t sum, std::string_view chars, Forms forms = fastestForms());

/// What a run of characters adds to a sum below the modulus when every code of it is simple
/// (LARGEST_SIMPLE_CODE): adding the run to such a sum gives (sum + shift) % CHECKSUM_MODULUS.
/// None when a code is not simple, and the characters must be added one by one.
using ChecksumShift = std::optional<std::uint8_t>;

/// The shift of a run of characters: the run whose shift is before, then chars. Nothing is
/// looked at when before is none.
ChecksumShift checksumShift(std::string_view chars, ChecksumShift before = 0,
                            Forms forms = fastestForms());

/// A run of characters added to sum at once, where the shortcut for simple codes holds:
/// while the sum is below the modulus and no code is above LARGEST_SIMPLE_CODE, every step
/// is an addition modulo the modulus, so the run adds its shift, shift_of() (a
/// ChecksumShift). None where it does not hold, a sum at or above the modulus or a code
/// that is not simple: the characters must then be added one by one. shift_of is called
/// only for a sum below the modulus, so that the run is not looked at in vain.
template <typename ShiftOf>
requires std::same_as<std::invoke_result_t<ShiftOf>, ChecksumShift> std::optional<std::int16_t>
addAtOnce(std::int16_t sum, ShiftOf shift_of) {
  if (sum >= static_cast<int>(CHECKSUM_MODULUS)) return std::nullopt;
  const ChecksumShift shift = shift_of();
  if (!shift) return std::nullopt;
  return static_cast<std::int16_t>((static_cast<unsigned>(sum) + *shift) % CHECKSUM_MODULUS);
}

}  // namespace veskan::lines
