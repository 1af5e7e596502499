// The parts of a run of lines (kernels.h, takeLines) that every kernel set decides the same
// way, one byte or one line at a time: where a run may begin, and which of the lines
// scanned it takes. The sets' own code is only the scan of 64-byte blocks in between.
#pragma once

#include <cstddef>
#include <cstring>  // with glibc, also memrchr
#include <string_view>

#include "lines/control_bytes.h"

namespace veskan::lines::kernels {

/// A line of 191 bytes or more spans two whole blocks without a line feed, so two such
/// blocks in a row end a run, before a line that may not fit. With a smaller capacity a run
/// would need a test of every line, and takes none.
inline constexpr int SHORTEST_CAPACITY_OF_RUNS = 191;

/// True when a run may take lines from begin on: a first line that does not begin with a
/// stop character (it has no line feed before it in the bytes scanned), and a capacity that
/// the scan keeps to.
inline bool runMayBegin(const char* begin, const char* end, std::string_view stop_first,
                        int capacity) {
  if (begin == end || capacity < SHORTEST_CAPACITY_OF_RUNS) return false;
  for (const char c : stop_first) {
    if (*begin == c) return false;
  }
  return true;
}

/// True when the bytes at p make a further line: an ordinary character, or a line end.
inline bool lineFollows(const char* p, const char* end) {
  if (p == end) return false;
  if (*p == CARRIAGE_RETURN) return p + 1 != end && p[1] == LINE_FEED;
  return *p == LINE_FEED || !isSpecialByte(*p);
}

/// Just after the last line feed in [begin, end), which holds one.
inline const char* afterLastLineFeed(const char* begin, const char* end) {
  return static_cast<const char*>(
             ::memrchr(begin, LINE_FEED, static_cast<std::size_t>(end - begin))) +
         1;
}

/// The lines that a run takes.
struct RunEnd {
  const char* end;
  int count;
};

/// The lines a run takes when the scan found line_feeds line feeds in [begin, stop) and
/// every line before stop may be taken; end is the end of the bytes given. The run ends with
/// the last line feed before stop.
inline RunEnd runEnd(const char* begin, const char* stop, const char* end, int line_feeds) {
  if (line_feeds == 0) return {begin, 0};
  const char* taken = afterLastLineFeed(begin, stop);
  // The last line taken must be followed by a further line, or it might be the empty last
  // line that endOfFile hides; if none follows, that line is left to read().
  if (!lineFollows(taken, end)) {
    if (--line_feeds == 0) return {begin, 0};
    taken = afterLastLineFeed(begin, taken - 1);
  }
  return {taken, line_feeds};
}

/// The bytes that the lines of [from, to) make with a CR LF line end each; from begins a
/// line.
inline std::size_t sizeWithCarriageReturns(const char* from, const char* to) {
  std::size_t size = static_cast<std::size_t>(to - from);
  char before = 0;
  for (; from != to; ++from) {
    if (*from == LINE_FEED && before != CARRIAGE_RETURN) ++size;
    before = *from;
  }
  return size;
}

}  // namespace veskan::lines::kernels
