// The forms of the line rules as the tests run them: every form that runs here in a loop, or
// each kernel set as a test parameter, skipped where the build or the processor lacks it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lines/forms.h"

namespace veskan::test {

/// PLAIN and every kernel set that runs here.
inline std::vector<lines::Forms> formsHere() {
  std::vector<lines::Forms> forms{lines::Forms::PLAIN};
  for (const lines::Forms set : lines::KERNEL_SETS) {
    if (lines::runsHere(set)) forms.push_back(set);
  }
  return forms;
}

inline std::string formsName(lines::Forms forms) {
  switch (forms) {
    case lines::Forms::PLAIN:
      return "PLAIN";
    case lines::Forms::FAST:
      return "FAST";
    case lines::Forms::AVX2:
      return "AVX2";
    case lines::Forms::AVX512:
      return "AVX512";
  }
  return "?";
}

/// The name of a test's instance for its forms.
inline std::string formsParamName(const testing::TestParamInfo<lines::Forms>& info) {
  return formsName(info.param);
}

/// A test run once for each kernel set (INSTANTIATE_TEST_SUITE_P with KERNEL_SETS and
/// formsParamName), skipped where the set cannot run.
class KernelSetTest : public testing::TestWithParam<lines::Forms> {
 protected:
  void SetUp() override {
    if (!lines::runsHere(GetParam())) {
      GTEST_SKIP() << "no " << formsName(GetParam()) << " kernels in this build or processor";
    }
  }
};

}  // namespace veskan::test

namespace veskan::lines {

/// How the tests' output names forms.
inline void PrintTo(Forms forms, std::ostream* out) {
  *out << test::formsName(forms);
}

}  // namespace veskan::lines
