// Reads the component files of one page command ahead of their turn, on workers, while the
// main thread copies the current one. A scout walks the argument words in order and
// foresees the component names: a direct name at once, the names of a regular include
// file (and of the regular include files it names) by the include-file rules. Readers take
// the foreseen names in order and read the first bytes of each regular file. What is read
// ahead is only a guess: the main thread still reads every name as the sequential work
// does, and uses bytes read ahead only once it has made sure they are what its own open
// would read (TextInput::openComponent).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "general/tuning.h"
#include "platform/file_ahead.h"
#include "platform/workers.h"
#include "text/line.h"

namespace veskan {

class ComponentsAhead {
 public:
  /// Starts the workers for the component arguments given (names and include references,
  /// in order). Files with an identity in excluded are never read ahead.
  ComponentsAhead(std::vector<Line> arguments, std::vector<platform::FileIdentity> excluded,
                  int readers);
  ComponentsAhead(const ComponentsAhead&) = delete;
  ComponentsAhead& operator=(const ComponentsAhead&) = delete;
  ComponentsAhead(ComponentsAhead&&) = delete;
  ComponentsAhead& operator=(ComponentsAhead&&) = delete;
  /// Stops the workers, waits for them and closes every file they opened.
  ~ComponentsAhead();

  /// True when reading ahead can pay and change nothing for these arguments.
  static bool worthIt(const std::vector<Line>& arguments);
  /// How many readers to start beside the scout.
  static int readers();

  /// What was read ahead of name, the next component of argument number argument
  /// (counted from 0), or null. Waits until the scout has foreseen as far. Names foreseen
  /// for earlier places will not come any more and are dropped.
  std::unique_ptr<platform::FileAhead> take(int argument, const Line& name);

 private:
  /// A foreseen name and what was read ahead of it.
  struct Slot {
    int argument = 0;
    int index = 0;  // the how-manyth name of its argument
    Line name;
    std::unique_ptr<platform::FileAhead> ahead;
    std::atomic<bool> read{false};  // ahead is set, by the reader that claimed the slot
  };
  /// Where one side sleeps until another changes what it waits for. Only a side that
  /// waits costs the other a system call.
  class Wakeup {
   public:
    template <typename Ready>
    void waitUntil(Ready ready);
    void notify();

   private:
    std::atomic<int> waiting_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
  };

  void scout();
  void foreseeAll();
  void scoutInclude(int argument, const Line& reference);
  /// Adds a foreseen name, waiting for room; false when the work stops.
  bool foresee(int argument, const Line& name);
  /// The scout has foreseen count names of argument, and every name before them.
  void scouted(int argument, int count);
  /// True when the scout has foreseen the name at index of argument, or never will.
  bool scoutPassed(int argument, int index) const;
  void read();
  Slot& slot(std::uint64_t sequence) { return slots_[sequence % WINDOW]; }
  /// Frees the first slot, waiting for the reader that claimed it if one did, and returns
  /// what it read.
  std::unique_ptr<platform::FileAhead> takeFirst();

  /// How many names may be foreseen at once.
  static constexpr std::size_t WINDOW = tuning::pick<std::size_t>(64, 5);

  const std::vector<Line> arguments_;
  const platform::AheadOpener opener_;

  // A ring of WINDOW slots in order of sequence numbers: the scout fills slot tail_,
  // readers claim slots from claimed_ on, the main thread takes slot head_.
  std::unique_ptr<Slot[]> slots_;
  std::atomic<std::uint64_t> tail_{0};
  std::atomic<std::uint64_t> claimed_{0};
  std::atomic<std::uint64_t> head_{0};
  std::atomic<std::uint64_t> scout_place_{0};  // argument and count, as scouted() tells
  std::atomic<bool> stopping_{false};
  Wakeup readers_wakeup_;  // slots to read
  Wakeup scout_wakeup_;    // room in the ring
  Wakeup main_wakeup_;     // a slot read, or the scout further on

  int argument_ = -1;  // the main thread's place: argument, and names taken in it
  int index_ = -1;

  platform::Workers workers_;  // the scout, then the readers
};

}  // namespace veskan
