// The fast forms of the line reader, in builds with the vector kernels. Each takes what
// the plain form would take, many lines or bytes at once, and leaves the reader in the
// state that the plain form would leave it in.
#include <algorithm>
#include <cstring>

#include "lines/character_sum.h"
#include "lines/kernels.h"
#include "lines/line_ends.h"
#include "lines/line_reader.h"

namespace veskan::lines {

int LineReader::copyPlainRun(Line& line, int room) {
  const char* begin = buffer_.get() + position_;
  const char* limit = begin + std::min(end_ - position_, static_cast<std::size_t>(room));
  const char* p = kernels_->copyPlain(begin, limit, line.chars.data() + line.length);
  const auto copied = static_cast<int>(p - begin);
  if (copied > 0) {
    line.length = static_cast<std::int16_t>(line.length + copied);
    position_ += static_cast<std::size_t>(copied);
    previous_ = Previous::A_CHARACTER;
  }
  return copied;
}

bool LineReader::readPlainLine(Line& line, int capacity) {
  const char* begin = buffer_.get() + position_;
  const char* end = buffer_.get() + end_;
  const char* limit = begin + std::min(end - begin, static_cast<std::ptrdiff_t>(capacity));
  const char* stop = kernels_->copyPlain(begin, limit, line.chars.data());
  if (stop == limit) {
    // A full piece of plain characters leaves its line open, as readPieces would; anything
    // shorter has its end beyond the buffer.
    if (limit - begin != capacity) return false;
    line.length = static_cast<std::int16_t>(capacity);
    position_ += static_cast<std::size_t>(capacity);
    previous_ = Previous::A_CHARACTER;
    return true;
  }
  const char* after = stop;
  // A carriage return that ends the buffer may have its line feed in the next one.
  if (*after == CARRIAGE_RETURN && ++after == end) return false;
  if (*after != LINE_FEED) return false;
  line.length = static_cast<std::int16_t>(stop - begin);
  position_ = static_cast<std::size_t>(after + 1 - buffer_.get());
  previous_ = Previous::A_LINE_FEED;
  return true;
}

std::size_t LineReader::runBytes(std::uint64_t pause_at) const {
  // The kernels take only lines that end before the end they are given, and any first part
  // of the input serves as well as the whole buffer.
  const std::size_t bytes = end_ - position_;
  if (pause_at == NO_PAUSE) return bytes;
  const std::uint64_t here = taken_before_ + position_;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(bytes, pause_at > here ? pause_at - here : 0));
}

int LineReader::takeRun(std::string_view stop_first, std::uint64_t pause_at) {
  if (queued_count_ != 0) return 0;
  const char* const begin = buffer_.get() + position_;
  int count = 0;
  const char* const taken =
      kernels_->takeLines(begin, begin + runBytes(pause_at), stop_first, LINE_CAPACITY, count);
  if (count == 0) return 0;
  position_ += static_cast<std::size_t>(taken - begin);
  previous_ = Previous::A_LINE_FEED;
  return count;
}

int LineReader::copyRun(std::string_view stop_first, LineSink& sink, std::uint64_t pause_at) {
  if (queued_count_ != 0) return 0;
  // A byte taken makes at most two: a bare line feed gets a carriage return before it.
  const std::size_t bytes = std::min(runBytes(pause_at), CONVERSION_SLICE);
  if (bytes == 0) return 0;
  char* const room = sink.reserve(2 * bytes);
  const char* const begin = buffer_.get() + position_;
  const kernels::TakenLines taken =
      kernels_->takeAndWriteLines(begin, begin + bytes, stop_first, LINE_CAPACITY, room);
  sink.commit(taken.written);
  if (taken.count == 0) return 0;
  position_ += static_cast<std::size_t>(taken.end - begin);
  previous_ = Previous::A_LINE_FEED;
  return taken.count;
}

std::string_view LineReader::readRaw() {
  if (position_ == end_ && !refill()) return {};
  const std::string_view bytes(buffer_.get() + position_, end_ - position_);
  position_ = end_;
  // The last byte that the line rules do not drop decides how the next byte is read.
  for (auto c = bytes.rbegin(); c != bytes.rend(); ++c) {
    if (isDroppedByte(*c)) continue;
    previous_ = *c == LINE_FEED   ? Previous::A_LINE_FEED
                : *c == FORM_FEED ? Previous::A_FORM_FEED
                                  : Previous::A_CHARACTER;
    break;
  }
  return bytes;
}

SweepEnd LineReader::takeLinesFast(const Stop& stop, Line& line, LineSink* sink,
                                   std::uint64_t pause_at) {
  SweepEnd end;
  while (!pausesHere(pause_at, end) && !endOfFile()) {
    const int count =
        sink != nullptr ? copyRun(stop.firsts, *sink, pause_at) : takeRun(stop.firsts, pause_at);
    if (count > 0) {
      end.lines += count;
      continue;
    }
    if (!takeLine(stop, line, sink, end)) break;
  }
  return end;
}

// Only codes above 32 count, and every special byte is below that, so the raw bytes give
// the same sum as the characters of the lines, in order.
std::int16_t LineReader::sumCharactersFast() {
  std::int16_t sum = 0;
  for (auto bytes = readRaw(); !bytes.empty(); bytes = readRaw()) {
    sum = addToChecksum(sum, bytes, forms_);
  }
  return sum;
}

}  // namespace veskan::lines
