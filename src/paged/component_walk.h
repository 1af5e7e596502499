// The paged-file reading rules, written once as a step machine that can stop between two
// lines and go on from there. PagedFile::readComponents drives it over the whole file line
// by line, handing what it finds on at once; walkInStretches drives it in stretches on several
// threads, keeps what they find and joins it in file order, and must give exactly the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/stretches.h"
#include "lines/line_reader.h"
#include "paged/paged_format.h"
#include "platform/positioned_read.h"
#include "text/line.h"

namespace veskan {

/// Where the walk is in the reading rules.
enum class WalkState : unsigned char {
  PREAMBLE,              ///< before the first banner
  NAME,                  ///< a banner has been read; a name line comes next
  SKIP,                  ///< the line after the name line comes next, dropped unseen
  SKIP_AFTER_FULL_NAME,  ///< as SKIP, after a name line of a Line's whole capacity
  TEXT,                  ///< in a component's text
  DONE,                  ///< the file has been read to its end
};

/// A place between two lines: where the reader stands and where the walk is.
struct WalkPlace {
  lines::LineReader::Mark mark;
  WalkState state = WalkState::PREAMBLE;
};

/// Takes what a walk finds as it finds it; a name is valid for the call only.
class WalkListener {
 public:
  virtual void found(WalkEvent event, std::int64_t lines, std::string_view name) = 0;
  /// Where the text lines of a component are copied; none: they are only counted.
  virtual lines::LineSink* textSink() { return nullptr; }

 protected:
  ~WalkListener() = default;
};

/// One step of the reading rules from state, with reader standing where state says: reads
/// on to the next place where the walk may stand (no further than the first mark at or
/// beyond pause_at, in a component's text), tells listener what it found, and gives the
/// state there. line is the buffer the lines are read into.
WalkState step(lines::LineReader& reader, WalkState state, WalkListener& listener,
               std::uint64_t pause_at, Line& line);

/// What a walk found, kept in file order to be handed on later.
class WalkEvents final : public WalkListener {
 public:
  using Kind = WalkEvent;
  struct Event {
    Kind kind;
    std::uint16_t name_length = 0;
    std::uint32_t name_at = 0;  // a leg's names take far less than 4 GiB
    std::int64_t lines = 0;
  };

  void found(Kind kind, std::int64_t lines, std::string_view name) override {
    events_.push_back({kind, static_cast<std::uint16_t>(name.size()),
                       static_cast<std::uint32_t>(names_.size()), lines});
    names_ += name;
  }
  std::size_t size() const { return events_.size(); }
  const Event& operator[](std::size_t index) const { return events_[index]; }
  std::string_view name(const Event& event) const {
    return std::string_view(names_).substr(event.name_at, event.name_length);
  }
  /// Keeps the first size events.
  void truncate(std::size_t size);
  /// Makes room for events and names of bytes in all, so that adding them up to there
  /// allocates nothing.
  void reserve(std::size_t bytes) {
    events_.reserve(bytes / sizeof(Event) + 1);
    names_.reserve(bytes);
  }
  /// Empties it, keeping the memory for the next leg.
  void clear() { truncate(0); }
  /// The memory its events and names take.
  std::size_t bytes() const { return events_.size() * sizeof(Event) + names_.size(); }

 private:
  std::vector<Event> events_;
  std::string names_;
};

/// A leg of the walk: where it stands and what it has found since it began.
struct WalkLeg {
  /// The last place the walk passed; after a failure, where it can go on from.
  WalkPlace place;
  /// How many of the events had been found at place.
  std::size_t events_at_place = 0;
  WalkEvents events;
};

/// Walks on from leg.place with reader, which stands there (started there, or stopped
/// there by the walk before), and adds what it finds to leg.events.
/// It stops when the walk is done, or between two lines at or beyond byte pause_at, or once
/// the events take max_event_bytes or more; leg.place is then where it stopped. A failure
/// of the source passes through, leg.place being the last place passed before it.
void walkLeg(lines::LineReader& reader, WalkLeg& leg, std::uint64_t pause_at,
             std::size_t max_event_bytes, Line& line);

/// Walks the regular file from its first byte to its end, in stretches on workers, and hands
/// every event to listener on this thread, in order: the same events, with the same failures
/// at the same place, as the plain walk of the whole file line by line. False, having read
/// nothing, when no worker or no memory for the stretches can be had: the caller then walks
/// the file in order.
bool walkInStretches(const platform::RegularFile& file, const Stretches& stretches,
                     WalkListener& listener);

}  // namespace veskan
