/*
 * Wraps the termios calls, turning a failed read of the modes into nullopt.
 */
#include "platform/terminal_modes.h"

#include <unistd.h>

namespace veskan::platform {

bool isTerminal(int fd) {
  return ::isatty(fd) == 1;
}

std::optional<termios> terminalModes(int fd) {
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0) return std::nullopt;
  return modes;
}

// TCSADRAIN, unlike TCSAFLUSH, keeps input typed ahead.
void setTerminalModes(int fd, const termios& modes) {
  ::tcsetattr(fd, TCSADRAIN, &modes);
}

}  // namespace veskan::platform
