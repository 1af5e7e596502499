// How the bytes of a text file, or of standard input, become lines. One set of rules for
// the console and for every file the program reads:
//  1. carriage return (13) and Ctrl-Z (26) are dropped wherever they stand;
//  2. line feed (10) ends a line;
//  3. form feed (12) is never delivered: right after a line feed it is skipped, anywhere
//     else it first ends the current line;
//  4. the end of the input ends an unfinished last line as a line feed would, and so an
//     input without bytes holds one empty line (unless told otherwise: typed input);
//  5. a read delivers at most `capacity` characters; a longer line stays open and the next
//     read goes on with it, so a line whose length is a multiple of the capacity is followed
//     by an empty piece;
//  6. endOfFile() is true when no line is left, or when the only line left is an empty last
//     line, and consumes nothing;
//  7. a read when no line is left throws NoLineLeft.
//
// Besides single lines the reader does whole sweeps for the commands: count the lines up to a
// stop line, copy them to a sink, sum their characters. Every operation has its plain form,
// which follows the rules above step by step, and its fast form, which takes many lines or
// bytes at once with the vector kernels and must give exactly the same result; the forms
// are chosen when the reader is made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "lines/byte_source.h"
#include "lines/control_bytes.h"
#include "lines/forms.h"
#include "lines/line_sink.h"
#include "text/line.h"

namespace veskan::lines {

/// A read when no line is left.
struct NoLineLeft : std::runtime_error {
  NoLineLeft() : std::runtime_error("no line left") {}
};

/// The line that ends a sweep: the first line for which test is true. test is true only for
/// lines that begin with one of the (at most two) characters of firsts, so that the fast
/// forms can pass every other line untested. No test: no line ends the sweep.
struct Stop {
  std::string_view firsts;
  bool (*test)(const Line& line) = nullptr;

  bool stops(const Line& line) const { return test != nullptr && test(line); }
};

/// How a sweep ended: the lines it took before the stop line, and whether a stop line (which
/// has been read) ended it rather than the end of the input, or it paused (see countLines).
struct SweepEnd {
  std::int64_t lines = 0;
  bool stopped = false;
  bool paused = false;
};

class LineReader {
 public:
  /// What the last byte that the rules did not drop was.
  enum class Previous : unsigned char { NOTHING, A_LINE_FEED, A_FORM_FEED, A_CHARACTER };

  /// Where the reader stands between two lines while it holds nothing looked at ahead: the
  /// bytes of the input taken so far, and what the last of them left behind. Those two
  /// decide every line that follows, so reading on from a mark over the same bytes gives
  /// the same lines as reading on would have.
  struct Mark {
    std::uint64_t offset = 0;
    Previous previous = Previous::NOTHING;
    bool operator==(const Mark&) const = default;
  };

  /// No pause: a sweep runs to its stop line or the end of the input.
  static constexpr std::uint64_t NO_PAUSE = std::numeric_limits<std::uint64_t>::max();

  /// Reads through a buffer of buffer_size bytes, allocated at the first read (or makeBuffer)
  /// and kept.
  explicit LineReader(std::size_t buffer_size, Forms forms = fastestForms());
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  LineReader(LineReader&&) = delete;
  LineReader& operator=(LineReader&&) = delete;

  /// Allocates the buffer now, when it has none yet: a want of memory shows before the work.
  void makeBuffer();
  /// Starts reading a new input from its first byte.
  void start(ByteSource& source);
  /// Starts reading on from a mark; source gives the input's bytes from from.offset on.
  void start(ByteSource& source, const Mark& from);
  /// The mark where the reader stands; none while it holds bytes looked at ahead, or once it
  /// has met the end of the input.
  std::optional<Mark> mark() const {
    if (queued_count_ != 0 || final_line_ended_) return std::nullopt;
    return Mark{taken_before_ + position_, previous_};
  }

  /// From the next start on, an input without bytes has no line at all: at a terminal, an
  /// end of input typed before anything else is the user's word to stop, not an empty file.
  void giveEmptyInputNoLine() { empty_input_has_a_line_ = false; }

  /// Delivers the next line, or the next piece of a long line, into line (at most capacity
  /// characters). Throws NoLineLeft when no line is left.
  void read(Line& line, int capacity = LINE_CAPACITY) {
#if defined(VESKAN_VECTOR_KERNELS)
    if (kernels_ != nullptr && queued_count_ == 0 && readPlainLine(line, capacity)) return;
#endif
    readPieces(line, capacity);
  }

  /// True when no line is left, or when the only line left is an empty last line.
  bool endOfFile() {
#if defined(VESKAN_VECTOR_KERNELS)
    // A line with characters next, or an empty line and then one, is no end.
    if (kernels_ != nullptr && queued_count_ == 0 && position_ != end_) {
      if (!isSpecialByte(buffer_[position_])) return false;
      std::size_t at = position_;
      if (buffer_[at] == CARRIAGE_RETURN && at + 1 != end_) ++at;
      if (buffer_[at] == LINE_FEED && at + 1 != end_ && !isSpecialByte(buffer_[at + 1])) {
        return false;
      }
    }
#endif
    return endOfFileByRules();
  }

  /// Reads lines while endOfFile() is false, into line, up to the first that stops. With
  /// pause_at, it also ends (paused) as soon as it stands at a mark at or beyond that byte
  /// of the input, before looking at anything further.
  SweepEnd countLines(const Stop& stop, Line& line, std::uint64_t pause_at = NO_PAUSE);
  /// As countLines, and writes each line taken to sink with a CR LF line end. The fast forms
  /// take and write a run of lines in one pass, at most CONVERSION_SLICE bytes of input at a
  /// time (line_ends.h), so that the room they ask of sink stays within MAX_RESERVE.
  SweepEnd copyLines(const Stop& stop, Line& line, LineSink& sink);
  /// The checksum of the characters of every line up to the end of the input (see
  /// addToChecksum). line is the buffer that the plain form reads into.
  std::int16_t sumCharacters(Line& line);

  /// The forms chosen when the reader was made: PLAIN or a kernel set, never FAST.
  Forms forms() const {
    return forms_;
  }

 private:
  enum class Kind : unsigned char { CHAR, ENDS_LINE, END };
  struct Event {
    Kind kind;
    char c;
  };

  // The plain forms: the rules, one byte and one event at a time.
  void readPieces(Line& line, int capacity);
  bool endOfFileByRules();
  Event nextEvent();
  const Event& peek(int index);
  void pop();
  bool refill();
  /// countLines and copyLines (sink null for counting only).
  SweepEnd takeLines(const Stop& stop, Line& line, LineSink* sink, std::uint64_t pause_at);
  /// True, and end marked paused, when the reader stands at a mark at or beyond pause_at.
  bool pausesHere(std::uint64_t pause_at, SweepEnd& end) {
    const std::optional<Mark> here = mark();
    end.paused = here && here->offset >= pause_at;
    return end.paused;
  }
  /// One step of either form of takeLines: reads a line and counts and copies it, or marks
  /// end stopped and returns false when it is the stop.
  bool takeLine(const Stop& stop, Line& line, LineSink* sink, SweepEnd& end);

  // The fast forms (line_reader_fast.cc), only in builds with the vector kernels.
  /// The usual line: all of it in the buffer, shorter than capacity, ended by a line feed
  /// (or CR LF) and holding no other special byte; or a full piece of capacity such
  /// characters. Delivers it and returns true; for any other line returns false, having
  /// consumed nothing.
  bool readPlainLine(Line& line, int capacity);
  /// Copies the ordinary bytes at the read position into line, at most room of them.
  int copyPlainRun(Line& line, int room);
  /// The unread bytes of the buffer that a run may look at: none of the lines it takes may
  /// end at or beyond byte pause_at of the input.
  std::size_t runBytes(std::uint64_t pause_at) const;
  /// Takes the whole ordinary lines that come next, as many as the buffer holds at once,
  /// none beginning with a character of stop_first, and each followed by a further line:
  /// taking them is the same as reading each after a false endOfFile. Returns their number
  /// (0: none).
  int takeRun(std::string_view stop_first, std::uint64_t pause_at);
  /// As takeRun, at most CONVERSION_SLICE bytes of them, and writes them to sink with a CR
  /// LF line end each in the same pass.
  int copyRun(std::string_view stop_first, LineSink& sink, std::uint64_t pause_at);
  /// The unread bytes as they stand, a buffer at a time; empty at the end of the input.
  /// Reads after it go on as if those bytes had been read line by line. Not after a look
  /// ahead.
  std::string_view readRaw();
  SweepEnd takeLinesFast(const Stop& stop, Line& line, LineSink* sink, std::uint64_t pause_at);
  std::int16_t sumCharactersFast();

  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_;
  Forms forms_;
  const kernels::Set* kernels_;  // those of forms_; null for the plain forms
  ByteSource* source_ = nullptr;
  std::uint64_t taken_before_ = 0;  // the input's bytes before the buffer's first
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool source_done_ = false;
  bool final_line_ended_ = false;
  bool empty_input_has_a_line_ = true;
  Previous previous_ = Previous::NOTHING;
  // Events looked at but not yet consumed; endOfFile needs two.
  std::array<Event, 2> queued_{};
  int queued_count_ = 0;
};

}  // namespace veskan::lines
