// The vector kernels behind the fast forms of the line rules. Only the fast forms call
// them, and only after processorRunsThem() said yes. They exist only in builds that hold
// them (FAST_FORMS_BUILT): AVX2 on x86-64 today.
#pragma once

#include <cstddef>
#include <string_view>

namespace veskan::lines::kernels {

/// True when this processor has every instruction set that the kernels are compiled for.
bool processorRunsThem();

/// Copies the bytes of [p, limit) to dst up to the first special byte and returns its place
/// (or limit). dst may receive bytes past the returned place, never more than limit - p in
/// all.
const char* copyPlain(const char* p, const char* limit, char* dst);

/// Takes whole ordinary lines from begin on, as a run of the line reader does (see
/// LineReader): ended by a line feed or CR LF, no other special byte, not beginning with a
/// character of stop_first (at most two), each followed by a further line. Returns the end
/// of the lines taken and adds their number to count.
const char* takeLines(const char* begin, const char* end, std::string_view stop_first, int capacity,
                      int& count);

/// As the plain withCarriageReturns (line_ends.h).
std::size_t withCarriageReturns(std::string_view lines, char before, char* dst);

/// The sum of the codes in chars that the checksum does not skip, and whether every code
/// is simple (lines/checksum_rules.h).
struct CodeSums {
  unsigned total = 0;
  bool all_simple = true;
};
CodeSums sumCodes(std::string_view chars);

}  // namespace veskan::lines::kernels
