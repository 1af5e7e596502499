/*
 * Joins the arguments from index 1 on; with none, the tail is empty.
 */
#include "platform/command_tail.h"

namespace veskan::platform {

std::string commandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

}  // namespace veskan::platform
