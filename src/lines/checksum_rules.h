// The limits of the check command's checksum, named once: the sum of a file's character
// codes in 16-bit signed arithmetic, blanks, line breaks and control codes left out, kept
// below a modulus by taking it off once whenever the sum reaches it.
#pragma once

namespace veskan::lines {

/// Codes up to this one add nothing.
inline constexpr unsigned LAST_SKIPPED_CODE = 32;
/// A sum that reaches it has it taken off once.
inline constexpr unsigned CHECKSUM_MODULUS = 128;
/// A sum beyond it overflows.
inline constexpr int LARGEST_SUM = 32767;
/// While the sum is below the modulus and no code is above this one, every step is an
/// addition modulo the modulus: a span of such codes can be added at once.
inline constexpr unsigned LARGEST_SIMPLE_CODE = CHECKSUM_MODULUS;

}  // namespace veskan::lines
