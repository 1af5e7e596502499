// How a command ended, as the interpreter needs to know it for the exit status.
#pragma once

namespace veskan {

enum class CommandOutcome {
  DONE,    ///< the command did its work, or had nothing to do
  FAILED,  ///< the command printed a failure report
  MISUSE,  ///< the command printed its usage lines
};

}  // namespace veskan
