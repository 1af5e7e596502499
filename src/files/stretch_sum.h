// The check command's sum of a large regular file, read and summed in stretches by workers.
#pragma once

#include <cstdint>
#include <optional>

#include "files/stretches.h"
#include "platform/positioned_read.h"

namespace veskan {

/// The checksum of every character of the regular file, as summing its lines in order gives
/// it (lines::addToChecksum); file.size is its size when it was opened. The stretches
/// up to that size are read and summed by workers; a stretch that comes back short is where
/// the file ends, and a file that has grown is read on to its end on this thread. None,
/// having read nothing, when no worker or no memory for the stretches can be had: the caller
/// then sums the file in order.
std::optional<std::int16_t> sumInStretches(const platform::RegularFile& file,
                                           const Stretches& stretches);

}  // namespace veskan
