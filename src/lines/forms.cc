/*
 * Turns a request for FAST into a form that can run here.
 */
#include "lines/forms.h"

#include "lines/kernels.h"

namespace veskan::lines {

Forms fastestForms() {
#if defined(VESKAN_VECTOR_KERNELS)
  // The static is initialised once, even when threads race here.
  static const Forms forms = kernels::processorRunsThem() ? Forms::FAST : Forms::PLAIN;
  return forms;
#else
  return Forms::PLAIN;
#endif
}

Forms availableForms(Forms forms) {
  return forms == Forms::FAST ? fastestForms() : Forms::PLAIN;
}

}  // namespace veskan::lines
