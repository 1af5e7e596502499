#include "paged/component_walk.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>

#include "files/file_places.h"
#include "files/input_file.h"
#include "files/positioned_source.h"
#include "files/stretch_driver.h"
#include "general/tuning.h"
#include "lines/line_marks.h"

namespace veskan {
namespace {

using Kind = WalkEvent;
using Mark = lines::LineReader::Mark;

// What one leg may hold before it stops and leaves the rest to the main thread.
constexpr std::size_t MAX_EVENT_BYTES = tuning::pick<std::size_t>(std::size_t{64} << 10, 300);
// A worker's read buffer: small enough to stay in the processor's cache while the system
// copies into it.
constexpr std::size_t WORKER_BUFFER = tuning::pick<std::size_t>(std::size_t{64} << 10, 29);
// The steps in which a stretch's first bytes are searched for the line where its walk begins.
constexpr std::size_t HEAD_STEP = tuning::pick<std::size_t>(4096, 7);

// The place in (begin, end) where a stretch's walk begins (lines::markAfterLineEnd): the
// walk before the stretch pauses exactly there. None when the stretch holds no such place.
// buffer has room for HEAD_STEP + lines::MARK_LOOK_BACK bytes.
std::optional<std::uint64_t> walkStartIn(const platform::RegularFile& file, std::uint64_t begin,
                                         std::uint64_t end, char* buffer) {
  const PlaceSearch search{.begin = begin,
                           .end = end,
                           .look_from = begin,
                           .look_back = lines::MARK_LOOK_BACK,
                           .step = HEAD_STEP};
  return firstPlaceIn(file, search, buffer,
                      [](std::string_view bytes, std::size_t from, bool /*starts_file*/) {
                        return lines::markAfterLineEnd(bytes, from);
                      });
}

// A place where the walk before may join a stretch's walk, and the events found before it.
struct Entry {
  WalkPlace place;
  std::size_t events_before = 0;
};

// Whether a stretch's walk, begun in start's state, is the walk from a place in state: the
// preamble is read as a component's text is.
bool follows(WalkState state, WalkState start) {
  return state == start || (start == WalkState::TEXT && state == WalkState::PREAMBLE);
}

// The main thread's side of walkInStretches.
class StretchJoin {
 public:
  StretchJoin(const platform::RegularFile& file, WalkListener& listener)
      : file_(file), listener_(listener) {
    leg_.events.reserve(MAX_EVENT_BYTES + std::size_t{2} * LINE_CAPACITY);
    reader_.makeBuffer();
  }

  // Passes on the events from, up to upto, of a leg. A leg that began in a
  // component's text where the walk really is in the preamble found the same lines and the
  // same first banner; what they stand for there is the preamble's (inPreamble). Returns
  // whether the walk is still in the preamble.
  bool passOn(const WalkLeg& leg, std::size_t from, std::size_t upto, bool preamble) {
    for (std::size_t i = from; i < upto; ++i) {
      const WalkEvents::Event& event = leg.events[i];
      std::optional<Kind> kind = event.kind;
      if (preamble) {
        kind = inPreamble(event.kind);
        preamble = event.kind == Kind::LINES;
      }
      if (kind) listener_.found(*kind, event.lines, leg.events.name(event));
    }
    return preamble;
  }

  // Walks on this thread from place to pause_at or the end. After a failure, the events
  // found before it are passed on, and the failure goes on.
  void walkHere(WalkPlace& place, std::uint64_t pause_at) {
    while (place.state != WalkState::DONE && place.mark.offset < pause_at) {
      leg_.place = place;
      leg_.events_at_place = 0;
      leg_.events.clear();
      PositionedSource source(file_, place.mark.offset, InputFile::READ_BUFFER_SIZE, true);
      if (pause_at != lines::LineReader::NO_PAUSE) source.setSoftEnd(pause_at);
      try {
        reader_.start(source, place.mark);
        walkLeg(reader_, leg_, pause_at, MAX_EVENT_BYTES, line_);
      } catch (...) {
        passOn(leg_, 0, leg_.events.size(), false);
        throw;
      }
      passOn(leg_, 0, leg_.events_at_place, false);
      place = leg_.place;
    }
  }

 private:
  const platform::RegularFile& file_;
  WalkListener& listener_;
  lines::LineReader reader_{InputFile::READ_BUFFER_SIZE};
  Line line_;
  WalkLeg leg_;
};

// The paged-file walk in stretches: each stretch walked by a worker, from the place where it
// begins (taken to be in a component's text, except at the file's first byte) to the next
// stretch's beginning, and joined to the walk on the main thread in file order.
class StretchWalks {
 public:
  // A stretch's walk and the tools its worker walks with. The walk before the stretch may stop
  // a line or two late (after a line of a multiple of 200 characters, the reader stands at
  // no mark until it has read on), so the places after its first lines are entries too.
  struct Slot {
    Slot() {
      leg.events.reserve(MAX_EVENT_BYTES + std::size_t{2} * LINE_CAPACITY);
      reader.makeBuffer();
    }
    static constexpr std::size_t ENTRIES = 3;
    std::array<Entry, ENTRIES> entries;
    std::size_t entry_count = 0;
    WalkLeg leg;

    lines::LineReader reader{WORKER_BUFFER};
    std::unique_ptr<char[]> head =
        std::make_unique_for_overwrite<char[]>(HEAD_STEP + lines::MARK_LOOK_BACK);
    Line line;
  };

  StretchWalks(const platform::RegularFile& file, const Stretches& stretches,
               WalkListener& listener)
      : file_(file), stretches_(stretches), join_(file, listener) {}

  // A worker's job: the stretch's walk, from where it begins to where the next stretch's
  // begins. Any failure ends it at the last place it passed; the main thread walks on from
  // there.
  void run(Slot& slot, const FileStretch& stretch, const Jobs& jobs) const {
    slot.entry_count = 0;
    slot.leg.events.clear();
    slot.leg.events_at_place = 0;
    try {
      const std::optional<WalkPlace> start = startOf(stretch, slot.head.get());
      if (!start) return;
      slot.leg.place = *start;
      slot.entries[slot.entry_count++] = {*start, 0};
      const std::uint64_t pause_at = pauseOf(stretch, slot.head.get());
      PositionedSource source(file_, start->mark.offset, WORKER_BUFFER, false);
      if (pause_at != lines::LineReader::NO_PAUSE) source.setSoftEnd(pause_at);
      source.giveUpWhenUnwanted(jobs);
      slot.reader.start(source, start->mark);
      walkFirstLines(slot, pause_at);
      walkLeg(slot.reader, slot.leg, pause_at, MAX_EVENT_BYTES, slot.line);
    } catch (...) {
      slot.leg.events.truncate(slot.leg.events_at_place);
    }
  }

  // On the main thread: the bytes between where the walk stands and the stretch's walk,
  // walked here (usually the line across the edge, more where a stretch's walk could not be
  // used), then the stretch's events where the two walks meet. False once the walk is done.
  bool take(const Slot& slot, const FileStretch& /*stretch*/) {
    if (slot.entry_count != 0) {
      join_.walkHere(place_, slot.entries[0].place.mark.offset);
      joinAtAnEntry(slot);
    }
    return place_.state != WalkState::DONE;
  }

  // The rest of the file, on the main thread: what the stretches left, and the bytes of a file
  // that has grown since its size was taken.
  void finish() { join_.walkHere(place_, lines::LineReader::NO_PAUSE); }

 private:
  // Where the stretch's walk begins: the file's start, or a place in the stretch where the walk
  // before it stands at a mark, taken to be in a component's text.
  std::optional<WalkPlace> startOf(const FileStretch& stretch, char* head) const {
    if (stretch.number == 0) return WalkPlace{};
    const std::optional<std::uint64_t> start = walkStartIn(file_, stretch.begin, stretch.end, head);
    if (!start) return std::nullopt;
    return WalkPlace{{*start, lines::LineReader::Previous::A_LINE_FEED}, WalkState::TEXT};
  }

  // Where the next stretch's walk begins; where it has none, the walk stops after the next
  // stretch all the same, so that no worker walks far, and the main thread walks on.
  std::uint64_t pauseOf(const FileStretch& stretch, char* head) const {
    if (stretch.last) return lines::LineReader::NO_PAUSE;
    const std::uint64_t next_end = std::min(file_.size, stretch.end + stretches_.stretch_size);
    return walkStartIn(file_, stretch.end, next_end, head).value_or(next_end);
  }

  // Walks the stretch's first lines one at a time, each place after one an entry: a pause
  // one byte on stops at the first mark after the place, a line further.
  static void walkFirstLines(Slot& slot, std::uint64_t pause_at) {
    while (slot.entry_count < Slot::ENTRIES) {
      const WalkPlace& last = slot.leg.place;
      if (last.state == WalkState::DONE || last.mark.offset >= pause_at) break;
      walkLeg(slot.reader, slot.leg, last.mark.offset + 1, MAX_EVENT_BYTES, slot.line);
      slot.entries[slot.entry_count++] = {slot.leg.place, slot.leg.events_at_place};
    }
  }

  // Where the walk stands at an entry's mark in a state the stretch's walk follows, both read
  // the same bytes the same way from there on, so the stretch's events are the walk's.
  void joinAtAnEntry(const Slot& slot) {
    for (std::size_t e = 0; e < slot.entry_count && place_.state != WalkState::DONE; ++e) {
      const Entry& entry = slot.entries[e];
      if (place_.mark != entry.place.mark || !follows(place_.state, entry.place.state)) continue;
      const bool preamble = join_.passOn(slot.leg, entry.events_before, slot.leg.events_at_place,
                                         place_.state != entry.place.state);
      place_ = slot.leg.place;
      // A walk still in the preamble where the stretch's walk is in a component's text.
      if (preamble && place_.state == WalkState::TEXT) place_.state = WalkState::PREAMBLE;
      return;
    }
  }

  const platform::RegularFile& file_;
  const Stretches& stretches_;
  StretchJoin join_;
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
      const lines::SweepEnd text = sink != nullptr ? reader.copyLines(BANNER_STOP, line, *sink)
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

void walkLeg(lines::LineReader& reader, WalkLeg& leg, std::uint64_t pause_at,
             std::size_t max_event_bytes, Line& line) {
  WalkState state = leg.place.state;
  for (;;) {
    if (state == WalkState::DONE) {
      leg.place.state = WalkState::DONE;
      leg.events_at_place = leg.events.size();
      return;
    }
    if (const std::optional<Mark> here = reader.mark()) {
      leg.place = {*here, state};
      leg.events_at_place = leg.events.size();
      if (here->offset >= pause_at || leg.events.bytes() >= max_event_bytes) return;
    }
    state = step(reader, state, leg.events, pause_at, line);
  }
}

bool walkInStretches(const platform::RegularFile& file, const Stretches& stretches,
                     WalkListener& listener) {
  // The main thread's reader and leg are made before the workers start, as the stretches'
  // slots are; a want of memory for any of them leaves the walk to the plain form.
  std::optional<StretchWalks> walks;
  try {
    walks.emplace(file, stretches, listener);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!driveStretches(file, stretches, *walks)) return false;
  walks->finish();
  return true;
}

}  // namespace veskan
