// The arithmetic of the check command's checksum: the characters of a file's lines, in
// order, summed in 16-bit signed arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "lines/forms.h"

namespace veskan::lines {

/// Adds the characters of chars to sum, one at a time, as lines/checksum_rules.h says: a
/// result beyond LARGEST_SUM throws ArithmeticOverflow.
std::int16_t addToChecksum(std::int16_t sum, std::string_view chars, Forms forms = fastestForms());

}  // namespace veskan::lines

namespace veskan::lines {

/// What chars adds to a sum below the modulus when all its codes are simple: adding chars
/// to sum then gives (sum + shift) % CHECKSUM_MODULUS. None when a code is not simple, and
/// the characters must be added one by one.
std::optional<std::uint8_t> checksumShift(std::string_view chars, Forms forms = fastestForms());

}  // namespace veskan::lines
