// Lines whose ends are a line feed or CR LF, copied with CR LF ends throughout.
#pragma once

#include <cstddef>
#include <string_view>

namespace veskan::platform {

/// Copies lines to dst and puts a carriage return before every line feed that has none;
/// before is the byte that came before lines (0 for none). Returns the bytes written; dst
/// must have room for twice the size of lines.
std::size_t withCarriageReturns(std::string_view lines, char before, char* dst);

}  // namespace veskan::platform
