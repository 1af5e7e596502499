#include "files/components_ahead.h"

#include <algorithm>
#include <limits>
#include <string>

#include "files/include_file.h"
#include "general/tuning.h"
#include "lines/line_reader.h"
#include "platform/workers.h"

namespace veskan {
namespace {

// How many bytes of each file are read ahead: with WINDOW files at once, at most two
// megabytes and WINDOW descriptors.
constexpr std::size_t SHARE = tuning::pick<std::size_t>(std::size_t{32} * 1024, 2999);
constexpr int MOST_READERS = tuning::pick(3, 2);
// How many foreseen names wake the readers: each wake costs a system call or more.
constexpr std::uint64_t READ_BATCH = tuning::pick<std::uint64_t>(8, 2);
// The scout's include files are short; it reads them through small buffers.
constexpr std::size_t SCOUT_BUFFER_SIZE = 4096;

bool isIncludeArgument(const Line& word) {
  return word.length > 0 && word.chars[0] == '@';
}

constexpr std::uint64_t place(int argument, int count) {
  return (static_cast<std::uint64_t>(static_cast<unsigned>(argument)) << 32) |
         static_cast<unsigned>(count);
}

}  // namespace

// Counted as waiting before the first test, so that a change made after the test finds
// this side waiting, and notifies under the mutex, which the test holds.
template <typename Ready>
void ComponentsAhead::Wakeup::waitUntil(Ready ready) {
  waiting_.fetch_add(1);
  if (!ready()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, ready);
  }
  waiting_.fetch_sub(1);
}

void ComponentsAhead::Wakeup::notify() {
  if (waiting_.load() == 0) return;
  { const std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

ComponentsAhead::ComponentsAhead(std::vector<Line> arguments,
                                 std::vector<platform::FileIdentity> excluded, int readers)
    : arguments_(std::move(arguments)),
      opener_(std::move(excluded)),
      slots_(std::make_unique<Slot[]>(WINDOW)),
      workers_(1 + readers) {
  if (!opener_.usable()) {
    scout_place_ = place(std::numeric_limits<int>::max(), 0);  // nothing will be foreseen
    return;
  }
  // Threads that cannot be started leave less read ahead, never a failure: without a
  // scout nothing is foreseen, and the main thread takes every name that no reader took.
  try {
    workers_.start([this] { scout(); });
  } catch (const std::exception&) {
    scout_place_ = place(std::numeric_limits<int>::max(), 0);
    return;
  }
  try {
    for (int i = 0; i < readers; ++i) workers_.start([this] { read(); });
  } catch (const std::exception&) {
  }
}

ComponentsAhead::~ComponentsAhead() {
  stopping_ = true;
  readers_wakeup_.notify();
  scout_wakeup_.notify();
  workers_.join();
  // slots_ goes last, with every descriptor that a slot still holds.
}

bool ComponentsAhead::worthIt(const std::vector<Line>& arguments) {
  if (platform::usableProcessors() < platform::PROCESSORS_TO_READ_AHEAD) return false;
  const bool several =
      arguments.size() > 1 || std::any_of(arguments.begin(), arguments.end(), isIncludeArgument);
  // The scout's include levels, the ring's files, and each reader's file being opened.
  const int descriptors =
      IncludeFile::MAX_LEVELS + static_cast<int>(WINDOW) + 2 * (MOST_READERS + 1);
  return several && platform::canReadAhead(descriptors);
}

int ComponentsAhead::readers() {
  // The main thread keeps one processor, the scout takes little of another.
  return std::clamp(platform::usableProcessors() - 2, 1, MOST_READERS);
}

std::unique_ptr<platform::FileAhead> ComponentsAhead::take(int argument, const Line& name) {
  index_ = argument == argument_ ? index_ + 1 : 0;
  argument_ = argument;
  const std::uint64_t here = place(argument, index_);
  const auto firstBefore = [&] {
    if (head_.load() == tail_.load()) return false;
    const Slot& first = slot(head_.load());
    return place(first.argument, first.index) < here;
  };
  // Names foreseen for earlier places will not come; the scout may then go on.
  for (;;) {
    while (firstBefore()) takeFirst();
    if (scoutPassed(argument, index_)) break;
    main_wakeup_.waitUntil([&] { return scoutPassed(argument, index_) || firstBefore(); });
  }
  if (head_.load() == tail_.load()) return nullptr;
  const Slot& first = slot(head_.load());
  if (first.argument != argument || first.index != index_ || first.name.view() != name.view()) {
    return nullptr;
  }
  return takeFirst();
}

std::unique_ptr<platform::FileAhead> ComponentsAhead::takeFirst() {
  const std::uint64_t first = head_.load();
  Slot& taken = slot(first);
  // Claimed here unless a reader has claimed it already; then its bytes are waited for.
  std::uint64_t claimed = claimed_.load();
  while (claimed <= first && !claimed_.compare_exchange_weak(claimed, first + 1)) {
  }
  std::unique_ptr<platform::FileAhead> ahead;
  if (claimed > first) {
    main_wakeup_.waitUntil([&] { return taken.read.load(); });
    ahead = std::move(taken.ahead);
  }
  head_.store(first + 1);
  // The scout waits in a full ring for half a ring of room: it is woken once, as the ring
  // passes half, since each wake-up costs a system call until the scout has run.
  if (tail_.load() - (first + 1) == WINDOW / 2) scout_wakeup_.notify();
  return ahead;
}

bool ComponentsAhead::scoutPassed(int argument, int index) const {
  return scout_place_.load() > place(argument, index);
}

void ComponentsAhead::scouted(int argument, int count) {
  scout_place_.store(place(argument, count));
  main_wakeup_.notify();
}

bool ComponentsAhead::foresee(int argument, const Line& name) {
  const std::uint64_t last = tail_.load();
  if (last - head_.load() == WINDOW) {
    // Woken at half a ring, so that names are foreseen in batches.
    scout_wakeup_.waitUntil([&] { return stopping_.load() || last - head_.load() <= WINDOW / 2; });
  }
  if (stopping_) return false;
  Slot& next = slot(last);
  const int count = last == 0 || slot(last - 1).argument != argument ? 0 : slot(last - 1).index + 1;
  next.argument = argument;
  next.index = count;
  next.name = name;
  next.ahead.reset();
  next.read.store(false);
  tail_.store(last + 1);
  scouted(argument, count + 1);
  // Readers are woken for a batch of names, or when the ring is full, not for each name.
  if (last + 1 - claimed_.load() >= READ_BATCH || last + 1 - head_.load() == WINDOW) {
    readers_wakeup_.notify();
  }
  return true;
}

void ComponentsAhead::scout() {
  try {
    foreseeAll();
  } catch (const std::exception&) {
    // Out of memory: the names not foreseen yet are read at their turn.
  }
  scouted(std::numeric_limits<int>::max(), 0);
  readers_wakeup_.notify();
}

void ComponentsAhead::foreseeAll() {
  for (std::size_t i = 0; i < arguments_.size() && !stopping_; ++i) {
    const int argument = static_cast<int>(i);
    if (isIncludeArgument(arguments_[i])) {
      scoutInclude(argument, arguments_[i]);
    } else if (!foresee(argument, arguments_[i])) {
      return;
    }
    scouted(argument + 1, 0);
    readers_wakeup_.notify();
  }
}

// The include-file rules of IncludeFile::read, on regular files only. Anything else, or a
// nesting beyond the limit, ends the guesses for this argument: its later names the main
// thread reads for itself.
void ComponentsAhead::scoutInclude(int argument, const Line& reference) {
  struct Level {
    platform::Descriptor descriptor;
    platform::WorkerDescriptorSource source;
    lines::LineReader reader;
    explicit Level(platform::Descriptor d)
        : descriptor(std::move(d)), source(descriptor.get()), reader(SCOUT_BUFFER_SIZE) {
      reader.start(source);
    }
  };
  std::vector<std::unique_ptr<Level>> levels;
  auto open = [&](const Line& ref) {
    if (levels.size() == static_cast<std::size_t>(IncludeFile::MAX_LEVELS)) return false;
    platform::Descriptor descriptor =
        opener_.openRegular(std::string(IncludeFile::referencedName(ref)));
    if (!descriptor.valid()) return false;
    levels.push_back(std::make_unique<Level>(std::move(descriptor)));
    return true;
  };
  if (!open(reference)) return;
  Line line;
  while (!levels.empty() && !stopping_) {
    lines::LineReader& reader = levels.back()->reader;
    if (reader.endOfFile()) {
      levels.pop_back();
      continue;
    }
    reader.read(line);
    switch (IncludeFile::kindOf(line)) {
      case IncludeFile::LineKind::SKIPPED:
        break;
      case IncludeFile::LineKind::REFERENCE:
        if (!open(line)) return;
        break;
      case IncludeFile::LineKind::NAME:
        if (!foresee(argument, line)) return;
        break;
    }
  }
}

void ComponentsAhead::read() {
  for (;;) {
    std::uint64_t claimed = claimed_.load();
    while (!stopping_ && claimed < tail_.load()) {
      if (!claimed_.compare_exchange_weak(claimed, claimed + 1)) continue;
      Slot& claimed_slot = slot(claimed);
      try {
        claimed_slot.ahead = opener_.read(std::string(claimed_slot.name.view()), SHARE);
      } catch (const std::exception&) {
        // Out of memory: this file is read at its turn.
      }
      claimed_slot.read.store(true);
      main_wakeup_.notify();
      claimed = claimed_.load();
    }
    if (stopping_) return;
    readers_wakeup_.waitUntil([&] { return stopping_.load() || claimed_.load() < tail_.load(); });
  }
}

}  // namespace veskan
