/*
 * Settles a requested form to one that can run here, then to its kernel table, with every choice
 * resting on setRunsHere.
 */
#include "lines/forms.h"

#include "lines/kernels.h"

namespace veskan::lines {
namespace {

// Whether the build holds forms' kernels and the processor runs them; asked of the
// processor once.
bool setRunsHere([[maybe_unused]] Forms forms) {
#if defined(VESKAN_VECTOR_KERNELS)
  // Both tests run at the first call, whichever form it asks about.
  static const bool avx2 = kernels::avx2::processorRunsThem();
  static const bool avx512 = kernels::avx512::processorRunsThem();
  if (forms == Forms::AVX2) return avx2;
  if (forms == Forms::AVX512) return avx512;
#endif
  // PLAIN and FAST also end here, so callers must handle them themselves.
  return false;
}

}  // namespace

Forms fastestForms() {
  if (setRunsHere(Forms::AVX512)) return Forms::AVX512;
  if (setRunsHere(Forms::AVX2)) return Forms::AVX2;
  return Forms::PLAIN;
}

bool runsHere(Forms forms) {
  return forms == Forms::PLAIN || forms == Forms::FAST || setRunsHere(forms);
}

Forms availableForms(Forms forms) {
  if (forms == Forms::FAST) return fastestForms();
  // With AVX2 alone, a request for AVX512 gives PLAIN, not AVX2.
  return setRunsHere(forms) ? forms : Forms::PLAIN;
}

const kernels::Set* kernelsFor(Forms forms) {
#if defined(VESKAN_VECTOR_KERNELS)
  switch (availableForms(forms)) {
    case Forms::AVX2:
      return &kernels::avx2::KERNELS;
    case Forms::AVX512:
      return &kernels::avx512::KERNELS;
    // Only PLAIN gets here, as availableForms never returns FAST.
    default:
      break;
  }
#else
  (void)forms;
#endif
  return nullptr;
}

}  // namespace veskan::lines
