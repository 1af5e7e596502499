// The arithmetic of the check command's checksum.
#pragma once

#include <cstdint>
#include <string_view>

namespace veskan {

/// Adds the characters of chars above code 32 to sum, one at a time: add the code (a result
/// above 32767 throws ArithmeticOverflow), then take 128 off once if the sum has reached 128.
std::int16_t addToChecksum(std::int16_t sum, std::string_view chars);

}  // namespace veskan
