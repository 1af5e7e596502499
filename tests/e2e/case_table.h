// A table of end-to-end cases: a scenario, the exact standard output, standard error and exit
// status it must give, and the files it must leave behind.
#pragma once

#include <string>
#include <vector>

#include "run_veskan.h"

namespace veskan::testing {

struct Case {
  std::string name;
  Scenario scenario{};
  std::string output{};
  int status = 0;
  std::string error{};  ///< standard error: every report goes to standard output, so mostly empty
  Files expected_files{};             ///< files that must hold exactly these bytes afterwards
  std::vector<std::string> absent{};  ///< files that must not exist afterwards
  /// Files that may change or appear without a check of their bytes. Every other file in
  /// the folder must be left exactly as it was, and no other file may appear.
  std::vector<std::string> may_change{};
};

/// Runs every case and checks output, status and files.
void runCases(const std::vector<Case>& cases);

/// The thirteen lines of the help summary.
extern const std::string HELP;

}  // namespace veskan::testing
