// The paged-file reading rules as a walk that can stop between two lines and go on from
// there, so that a large paged file can be walked in stretches on several threads and what
// they find joined in file order. PagedFile::readComponents is the plain form, line by line
// on one thread; walkInPieces must give exactly what it gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/pieces.h"
#include "lines/byte_source.h"
#include "lines/line_reader.h"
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

/// What a walk found, in file order; what each means is what readComponents does there.
class WalkEvents {
 public:
  enum class Kind : unsigned char {
    NO_COMPONENTS,      ///< the end came before any banner
    BEGIN_COMPONENT,    ///< a name line, with the component's name
    BEGIN_TEXT,         ///< the header has been read; the count starts
    LINES,              ///< text lines counted
    END_COMPONENT,      ///< a banner has ended the component
    END_OF_COMPONENTS,  ///< the end of a file that holds components
    PREMATURE_END,      ///< the file ended after a name line
  };
  struct Event {
    Kind kind;
    std::uint16_t name_length = 0;
    std::uint32_t name_at = 0;  // a stretch's names take far less than 4 GiB
    std::int64_t lines = 0;
  };

  void add(Kind kind, std::int64_t lines = 0) {
    events_.push_back({kind, 0, static_cast<std::uint32_t>(names_.size()), lines});
  }
  void addComponent(std::string_view name) {
    events_.push_back({Kind::BEGIN_COMPONENT, static_cast<std::uint16_t>(name.size()),
                       static_cast<std::uint32_t>(names_.size()), 0});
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
  /// Empties it, keeping the memory for the next stretch.
  void clear() { truncate(0); }
  /// The memory its events and names take.
  std::size_t bytes() const { return events_.size() * sizeof(Event) + names_.size(); }

 private:
  std::vector<Event> events_;
  std::string names_;
};

/// A stretch of the walk: where it stands and what it has found since it began.
struct Stretch {
  /// The last place the walk passed; after a failure, where it can go on from.
  WalkPlace place;
  /// How many of the events had been found at place.
  std::size_t events_at_place = 0;
  WalkEvents events;
};

/// Walks on from stretch.place with reader, which stands there (started there, or stopped
/// there by the walk before), and adds what it finds to stretch.events.
/// It stops when the walk is done, or between two lines at or beyond byte pause_at, or once
/// the events take max_event_bytes or more; stretch.place is then where it stopped. A failure
/// of the source passes through, stretch.place being the last place passed before it.
void walkStretch(lines::LineReader& reader, Stretch& stretch, std::uint64_t pause_at,
                 std::size_t max_event_bytes, Line& line);

/// Takes the events the walk finds, in file order; a name is valid for the call only.
using WalkEventHandler =
    std::function<void(WalkEvents::Kind kind, std::int64_t lines, std::string_view name)>;

/// Walks the regular file from its first byte to its end, in pieces on workers, and hands
/// every event to handle on this thread, in order: the same events, with the same failures
/// at the same place, as the plain walk of the whole file line by line. False, having read
/// nothing, when no worker or no memory for the pieces can be had: the caller then walks
/// the file in order.
bool walkInPieces(const platform::RegularFile& file, const Pieces& pieces,
                  const WalkEventHandler& handle);

}  // namespace veskan
