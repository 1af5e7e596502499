#include "files/stretch_copy.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include "files/file_places.h"
#include "files/input_file.h"
#include "files/positioned_source.h"
#include "files/stretch_driver.h"
#include "general/tuning.h"
#include "lines/line_marks.h"
#include "lines/line_reader.h"

namespace veskan {
namespace {

using Mark = lines::LineReader::Mark;

// A worker's read buffer: small enough to stay in the processor's cache while the system
// copies into it.
constexpr std::size_t WORKER_BUFFER = tuning::pick<std::size_t>(std::size_t{64} << 10, 29);
// The steps in which the bytes around a stretch's edge are searched for its cut.
constexpr std::size_t HEAD_STEP = tuning::pick<std::size_t>(4096, 7);
// How far past its stretch's end a worker looks for the cut where the next stretch begins;
// a stretch without one there is copied by the main thread.
constexpr std::size_t OVERRUN = tuning::pick<std::size_t>(std::size_t{64} << 10, 41);
// A stretch's lines as a worker writes them: the usual stretch and its overrun, each byte
// at most two once converted (a line feed or a form feed after a character becomes CR LF).
// A stretch whose lines take more is copied by the main thread.
constexpr std::size_t OUTPUT_CAPACITY =
    tuning::pick<std::size_t>(2 * ((std::size_t{1} << 20) + OVERRUN), 400);
// The workers that keep the main thread's writes fed: each converts faster than a write of
// its bytes takes, and more only cost processor time.
constexpr int COPY_WORKERS = 2;

// Where a reading stands at a cut: at the file's start, or right after a line feed.
Mark markAt(std::uint64_t cut) {
  return {cut, cut == 0 ? lines::LineReader::Previous::NOTHING
                        : lines::LineReader::Previous::A_LINE_FEED};
}

// The bytes of a file from one cut to the next (or to its end): reading them alone gives the
// lines that reading the file gives between the two.
class CutSource final : public lines::ByteSource {
 public:
  CutSource(const platform::RegularFile& file, std::uint64_t begin, std::uint64_t end,
            std::size_t grain, bool notice_signals)
      : source_(file, begin, grain, notice_signals), left_(end - begin) {}

  std::size_t readSome(char* buffer, std::size_t capacity) override {
    if (left_ == 0) return 0;
    const std::size_t got = source_.readSome(
        buffer, static_cast<std::size_t>(std::min<std::uint64_t>(capacity, left_)));
    ended_short_ = got == 0;
    left_ -= got;
    return got;
  }
  void giveUpWhenUnwanted(const Jobs& jobs) { source_.giveUpWhenUnwanted(jobs); }
  /// True when the file ended before the end it was to be read to.
  bool endedShort() const { return ended_short_; }

 private:
  PositionedSource source_;
  std::uint64_t left_;
  bool ended_short_ = false;
};

// A worker's converted lines, in a buffer of a set size.
class BoundedSink final : public lines::LineSink {
 public:
  explicit BoundedSink(char* room) : room_(room) {}
  char* reserve(std::size_t size) override {
    if (size > OUTPUT_CAPACITY - used_) throw std::length_error("a stretch's lines overflow");
    return room_ + used_;
  }
  void commit(std::size_t size) override { used_ += size; }
  std::size_t used() const { return used_; }

 private:
  char* room_;
  std::size_t used_ = 0;
};

class StretchCopy {
 public:
  // A stretch's copy: from its cut, the first in the stretch, to the next stretch's cut.
  struct Slot {
    Slot() { reader.makeBuffer(); }
    lines::LineReader reader{WORKER_BUFFER};
    std::unique_ptr<char[]> head =
        std::make_unique_for_overwrite<char[]>(HEAD_STEP + lines::CUT_LOOK_BACK);
    std::unique_ptr<char[]> output = std::make_unique_for_overwrite<char[]>(OUTPUT_CAPACITY);
    Line line;
    std::optional<std::uint64_t> begin;  // none: no cut in the stretch
    std::uint64_t end = 0;
    bool whole = false;  // every line of [begin, end) is in output
    std::size_t used = 0;
    std::int64_t lines = 0;
  };

  StretchCopy(const platform::RegularFile& file, OrderedConsole& console)
      : file_(file), console_(console) {
    reader_.makeBuffer();
  }

  // A worker's job. Whatever goes wrong (a failing read, lines too long for the output, the
  // file's end before the cut) leaves the stretch for the main thread, which copies it in
  // order and so meets it as reading in order would.
  void run(Slot& slot, const FileStretch& stretch, const Jobs& jobs) const {
    slot.whole = false;
    slot.begin.reset();
    // The last stretch is copied on the main thread, to the file's end as it is by then.
    if (stretch.last) return;
    try {
      slot.begin = stretch.number == 0 ? 0 : cutIn(stretch.begin, stretch.end, slot.head.get());
      if (!slot.begin) return;
      const std::optional<std::uint64_t> end =
          cutIn(stretch.end, std::min(file_.size, stretch.end + OVERRUN), slot.head.get());
      if (!end) return;
      CutSource source(file_, *slot.begin, *end, WORKER_BUFFER, false);
      source.giveUpWhenUnwanted(jobs);
      BoundedSink sink(slot.output.get());
      slot.reader.start(source, markAt(*slot.begin));
      slot.lines = slot.reader.copyLines({}, slot.line, sink).lines;
      slot.used = sink.used();
      slot.end = *end;
      slot.whole = !source.endedShort();
    } catch (...) {
      slot.whole = false;
    }
  }

  // On the main thread, in file order: the lines before the stretch's cut that no worker
  // converted, copied here, then the stretch's own. False once the file has ended.
  bool take(const Slot& slot, const FileStretch& stretch) {
    if (stretch.last) return false;
    // A stretch without a cut of its own is copied with the next one that has one, and one
    // whose cut lies behind the copy (the file changed under the workers) is copied anew.
    if (!slot.begin || *slot.begin < copied_to_) return true;
    if (*slot.begin > copied_to_ && !copyHere(*slot.begin)) return false;
    if (slot.whole) {
      console_.writeFileBytes({slot.output.get(), slot.used});
      lines_ += slot.lines;
      copied_to_ = slot.end;
    }
    return true;
  }

  // The rest, on the main thread: the last stretch, and the bytes of a file that has grown
  // since its size was taken.
  std::int64_t finish() {
    if (!ended_) copyHere(lines::LineReader::NO_PAUSE);
    return lines_;
  }

 private:
  std::optional<std::uint64_t> cutIn(std::uint64_t begin, std::uint64_t end, char* head) const {
    const PlaceSearch search{.begin = begin,
                             .end = end,
                             .look_from = 0,
                             .look_back = lines::CUT_LOOK_BACK,
                             .step = HEAD_STEP};
    return firstPlaceIn(file_, search, head, lines::cutAfterShortLine);
  }

  // Copies the lines from where the copy stands to until (a cut, or no end) in order; false,
  // and the copy ended, when the file ends before until.
  bool copyHere(std::uint64_t until) {
    CutSource source(file_, copied_to_, until, InputFile::READ_BUFFER_SIZE, true);
    reader_.start(source, markAt(copied_to_));
    lines_ += reader_.copyLines({}, line_, console_.fileBytes()).lines;
    copied_to_ = until;
    ended_ = until == lines::LineReader::NO_PAUSE || source.endedShort();
    return !ended_;
  }

  const platform::RegularFile& file_;
  OrderedConsole& console_;
  lines::LineReader reader_{InputFile::READ_BUFFER_SIZE};
  Line line_;
  std::uint64_t copied_to_ = 0;
  std::int64_t lines_ = 0;
  bool ended_ = false;
};

}  // namespace

std::optional<std::int64_t> copyInStretches(const platform::RegularFile& file,
                                            const Stretches& stretches, OrderedConsole& console) {
  Stretches copying = stretches;
  copying.threads = std::min(copying.threads, COPY_WORKERS);
  std::optional<StretchCopy> copy;
  try {
    copy.emplace(file, console);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (!driveStretches(file, copying, *copy)) return std::nullopt;
  return copy->finish();
}

}  // namespace veskan
