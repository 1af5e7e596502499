// The one switch between the forms of every operation of the line rules: the plain form,
// which is the reference, and the fast forms, each a set of vector kernels that must give
// the same result. The build leaves the kernels out when VESKAN_VECTOR is off, or on a
// processor family that has none yet; then only the plain forms exist.
#pragma once

#include <array>

namespace veskan::lines {

namespace kernels {
struct Set;
}

enum class Forms : unsigned char {
  PLAIN,   ///< the reference: one byte, one line at a time
  FAST,    ///< the fastest kernel set that the build holds and the processor runs
  AVX2,    ///< the kernels for AVX2 (x86-64)
  AVX512,  ///< the kernels for AVX-512 with VBMI2 (x86-64)
};

/// Every kernel set, slowest first.
inline constexpr std::array<Forms, 2> KERNEL_SETS = {Forms::AVX2, Forms::AVX512};

/// Whether this build holds the vector kernels at all.
#if defined(VESKAN_VECTOR_KERNELS)
inline constexpr bool FAST_FORMS_BUILT = true;
#else
inline constexpr bool FAST_FORMS_BUILT = false;
#endif

/// The fastest kernel set that the build holds and this processor has every instruction set
/// of; PLAIN where there is none. Decided once, at the first call.
Forms fastestForms();

/// True when forms can run here: PLAIN and FAST always, a kernel set where the build holds
/// it and the processor has every instruction set it is compiled for.
bool runsHere(Forms forms);

/// What forms stands for here: FAST the fastest set, a set that cannot run here PLAIN.
Forms availableForms(Forms forms);

/// The kernels (lines/kernels.h) of what forms stands for here; null for PLAIN.
const kernels::Set* kernelsFor(Forms forms);

}  // namespace veskan::lines
