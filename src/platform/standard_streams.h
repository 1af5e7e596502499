// The three standard descriptors: opened at start-up, and standard error's one message.
#pragma once

namespace veskan::platform {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
/// program opens later takes the place of standard input, output or error. Call it first.
void openClosedStandardStreams() noexcept;

/// Says on standard error, in one line, that standard output could not be written:
/// "veskan: write error: " and the system's text for error_number. A failure of this write
/// is dropped, since nothing is left to report it to.
void reportWriteError(int error_number) noexcept;

}  // namespace veskan::platform
