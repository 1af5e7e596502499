// The one switch between the two forms of every operation of the line rules: the plain
// form, which is the reference, and the fast form, which uses the vector kernels and must
// give the same result. The build leaves the kernels out when VESKAN_VECTOR is off, or on
// a processor family that has none yet; then only the plain forms exist.
#pragma once

namespace veskan::lines {

enum class Forms : unsigned char {
  PLAIN,  ///< the reference: one byte, one line at a time
  FAST,   ///< the vector kernels, where the build has them and the processor runs them
};

/// Whether this build holds the vector kernels at all.
#if defined(VESKAN_VECTOR_KERNELS)
inline constexpr bool FAST_FORMS_BUILT = true;
#else
inline constexpr bool FAST_FORMS_BUILT = false;
#endif

/// FAST when the build holds the kernels and this processor has every instruction set they
/// are compiled for; PLAIN otherwise. Decided once, at the first call.
Forms fastestForms();

/// forms, or PLAIN when FAST is asked for but not available here.
Forms availableForms(Forms forms);

}  // namespace veskan::lines
