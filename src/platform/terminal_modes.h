// The modes of a terminal, which the line editor takes over while it waits for a line and
// gives back after.
#pragma once

#include <termios.h>

#include <optional>

namespace veskan::platform {

/// True when fd is a terminal.
bool isTerminal(int fd);
/// The terminal's modes now; none when fd is no terminal.
std::optional<termios> terminalModes(int fd);
/// Sets the terminal's modes once the output written so far has gone out.
void setTerminalModes(int fd, const termios& modes);

}  // namespace veskan::platform
