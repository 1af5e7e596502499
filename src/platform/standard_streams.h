// The three standard descriptors at start-up.
#pragma once

namespace veskan::platform {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
/// program opens later takes the place of standard input, output or error. Call it first.
void openClosedStandardStreams() noexcept;

}  // namespace veskan::platform
