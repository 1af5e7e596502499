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
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file_ahead.h"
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
  /// (counted from 0), or null. Names foreseen for earlier arguments, or before name in
  /// this one, will not come any more and are dropped.
  std::unique_ptr<platform::FileAhead> take(int argument, const Line& name);

 private:
  enum class State { WAITING, READING, DONE };
  struct Entry {
    int argument;
    Line name;
    State state = State::WAITING;
    std::unique_ptr<platform::FileAhead> ahead;
  };

  void scout();
  void scoutInclude(int argument, const Line& reference);
  /// Adds a foreseen name, waiting for room; false when the work stops.
  bool foresee(int argument, const Line& name);
  void read();
  /// Drops the first entry once no reader works on it.
  void dropFront(std::unique_lock<std::mutex>& lock);

  const std::vector<Line> arguments_;
  const std::vector<platform::FileIdentity> excluded_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Entry> window_;  // foreseen names in order, at most WINDOW
  bool stopping_ = false;
  std::atomic<bool> stopped_{false};  // stopping_, for the scout to look at without the lock

  std::jthread scout_;
  std::vector<std::jthread> readers_;
};

}  // namespace veskan
