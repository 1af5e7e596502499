/*
 * Puts carriage returns into lines on their way to a sink. The output is built directly in room
 * reserved from the sink, and only the bytes produced are committed.
 */
#include "lines/line_ends.h"

#include <cstring>

#include "lines/control_bytes.h"
#include "lines/kernels.h"

namespace veskan::lines {

std::size_t withCarriageReturns(std::string_view lines, char before, char* dst, Forms forms) {
  if (const kernels::Set* const set = kernelsFor(forms)) {
    return set->withCarriageReturns(lines, before, dst);
  }
  char* const start = dst;
  for (const char c : lines) {
    // before follows the input byte by byte, so \n\n becomes \r\n\r\n: 4 bytes from 2, the most
    // the output can grow.
    if (c == LINE_FEED && before != CARRIAGE_RETURN) *dst++ = CARRIAGE_RETURN;
    *dst++ = before = c;
  }
  return static_cast<std::size_t>(dst - start);
}

void writeLine(LineSink& sink, std::string_view chars) {
  char* const room = sink.reserve(chars.size() + 2);
  std::memcpy(room, chars.data(), chars.size());
  std::memcpy(room + chars.size(), LINE_END, 2);
  sink.commit(chars.size() + 2);
}

void writeLines(LineSink& sink, std::string_view lines, Forms forms) {
  char before = 0;
  while (!lines.empty()) {
    const std::string_view slice = lines.substr(0, CONVERSION_SLICE);
    char* const room = sink.reserve(2 * slice.size());
    sink.commit(withCarriageReturns(slice, before, room, forms));
    // Carried over so that a pair split between slices gets no second carriage return.
    before = slice.back();
    lines.remove_prefix(slice.size());
  }
}

}  // namespace veskan::lines
