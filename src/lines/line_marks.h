// Where a reading of lines can be taken up in the middle of the input: a place that a
// reader reaches at a mark, holding nothing looked at ahead, whatever came before it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "text/line.h"

namespace veskan::lines {

/// The bytes before a place that markAfterLineEnd looks back at.
inline constexpr std::size_t MARK_LOOK_BACK = 2;

/// The first place just after a line feed at or after bytes[from] that ends a line with
/// characters: its last character stands right before the line feed, or before one dropped
/// byte before it. A reader that has read that line stands there at a mark, without looking
/// ahead (unless the line's length is a multiple of the reader's capacity: then it stands
/// at no mark until it has read on), so a reading paused at that offset stops exactly
/// there. The bytes before from are only looked back at, at most MARK_LOOK_BACK of them;
/// none when bytes holds no such place.
std::optional<std::size_t> markAfterLineEnd(std::string_view bytes, std::size_t from);

/// The bytes before a place that cutAfterShortLine looks back at: a line feed, the longest
/// line it takes and a carriage return.
inline constexpr std::size_t CUT_LOOK_BACK = LINE_CAPACITY + 1;

/// The first place just after a line feed at or after bytes[from] that ends a line of 1 to
/// LINE_CAPACITY - 1 characters holding no special byte (a carriage return may stand before
/// the line feed), a line that a line feed begins, or the input's first byte when bytes
/// begins the input (starts_input). Every reading of the input stands there between two
/// lines, whatever came before, and a reading of the bytes before it alone gives exactly the
/// lines that reading on from the input's start gives up to it: the input can be cut there.
/// The bytes before from are only looked back at, at most CUT_LOOK_BACK of them; none when
/// bytes holds no such place.
std::optional<std::size_t> cutAfterShortLine(std::string_view bytes, std::size_t from,
                                             bool starts_input);

}  // namespace veskan::lines
