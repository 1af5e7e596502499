// The command tail on Linux: the program receives its arguments already split, so the tail
// is formed by joining them with single blanks and the argument reader splits it again.
#pragma once

#include <string>

namespace veskan::platform {

/// The arguments after the program's name, joined with single blanks.
std::string commandTail(int argc, const char* const* argv);

}  // namespace veskan::platform
