// The line end of every written line, carriage return and line feed: one line written
// with it, and lines as a reader's buffer holds them (ended by a line feed or CR LF)
// converted to it.
#pragma once

#include <cstddef>
#include <string_view>

#include "lines/forms.h"
#include "lines/line_sink.h"

namespace veskan::lines {

/// Copies lines to dst and puts a carriage return before every line feed that has none;
/// before is the byte that came before lines (0 for none). Returns the bytes written; dst
/// must have room for twice the size of lines.
std::size_t withCarriageReturns(std::string_view lines, char before, char* dst,
                                Forms forms = fastestForms());

/// Writes chars and CR LF.
void writeLine(LineSink& sink, std::string_view chars);

/// Writes whole lines, each ended by a line feed or CR LF, each with a CR LF line end. The
/// lines are converted a slice of CONVERSION_SLICE bytes at a time, so that the room asked
/// for stays within LineSink::MAX_RESERVE; a CR LF pair may straddle two slices.
void writeLines(LineSink& sink, std::string_view lines, Forms forms = fastestForms());

/// The most bytes converted at once, by writeLines and by a copy run of the fast forms of
/// the line reader: the room for twice as many stays within LineSink::MAX_RESERVE.
inline constexpr std::size_t CONVERSION_SLICE = LineSink::MAX_RESERVE / 2;

}  // namespace veskan::lines
