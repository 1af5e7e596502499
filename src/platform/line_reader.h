// How the bytes of a text file, or of standard input, become lines. One implementation for
// the console and for every file the program reads:
//  - carriage return (13) and Ctrl-Z (26) are dropped wherever they stand;
//  - line feed (10) ends a line;
//  - form feed (12) is never delivered: right after a line feed it is skipped, anywhere else
//    it first ends the current line;
//  - the end of the input ends an unfinished last line; an input without bytes has no line;
//  - a read delivers at most `capacity` characters; a longer line stays open and the next
//    read goes on with it, so a line whose length is a multiple of the capacity is followed
//    by an empty piece.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/byte_source.h"
#include "text/line.h"

namespace veskan::platform {

/// Whole lines taken straight from the read buffer: their bytes, line ends included, and
/// how many lines they are. Valid until the next call of the reader.
struct LineRun {
  std::string_view bytes;
  int count = 0;
};

class LineReader {
 public:
  /// Reads through a buffer of buffer_size bytes, allocated once.
  explicit LineReader(std::size_t buffer_size);

  /// Starts reading a new input from its first byte.
  void start(ByteSource& source);

  /// Delivers the next line, or the next piece of a long line, into line (at most capacity
  /// characters). Throws EndError when no line is left.
  void read(Line& line, int capacity = LINE_CAPACITY) {
    if (queued_count_ == 0 && readPlainLine(line, capacity)) return;
    readPieces(line, capacity);
  }

  /// True when no line is left, or when the only line left is an empty last line. Consumes
  /// nothing that a later read would deliver.
  bool endOfFile() {
    // Fast path: a line with characters next, or an empty line and then one, is no end.
    if (queued_count_ == 0 && position_ != end_) {
      if (!isSpecialByte(buffer_[position_])) return false;
      std::size_t at = position_;
      if (buffer_[at] == '\r' && at + 1 != end_) ++at;
      if (buffer_[at] == '\n' && at + 1 != end_ && !isSpecialByte(buffer_[at + 1])) return false;
    }
    return endOfFileAfterPeeking();
  }

  /// Fast path for callers that handle lines in bulk: takes lines that come next, as many as
  /// it finds at once, while each is ordinary (ended by a line feed or CR LF, shorter than
  /// capacity, no other special byte) and does not begin with one of the (at most two)
  /// characters of stop_first, and hands them over unchanged. Taking them is the same as
  /// reading each after a false endOfFile. The run is empty when it finds none, or when
  /// the processor lacks the vector instructions that make runs worth it; read() then
  /// handles the next line.
  LineRun readLineRun(std::string_view stop_first, int capacity = LINE_CAPACITY);

  /// The unread bytes as they stand, a buffer at a time; empty at the end of the input. For
  /// callers to whom the line rules make no difference. Reads after it go on as if those
  /// bytes had been read line by line. Must not follow a look ahead (endOfFile).
  std::string_view readRaw();

  /// True for the bytes that the line rules treat specially: line feed, form feed, carriage
  /// return and Ctrl-Z. Everything else is copied into lines as it is.
  static constexpr bool isSpecialByte(char c) {
    constexpr unsigned SPECIAL = (1u << 10) | (1u << 12) | (1u << 13) | (1u << 26);
    const auto code = static_cast<unsigned char>(c);
    return code <= 26 && ((SPECIAL >> code) & 1u) != 0;
  }

 private:
  enum class Kind : unsigned char { CHAR, LINE_END, END };
  struct Event {
    Kind kind;
    char c;
  };
  enum class Previous : unsigned char { NOTHING, LINE_FEED, FORM_FEED, OTHER };

  /// Fast path for the usual line: all of it in the buffer, shorter than capacity, ended by
  /// a line feed (or a carriage return and a line feed) and holding no other special byte;
  /// or a full piece of capacity such characters. Delivers it and returns true; for any
  /// other line returns false, having consumed nothing.
  bool readPlainLine(Line& line, int capacity);
  /// Every line, piece by piece, under all the rules.
  void readPieces(Line& line, int capacity);
  bool endOfFileAfterPeeking();
  Event nextEvent();
  const Event& peek(int index);
  void pop();
  bool refill();
  int copyPlainRun(Line& line, int room);

  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_;
  ByteSource* source_ = nullptr;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool source_done_ = false;
  bool final_line_ended_ = false;
  Previous previous_ = Previous::NOTHING;
  // Whether the processor has the vector instructions that readLineRun uses.
  bool vector_runs_ = false;
  // Events looked at but not yet consumed; endOfFile needs two.
  std::array<Event, 2> queued_{};
  int queued_count_ = 0;
};

}  // namespace veskan::platform
