#include "paged/component_walk.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>

#include "files/input_file.h"
#include "files/piece_driver.h"
#include "files/positioned_source.h"
#include "general/tuning.h"
#include "lines/line_marks.h"

namespace veskan {
namespace {

using Kind = WalkEvent;
using Mark = lines::LineReader::Mark;

// What one stretch may hold before it stops and leaves the rest to the main thread.
constexpr std::size_t MAX_EVENT_BYTES = tuning::pick<std::size_t>(std::size_t{64} << 10, 300);
// A worker's read buffer: small enough to stay in the processor's cache while the system
// copies into it.
constexpr std::size_t WORKER_BUFFER = tuning::pick<std::size_t>(std::size_t{64} << 10, 29);
// The steps in which a piece's first bytes are searched for the line where its walk begins.
constexpr std::size_t HEAD_STEP = tuning::pick<std::size_t>(4096, 7);

// The place in (begin, end) where a piece's walk begins (lines::markAfterLineEnd): the
// walk before the piece pauses exactly there. None when the piece holds no such place.
// buffer has room for HEAD_STEP + lines::MARK_LOOK_BACK bytes.
std::optional<std::uint64_t> walkStartIn(const platform::RegularFile& file, std::uint64_t begin,
                                         std::uint64_t end, char* buffer) {
  for (std::uint64_t at = begin; at < end;) {
    const std::uint64_t from =
        std::max(begin, at - std::min<std::uint64_t>(at, lines::MARK_LOOK_BACK));
    const std::uint64_t wanted = std::min(end, at + HEAD_STEP) - from;
    const std::size_t got = file.readAt(buffer, static_cast<std::size_t>(wanted), from);
    if (const std::optional<std::size_t> start = lines::markAfterLineEnd(
            std::string_view(buffer, got), static_cast<std::size_t>(at - from))) {
      if (from + *start < end) return from + *start;
      return std::nullopt;
    }
    if (got < wanted) break;
    at = from + got;
  }
  return std::nullopt;
}

// A reader's buffer is made at its first read: a read of nothing makes it now, so that a
// want of memory shows before any work is done.
void makeBuffer(lines::LineReader& reader) {
  struct NoBytes final : lines::ByteSource {
    std::size_t readSome(char* /*buffer*/, std::size_t /*capacity*/) override { return 0; }
  } none;
  reader.start(none);
  (void)reader.endOfFile();
}

// A place where the walk before may join a piece's walk, and the events found before it.
struct Entry {
  WalkPlace place;
  std::size_t events_before = 0;
};

// Whether a piece's walk, begun in start's state, is the walk from a place in state: the
// preamble is read as a component's text is.
bool follows(WalkState state, WalkState start) {
  return state == start || (start == WalkState::TEXT && state == WalkState::PREAMBLE);
}

// The main thread's side of walkInPieces.
class PieceJoin {
 public:
  PieceJoin(const platform::RegularFile& file, WalkListener& listener)
      : file_(file), listener_(listener) {
    makeBuffer(reader_);
  }

  // Hands over the events from, up to upto, of a stretch. A stretch that began in a
  // component's text where the walk really is in the preamble found the same lines and the
  // same first banner; what they stand for there is the preamble's (inPreamble). Returns
  // whether the walk is still in the preamble.
  bool handOver(const Stretch& stretch, std::size_t from, std::size_t upto, bool preamble) {
    for (std::size_t i = from; i < upto; ++i) {
      const WalkEvents::Event& event = stretch.events[i];
      std::optional<Kind> kind = event.kind;
      if (preamble) {
        kind = inPreamble(event.kind);
        preamble = event.kind == Kind::LINES;
      }
      if (kind) listener_.found(*kind, event.lines, stretch.events.name(event));
    }
    return preamble;
  }

  // Walks on this thread from place to pause_at or the end. After a failure, the events
  // found before it are handed over, and the failure passes on.
  void walkHere(WalkPlace& place, std::uint64_t pause_at) {
    while (place.state != WalkState::DONE && place.mark.offset < pause_at) {
      stretch_.place = place;
      stretch_.events_at_place = 0;
      stretch_.events.clear();
      PositionedSource source(file_, place.mark.offset, InputFile::READ_BUFFER_SIZE, true);
      if (pause_at != lines::LineReader::NO_PAUSE) source.setSoftEnd(pause_at);
      try {
        reader_.start(source, place.mark);
        walkStretch(reader_, stretch_, pause_at, MAX_EVENT_BYTES, line_);
      } catch (...) {
        handOver(stretch_, 0, stretch_.events.size(), false);
        throw;
      }
      handOver(stretch_, 0, stretch_.events_at_place, false);
      place = stretch_.place;
    }
  }

 private:
  const platform::RegularFile& file_;
  WalkListener& listener_;
  lines::LineReader reader_{InputFile::READ_BUFFER_SIZE};
  Line line_;
  Stretch stretch_;
};

// The paged-file walk in pieces: each piece walked by a worker, from the place where it
// begins (taken to be in a component's text, except at the file's first byte) to the next
// piece's beginning, and joined to the walk on the main thread in file order.
class PieceWalks {
 public:
  // A piece's walk and the tools its worker walks with. The walk before the piece may stop
  // a line or two late (after a line of a multiple of 200 characters, the reader stands at
  // no mark until it has read on), so the places after its first lines are entries too.
  struct Slot {
    Slot() {
      stretch.events.reserve(MAX_EVENT_BYTES + std::size_t{2} * LINE_CAPACITY);
      makeBuffer(reader);
    }
    static constexpr std::size_t ENTRIES = 3;
    std::array<Entry, ENTRIES> entries;
    std::size_t entry_count = 0;
    Stretch stretch;

    lines::LineReader reader{WORKER_BUFFER};
    std::unique_ptr<char[]> head =
        std::make_unique_for_overwrite<char[]>(HEAD_STEP + lines::MARK_LOOK_BACK);
    Line line;
  };

  PieceWalks(const platform::RegularFile& file, const Pieces& pieces, WalkListener& listener)
      : file_(file), pieces_(pieces), join_(file, listener) {}

  // A worker's job: the piece's walk, from where it begins to where the next piece's
  // begins. Any failure ends it at the last place it passed; the main thread walks on from
  // there.
  void run(Slot& slot, const FilePiece& piece, const Jobs& jobs) const {
    slot.entry_count = 0;
    slot.stretch.events.clear();
    slot.stretch.events_at_place = 0;
    try {
      const std::optional<WalkPlace> start = startOf(piece, slot.head.get());
      if (!start) return;
      slot.stretch.place = *start;
      slot.entries[slot.entry_count++] = {*start, 0};
      const std::uint64_t pause_at = pauseOf(piece, slot.head.get());
      PositionedSource source(file_, start->mark.offset, WORKER_BUFFER, false);
      if (pause_at != lines::LineReader::NO_PAUSE) source.setSoftEnd(pause_at);
      source.giveUpWhenUnwanted(jobs);
      slot.reader.start(source, start->mark);
      walkFirstLines(slot, pause_at);
      walkStretch(slot.reader, slot.stretch, pause_at, MAX_EVENT_BYTES, slot.line);
    } catch (...) {
      slot.stretch.events.truncate(slot.stretch.events_at_place);
    }
  }

  // On the main thread: the bytes between where the walk stands and the piece's walk,
  // walked here (usually the line across the edge, more where a piece's walk could not be
  // used), then the piece's events where the two walks meet. False once the walk is done.
  bool take(const Slot& slot, const FilePiece& /*piece*/) {
    if (slot.entry_count != 0) {
      join_.walkHere(place_, slot.entries[0].place.mark.offset);
      joinAtAnEntry(slot);
    }
    return place_.state != WalkState::DONE;
  }

  // The rest of the file, on the main thread: what the pieces left, and the bytes of a file
  // that has grown since its size was taken.
  void finish() { join_.walkHere(place_, lines::LineReader::NO_PAUSE); }

 private:
  // Where the piece's walk begins: the file's start, or a place in the piece where the walk
  // before it stands at a mark, taken to be in a component's text.
  std::optional<WalkPlace> startOf(const FilePiece& piece, char* head) const {
    if (piece.number == 0) return WalkPlace{};
    const std::optional<std::uint64_t> start = walkStartIn(file_, piece.begin, piece.end, head);
    if (!start) return std::nullopt;
    return WalkPlace{{*start, lines::LineReader::Previous::A_LINE_FEED}, WalkState::TEXT};
  }

  // Where the next piece's walk begins; where it has none, the walk stops after the next
  // piece all the same, so that no worker walks far, and the main thread walks on.
  std::uint64_t pauseOf(const FilePiece& piece, char* head) const {
    if (piece.last) return lines::LineReader::NO_PAUSE;
    const std::uint64_t next_end = std::min(file_.size, piece.end + pieces_.piece_size);
    return walkStartIn(file_, piece.end, next_end, head).value_or(next_end);
  }

  // Walks the piece's first lines one at a time, each place after one an entry: a pause
  // one byte on stops at the first mark after the place, a line further.
  static void walkFirstLines(Slot& slot, std::uint64_t pause_at) {
    while (slot.entry_count < Slot::ENTRIES) {
      const WalkPlace& last = slot.stretch.place;
      if (last.state == WalkState::DONE || last.mark.offset >= pause_at) break;
      walkStretch(slot.reader, slot.stretch, last.mark.offset + 1, MAX_EVENT_BYTES, slot.line);
      slot.entries[slot.entry_count++] = {slot.stretch.place, slot.stretch.events_at_place};
    }
  }

  // Where the walk stands at an entry's mark in a state the piece's walk follows, both read
  // the same bytes the same way from there on, so the piece's events are the walk's.
  void joinAtAnEntry(const Slot& slot) {
    for (std::size_t e = 0; e < slot.entry_count && place_.state != WalkState::DONE; ++e) {
      const Entry& entry = slot.entries[e];
      if (place_.mark != entry.place.mark || !follows(place_.state, entry.place.state)) continue;
      const bool preamble =
          join_.handOver(slot.stretch, entry.events_before, slot.stretch.events_at_place,
                         place_.state != entry.place.state);
      place_ = slot.stretch.place;
      // A walk still in the preamble where the piece's walk is in a component's text.
      if (preamble && place_.state == WalkState::TEXT) place_.state = WalkState::PREAMBLE;
      return;
    }
  }

  const platform::RegularFile& file_;
  const Pieces& pieces_;
  PieceJoin join_;
  WalkPlace place_;
};

}  // namespace

WalkState step(lines::LineReader& reader, WalkState state, WalkListener& listener,
               std::uint64_t pause_at, Line& line) {
  switch (state) {
    case WalkState::PREAMBLE:
    case WalkState::TEXT: {
      // The preamble is read as a component's text is; what it finds stands for what the
      // preamble rule says.
      const bool in_text = state == WalkState::TEXT;
      const auto tell = [&](Kind kind, std::int64_t lines) {
        const std::optional<Kind> told = in_text ? kind : inPreamble(kind);
        if (told) listener.found(*told, lines, {});
      };
      lines::LineSink* const sink = in_text ? listener.textSink() : nullptr;
      const lines::JobEnd text = sink != nullptr ? reader.copyLines(BANNER_STOP, line, *sink)
                                                 : reader.countLines(BANNER_STOP, line, pause_at);
      if (text.lines != 0) tell(Kind::LINES, text.lines);
      if (text.paused) return state;
      if (text.stopped) {
        tell(Kind::END_COMPONENT, 0);
        return WalkState::NAME;
      }
      tell(Kind::END_OF_COMPONENTS, 0);
      return WalkState::DONE;
    }
    case WalkState::NAME:
      // After a banner: a name line, or the end of the file.
      if (reader.endOfFile()) {
        listener.found(Kind::END_OF_COMPONENTS, 0, {});
        return WalkState::DONE;
      }
      reader.read(line);
      listener.found(Kind::BEGIN_COMPONENT, 0, componentName(line.view()));
      return line.length == LINE_CAPACITY ? WalkState::SKIP_AFTER_FULL_NAME : WalkState::SKIP;
    case WalkState::SKIP:
    case WalkState::SKIP_AFTER_FULL_NAME:
      // The closing banner, dropped unseen; a file that ends here ends too early.
      try {
        reader.read(line);
      } catch (const lines::NoLineLeft&) {
        listener.found(Kind::PREMATURE_END, 0, {});
        return WalkState::DONE;
      }
      // The empty piece that ends a full name line belongs to it; the skipped line follows.
      if (state == WalkState::SKIP_AFTER_FULL_NAME && line.length == 0) return WalkState::SKIP;
      listener.found(Kind::BEGIN_TEXT, 0, {});
      return WalkState::TEXT;
    case WalkState::DONE:
      break;
  }
  return WalkState::DONE;
}

void WalkEvents::truncate(std::size_t size) {
  if (size >= events_.size()) return;
  names_.resize(events_[size].name_at);
  events_.resize(size);
}

void walkStretch(lines::LineReader& reader, Stretch& stretch, std::uint64_t pause_at,
                 std::size_t max_event_bytes, Line& line) {
  WalkState state = stretch.place.state;
  for (;;) {
    if (state == WalkState::DONE) {
      stretch.place.state = WalkState::DONE;
      stretch.events_at_place = stretch.events.size();
      return;
    }
    if (const std::optional<Mark> here = reader.mark()) {
      stretch.place = {*here, state};
      stretch.events_at_place = stretch.events.size();
      if (here->offset >= pause_at || stretch.events.bytes() >= max_event_bytes) return;
    }
    state = step(reader, state, stretch.events, pause_at, line);
  }
}

bool walkInPieces(const platform::RegularFile& file, const Pieces& pieces, WalkListener& listener) {
  // The main thread's reader and stretch are made before the workers start, as the pieces'
  // slots are; a want of memory for any of them leaves the walk to the plain form.
  std::optional<PieceWalks> walks;
  try {
    walks.emplace(file, pieces, listener);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!drivePieces(file, pieces, *walks)) return false;
  walks->finish();
  return true;
}

}  // namespace veskan
