// The program's exit status.
#pragma once

#include "paged/command_outcome.h"

namespace veskan {

enum class ExitStatus {
  SUCCESS = 0,  ///< interactive mode, or a command that did its work
  FAILURE = 1,  ///< a command printed a failure report or ended through an error
  MISUSE = 2,   ///< usage lines or the invalid-command line were printed
  /// A signal asked the program to stop; it ends as that signal ends a program.
  INTERRUPTED = 130,
};

inline ExitStatus exitStatusFor(CommandOutcome outcome) {
  switch (outcome) {
    case CommandOutcome::DONE:
      return ExitStatus::SUCCESS;
    case CommandOutcome::FAILED:
      return ExitStatus::FAILURE;
    case CommandOutcome::MISUSE:
      return ExitStatus::MISUSE;
  }
  return ExitStatus::FAILURE;
}

}  // namespace veskan
