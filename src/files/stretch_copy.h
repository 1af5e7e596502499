// The page command's copy of a large regular file: the file cut into stretches at places
// where every reading stands between two lines, each stretch's lines converted to CR LF
// lines by a worker, and the results written in file order by the main thread.
#pragma once

#include <cstdint>
#include <optional>

#include "files/ordered_console.h"
#include "files/stretches.h"
#include "platform/positioned_read.h"

namespace veskan {

/// Writes the lines of file to console's file bytes with CR LF line ends, exactly as a copy
/// sweep with no stop line reading the file from its first byte writes them, and gives
/// their number. None, having read and written nothing, when no worker or no memory for
/// one can be had: the caller then copies the file in order. Failures are the copy sweep's.
std::optional<std::int64_t> copyInStretches(const platform::RegularFile& file,
                                            const Stretches& stretches, OrderedConsole& console);

}  // namespace veskan
