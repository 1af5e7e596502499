// The arithmetic of the check command's checksum: the characters of a file's lines, in
// order, summed in 16-bit signed arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "lines/forms.h"

namespace veskan::lines {

/// Adds the characters of chars above code 32 to sum, one at a time: add the code (a result
/// above 32767 throws ArithmeticOverflow), then take 128 off once if the sum has reached 128.
std::int16_t addToChecksum(std::int16_t sum, std::string_view chars, Forms forms = fastestForms());

}  // namespace veskan::lines

namespace veskan::lines {

/// What chars adds to a sum below 128 when none of its codes is above 128: every step is
/// then an addition modulo 128, so adding chars to sum gives (sum + shift) % 128. None when
/// a code is above 128, and the characters must be added one by one.
std::optional<std::uint8_t> checksumShift(std::string_view chars, Forms forms = fastestForms());

}  // namespace veskan::lines
