#include "paged/component_walk.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>

#include "files/input_file.h"
#include "files/positioned_source.h"
#include "general/tuning.h"
#include "lines/line_marks.h"
#include "pipeline/jobs.h"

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

// What a worker keeps from one piece to the next.
struct WorkerTools {
  WorkerTools() { makeBuffer(reader); }
  WorkerTools(const WorkerTools&) = delete;
  WorkerTools& operator=(const WorkerTools&) = delete;
  WorkerTools(WorkerTools&&) = delete;
  WorkerTools& operator=(WorkerTools&&) = delete;

  lines::LineReader reader{WORKER_BUFFER};
  std::unique_ptr<char[]> head =
      std::make_unique_for_overwrite<char[]>(HEAD_STEP + lines::MARK_LOOK_BACK);
  Line line;
};

// A place where the walk before may join a piece's walk, and the events found before it.
struct Entry {
  WalkPlace place;
  std::size_t events_before = 0;
};

// A piece's walk, made by a worker: from the place where it begins (taken to be in a
// component's text, except at the file's first byte) to the next piece's beginning. The
// walk before it may stop a line or two late (after a line of a multiple of 200 characters,
// the reader stands at no mark until it has read on), so the places after the first lines
// are entries too.
struct PieceWalk {
  static constexpr std::size_t ENTRIES = 3;
  std::array<Entry, ENTRIES> entries;
  std::size_t entry_count = 0;
  Stretch stretch;
};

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

// Whether a piece's walk, begun in start's state, is the walk from a place in state: the
// preamble is read as a component's text is.
bool follows(WalkState state, WalkState start) {
  return state == start || (start == WalkState::TEXT && state == WalkState::PREAMBLE);
}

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
  const std::size_t count = pieces.count(file.size);
  // Made before the jobs, so that they outlive every job that uses them. Every buffer is
  // made here, before the workers start: memory that a thread allocates for itself costs
  // it an arena of its own, which is slow to make and to give back. Each piece that may be
  // under way at once has its own walk and tools.
  std::vector<PieceWalk> slots;
  std::vector<std::unique_ptr<WorkerTools>> tools;
  std::optional<PieceJoin> made_join;
  WalkPlace place;
  {
    std::optional<Jobs> made_jobs;
    std::size_t bound = 0;
    try {
      made_jobs.emplace(pieces.workersFor(count), 2);
      if (!made_jobs->threaded()) return false;
      bound = std::min(count, made_jobs->bound());
      slots.resize(bound);
      for (PieceWalk& walk : slots) {
        walk.stretch.events.reserve(MAX_EVENT_BYTES + std::size_t{2} * LINE_CAPACITY);
      }
      tools.reserve(bound);
      for (std::size_t slot = 0; slot < bound; ++slot) {
        tools.push_back(std::make_unique<WorkerTools>());
      }
      made_join.emplace(file, listener);
    } catch (const std::bad_alloc&) {
      return false;
    }
    Jobs& jobs = *made_jobs;
    PieceJoin& join = *made_join;
    // A job: the piece's walk, from where it begins to where the next piece's begins. Any
    // failure ends it at the last place it passed; the main thread walks on from there.
    auto walkPiece = [&](std::size_t piece) {
      PieceWalk& walk = slots[piece % bound];
      WorkerTools& own = *tools[piece % bound];
      walk.entry_count = 0;
      walk.stretch.events.clear();
      walk.stretch.events_at_place = 0;
      const std::uint64_t begin = piece * pieces.piece_size;
      const std::uint64_t end = std::min(file.size, begin + pieces.piece_size);
      try {
        if (piece == 0) {
          walk.stretch.place = WalkPlace{};
        } else {
          const std::optional<std::uint64_t> start = walkStartIn(file, begin, end, own.head.get());
          if (!start) return;
          walk.stretch.place = {{*start, lines::LineReader::Previous::A_LINE_FEED},
                                WalkState::TEXT};
        }
        walk.entries[walk.entry_count++] = {walk.stretch.place, 0};
        // Where the next piece's walk begins; where it has none, the walk stops after the
        // next piece all the same, so that no worker walks far, and the main thread walks on.
        std::uint64_t pause_at = lines::LineReader::NO_PAUSE;
        if (piece + 1 < count) {
          const std::uint64_t next_end = std::min(file.size, end + pieces.piece_size);
          pause_at = walkStartIn(file, end, next_end, own.head.get()).value_or(next_end);
        }
        PositionedSource source(file, walk.stretch.place.mark.offset, WORKER_BUFFER, false);
        if (pause_at != lines::LineReader::NO_PAUSE) source.setSoftEnd(pause_at);
        source.giveUpWhenUnwanted(jobs);
        own.reader.start(source, walk.stretch.place.mark);
        while (walk.entry_count < PieceWalk::ENTRIES) {
          // A pause one byte on stops at the first mark after the place: a line further.
          const WalkPlace& last = walk.stretch.place;
          if (last.state == WalkState::DONE || last.mark.offset >= pause_at) break;
          walkStretch(own.reader, walk.stretch, last.mark.offset + 1, MAX_EVENT_BYTES, own.line);
          walk.entries[walk.entry_count++] = {walk.stretch.place, walk.stretch.events_at_place};
        }
        walkStretch(own.reader, walk.stretch, pause_at, MAX_EVENT_BYTES, own.line);
      } catch (...) {
        walk.stretch.events.truncate(walk.stretch.events_at_place);
      }
    };
    std::size_t submitted = 0;
    auto submitMore = [&] {
      for (; submitted < count && jobs.pending() < bound; ++submitted) {
        jobs.submit([walkPiece, piece = submitted] { walkPiece(piece); });
      }
    };
    submitMore();
    for (std::size_t piece = 0; piece < count && place.state != WalkState::DONE; ++piece) {
      jobs.take();
      const PieceWalk& walk = slots[piece % bound];
      if (walk.entry_count != 0) {
        // The bytes between where the walk stands and this piece's beginning, walked here:
        // usually the line across the edge, more where a piece's walk could not be used.
        join.walkHere(place, walk.entries[0].place.mark.offset);
        for (std::size_t e = 0; e < walk.entry_count && place.state != WalkState::DONE; ++e) {
          const Entry& entry = walk.entries[e];
          if (place.mark != entry.place.mark || !follows(place.state, entry.place.state)) continue;
          // Both walks stand at the same mark, in the same state of the rules: from here on
          // they read the same bytes the same way, so the piece's events are the walk's.
          const bool preamble =
              join.handOver(walk.stretch, entry.events_before, walk.stretch.events_at_place,
                            place.state != entry.place.state);
          place = walk.stretch.place;
          if (preamble && place.state == WalkState::TEXT) place.state = WalkState::PREAMBLE;
          break;
        }
      }
      submitMore();
    }
  }
  made_join->walkHere(place, lines::LineReader::NO_PAUSE);
  return true;
}

}  // namespace veskan
