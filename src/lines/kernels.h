// The vector kernels behind the fast forms of the line rules: a set of them for each
// instruction set family, all with the same contracts. Only the fast forms call them,
// through the set that kernelsFor (lines/forms.h) gives. They exist only in builds that
// hold them (FAST_FORMS_BUILT): AVX2 and AVX-512 on x86-64 today.
#pragma once

#include <cstddef>
#include <string_view>

namespace veskan::lines::kernels {

/// The sum of the codes in some characters that the checksum does not skip, and whether
/// every code is simple (lines/checksum_rules.h).
struct CodeSums {
  unsigned total = 0;
  bool all_simple = true;
};

/// What takeAndWriteLines took and wrote.
struct TakenLines {
  const char* end;      ///< the end of the lines taken (where they began: none)
  int count;            ///< how many
  std::size_t written;  ///< the bytes written for them
};

struct Set {
  /// Copies the bytes of [p, limit) to dst up to the first special byte and returns its
  /// place (or limit). dst may receive bytes past the returned place, never more than
  /// limit - p in all.
  const char* (*copyPlain)(const char* p, const char* limit, char* dst);

  /// Takes whole ordinary lines from begin on, as a run of the line reader does (see
  /// LineReader): ended by a line feed or CR LF, no other special byte, not beginning with
  /// a character of stop_first (at most two), each followed by a further line, all within
  /// [begin, end). Returns the end of the lines taken and adds their number to count.
  const char* (*takeLines)(const char* begin, const char* end, std::string_view stop_first,
                           int capacity, int& count);

  /// Takes exactly the lines that takeLines would take and, in the same pass, writes them to
  /// dst with a CR LF line end each, as withCarriageReturns with no byte before would. dst
  /// has room for 2 * (end - begin) bytes, and bytes past those written may be overwritten
  /// within it.
  TakenLines (*takeAndWriteLines)(const char* begin, const char* end, std::string_view stop_first,
                                  int capacity, char* dst);

  /// As the plain withCarriageReturns (line_ends.h).
  std::size_t (*withCarriageReturns)(std::string_view lines, char before, char* dst);

  /// The sums of chars.
  CodeSums (*sumCodes)(std::string_view chars);
};

// The sets themselves, each in a file of its own compiled for its instruction sets, and the
// test of whether this processor has every one of them.
namespace avx2 {
bool processorRunsThem();
extern const Set KERNELS;
}  // namespace avx2
namespace avx512 {
bool processorRunsThem();
extern const Set KERNELS;
}  // namespace avx512

}  // namespace veskan::lines::kernels
