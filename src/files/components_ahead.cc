#include "files/components_ahead.h"

#include <algorithm>
#include <string>

#include "files/include_file.h"
#include "general/tuning.h"
#include "lines/line_reader.h"
#include "platform/workers.h"

namespace veskan {
namespace {

// How many names may be foreseen at once, and how many bytes of each file are read ahead:
// together at most four megabytes and WINDOW descriptors.
constexpr std::size_t WINDOW = tuning::pick<std::size_t>(64, 5);
constexpr std::size_t SHARE = tuning::pick<std::size_t>(64 * 1024, 2999);
constexpr int MOST_READERS = tuning::pick(3, 2);
// The scout's include files are short; it reads them through small buffers.
constexpr std::size_t SCOUT_BUFFER_SIZE = 4096;

bool isIncludeArgument(const Line& word) {
  return word.length > 0 && word.chars[0] == '@';
}

}  // namespace

ComponentsAhead::ComponentsAhead(std::vector<Line> arguments,
                                 std::vector<platform::FileIdentity> excluded, int readers)
    : arguments_(std::move(arguments)), excluded_(std::move(excluded)) {
  scout_ = platform::startWorker([this] { scout(); });
  for (int i = 0; i < readers; ++i) readers_.push_back(platform::startWorker([this] { read(); }));
}

ComponentsAhead::~ComponentsAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    stopped_ = true;
  }
  changed_.notify_all();
  scout_.join();
  for (std::jthread& reader : readers_) reader.join();
  window_.clear();
}

bool ComponentsAhead::worthIt(const std::vector<Line>& arguments) {
  if (platform::usableProcessors() < 2) return false;
  const bool several = arguments.size() > 1 || std::any_of(arguments.begin(), arguments.end(),
                                                           isIncludeArgument);
  // The scout's include levels, the window's files, and each reader's file being opened.
  const int descriptors =
      IncludeFile::MAX_LEVELS + static_cast<int>(WINDOW) + 2 * (MOST_READERS + 1);
  return several && platform::canReadAhead(descriptors);
}

int ComponentsAhead::readers() {
  return std::clamp(platform::usableProcessors() - 1, 1, MOST_READERS);
}

std::unique_ptr<platform::FileAhead> ComponentsAhead::take(int argument, const Line& name) {
  std::unique_lock lock(mutex_);
  while (!window_.empty() && window_.front().argument < argument) dropFront(lock);
  std::size_t at = 0;
  while (at < window_.size() && window_[at].argument == argument &&
         window_[at].name.view() != name.view()) {
    ++at;
  }
  if (at == window_.size() || window_[at].argument != argument) return nullptr;
  for (; at > 0; --at) dropFront(lock);
  Entry& entry = window_.front();
  if (entry.state == State::READING) {
    changed_.wait(lock, [&] { return entry.state == State::DONE; });
  }
  std::unique_ptr<platform::FileAhead> ahead = std::move(entry.ahead);
  window_.pop_front();
  lock.unlock();
  changed_.notify_all();
  return ahead;
}

void ComponentsAhead::dropFront(std::unique_lock<std::mutex>& lock) {
  Entry& front = window_.front();
  changed_.wait(lock, [&] { return front.state != State::READING; });
  window_.pop_front();
  changed_.notify_all();
}

bool ComponentsAhead::foresee(int argument, const Line& name) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || window_.size() < WINDOW; });
  if (stopping_) return false;
  window_.push_back({argument, name, State::WAITING, nullptr});
  lock.unlock();
  changed_.notify_all();
  return true;
}

void ComponentsAhead::scout() {
  for (std::size_t i = 0; i < arguments_.size() && !stopped_; ++i) {
    const int argument = static_cast<int>(i);
    if (isIncludeArgument(arguments_[i])) {
      scoutInclude(argument, arguments_[i]);
    } else if (!foresee(argument, arguments_[i])) {
      return;
    }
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
        platform::openRegularAhead(std::string(IncludeFile::referencedName(ref)), excluded_);
    if (!descriptor.valid()) return false;
    levels.push_back(std::make_unique<Level>(std::move(descriptor)));
    return true;
  };
  if (!open(reference)) return;
  Line line;
  while (!levels.empty() && !stopped_) {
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
  std::unique_lock lock(mutex_);
  for (;;) {
    Entry* entry = nullptr;
    changed_.wait(lock, [&] {
      if (stopping_) return true;
      const auto waiting = std::find_if(window_.begin(), window_.end(), [](const Entry& e) {
        return e.state == State::WAITING;
      });
      entry = waiting == window_.end() ? nullptr : &*waiting;
      return entry != nullptr;
    });
    if (stopping_) return;
    entry->state = State::READING;
    const std::string name(entry->name.view());
    lock.unlock();
    std::unique_ptr<platform::FileAhead> ahead = platform::readAhead(name, excluded_, SHARE);
    lock.lock();
    entry->ahead = std::move(ahead);
    entry->state = State::DONE;
    changed_.notify_all();
  }
}

}  // namespace veskan
