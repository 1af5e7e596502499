/*
 * Turns buffered input bytes into events (a character, a line end, the end of the input) and
 * events into lines. Events looked at ahead wait in a queue of two that reads consume before new
 * bytes, so testing for the end takes nothing from the next read. Line reads and the character sum
 * switch to the kernels only while that queue is empty. start must come before the first read,
 * since it sets the source.
 */
#include "lines/line_reader.h"

#include "lines/character_sum.h"
#include "lines/kernels.h"
#include "lines/line_ends.h"

namespace veskan::lines {

LineReader::LineReader(std::size_t buffer_size, Forms forms)
    : buffer_size_(buffer_size), forms_(availableForms(forms)), kernels_(kernelsFor(forms_)) {}

void LineReader::start(ByteSource& source) {
  start(source, Mark{});
}

void LineReader::start(ByteSource& source, const Mark& from) {
  source_ = &source;
  taken_before_ = from.offset;
  position_ = end_ = 0;
  source_done_ = false;
  final_line_ended_ = false;
  previous_ = from.previous;
  queued_count_ = 0;
}

void LineReader::makeBuffer() {
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size_);
}

bool LineReader::refill() {
  if (source_done_) return false;
  makeBuffer();
  // Nothing changes when the read fails: the bytes already taken are never taken again.
  const std::size_t filled = source_->readSome(buffer_.get(), buffer_size_);
  // end_ still counts the old buffer here, so taken_before_ + position_ stays the input offset
  // that mark() reports.
  taken_before_ += end_;
  position_ = 0;
  end_ = filled;
  if (end_ == 0) source_done_ = true;
  return end_ != 0;
}

// Rules 1 to 4: the bytes as characters and line ends.
LineReader::Event LineReader::nextEvent() {
  for (;;) {
    if (position_ == end_ && !refill()) {
      // An input without bytes ends as an unfinished line would: it holds one empty line.
      const bool last_line_open = previous_ == Previous::A_CHARACTER ||
                                  (previous_ == Previous::NOTHING && empty_input_has_a_line_);
      // Without a final line feed, ab gives a, b, ENDS_LINE, and then END on each later call; the
      // flag keeps the line end from being given twice.
      if (!final_line_ended_ && last_line_open) {
        final_line_ended_ = true;
        return {Kind::ENDS_LINE, 0};
      }
      final_line_ended_ = true;
      return {Kind::END, 0};
    }
    const char c = buffer_[position_++];
    switch (c) {
      // previous_ is left alone, so in \n\r\f the form feed still counts as right after the line
      // feed and is skipped.
      case CARRIAGE_RETURN:
      case CTRL_Z:
        continue;
      case LINE_FEED:
        previous_ = Previous::A_LINE_FEED;
        return {Kind::ENDS_LINE, 0};
      case FORM_FEED: {
        // In a\f\f the first form feed ends a and the second ends an empty line, because previous_
        // is then A_FORM_FEED.
        const bool after_line_feed = previous_ == Previous::A_LINE_FEED;
        previous_ = Previous::A_FORM_FEED;
        if (after_line_feed) continue;
        return {Kind::ENDS_LINE, 0};
      }
      default:
        previous_ = Previous::A_CHARACTER;
        return {Kind::CHAR, c};
    }
  }
}

const LineReader::Event& LineReader::peek(int index) {
  while (queued_count_ <= index) queued_[static_cast<std::size_t>(queued_count_++)] = nextEvent();
  return queued_[static_cast<std::size_t>(index)];
}

void LineReader::pop() {
  queued_[0] = queued_[1];
  --queued_count_;
}

// Rules 5 and 7: a line, or a piece of capacity characters of it.
void LineReader::readPieces(Line& line, int capacity) {
  line.length = 0;
  // A full piece returns before its line end is looked at: with capacity 3, abc\n gives abc and
  // then an empty piece.
  while (line.length < capacity) {
#if defined(VESKAN_VECTOR_KERNELS)
    if (kernels_ != nullptr && queued_count_ == 0 &&
        copyPlainRun(line, capacity - line.length) > 0) {
      continue;
    }
#endif
    const Event event = peek(0);
    if (event.kind == Kind::END) {
      if (line.length == 0) throw NoLineLeft();
      return;
    }
    if (event.kind == Kind::ENDS_LINE) {
      // Fewer than capacity characters were delivered, so the line end is consumed.
      pop();
      return;
    }
    line.chars[static_cast<std::size_t>(line.length++)] = event.c;
    pop();
  }
}

// Rule 6.
bool LineReader::endOfFileByRules() {
  // Once a has been read from a\n\n, the events left are ENDS_LINE and END, so this is true and a
  // sweep leaves that empty line out.
  const Kind first = peek(0).kind;
  if (first != Kind::ENDS_LINE) return first == Kind::END;
  return peek(1).kind == Kind::END;
}

SweepEnd LineReader::countLines(const Stop& stop, Line& line, std::uint64_t pause_at) {
  return takeLines(stop, line, nullptr, pause_at);
}

SweepEnd LineReader::copyLines(const Stop& stop, Line& line, LineSink& sink) {
  return takeLines(stop, line, &sink, NO_PAUSE);
}

SweepEnd LineReader::takeLines(const Stop& stop, Line& line, LineSink* sink,
                               std::uint64_t pause_at) {
#if defined(VESKAN_VECTOR_KERNELS)
  if (kernels_ != nullptr) return takeLinesFast(stop, line, sink, pause_at);
#endif
  SweepEnd end;
  // The pause is tested first because endOfFile() may queue events, and mark() gives nothing while
  // any are queued.
  while (!pausesHere(pause_at, end) && !endOfFile() && takeLine(stop, line, sink, end)) {
  }
  return end;
}

bool LineReader::takeLine(const Stop& stop, Line& line, LineSink* sink, SweepEnd& end) {
  read(line);
  if (stop.stops(line)) {
    end.stopped = true;
    return false;
  }
  // Counts pieces of at most LINE_CAPACITY characters, so a longer line adds more than one and is
  // written as several lines.
  ++end.lines;
  if (sink != nullptr) writeLine(*sink, line.view());
  return true;
}

std::int16_t LineReader::sumCharacters(Line& line) {
#if defined(VESKAN_VECTOR_KERNELS)
  // Raw bytes serve only where no look ahead has taken any.
  if (kernels_ != nullptr && queued_count_ == 0) return sumCharactersFast();
#endif
  std::int16_t sum = 0;
  while (!endOfFile()) {
    read(line);
    sum = addToChecksum(sum, line.view(), Forms::PLAIN);
  }
  return sum;
}

}  // namespace veskan::lines
