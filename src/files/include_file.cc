/*
 * Keeps a stack of open text inputs, with depth_ as its height, and takes file names from the top
 * one. open() pushes a level; when a level reaches its end it is popped, and read() goes on in the
 * file below, just after the line that named the finished one.
 */
#include "files/include_file.h"

#include <string>

#include "platform/failure.h"
#include "platform/signals.h"

namespace veskan {
namespace {

// Include files are short; a small buffer per level keeps 40 levels cheap.
constexpr std::size_t LEVEL_BUFFER_SIZE = 4096;

}  // namespace

IncludeFile::IncludeFile(platform::FileSystem& file_system, OrderedConsole& console)
    : file_system_(file_system), console_(console) {}

void IncludeFile::open(const Line& reference) {
  // Tested before indexing: with 40 levels open depth_ is 40, while the last slot is 39.
  if (depth_ == MAX_LEVELS) throw NestingLevelExceeded();
  const std::string_view name = referencedName(reference);
  std::unique_ptr<TextInput>& level = levels_[static_cast<std::size_t>(depth_)];
  if (!level) level = std::make_unique<TextInput>(file_system_, LEVEL_BUFFER_SIZE, &console_);
  try {
    level->open(name);
  } catch (const platform::NameError&) {
    console_.writeLine("Include File " + convert(reference) + " not Found");
    throw FileNotFound();
  } catch (const platform::Interrupted&) {
    throw;  // a stop during the open (of a FIFO) is no failure of this include file
  } catch (const platform::Failure&) {
    console_.writeLine("Unexpected error with Include File " + convert(reference));
    throw FileNotFound();
  }
  // Counted only once the open has succeeded, so a throw above leaves the outer levels open and
  // depth_ still matching them.
  ++depth_;
}

void IncludeFile::read(Line& name) {
  if (depth_ == 0) throw IncludeFileEmpty();
  Line line;
  for (;;) {
    TextInput& innermost = *levels_[static_cast<std::size_t>(depth_ - 1)];
    if (innermost.endOfFile()) {
      // Throws out of the loop when the outermost file ends, so depth_ - 1 stays a valid index
      // above.
      close();
      continue;
    }
    innermost.read(line);
    switch (kindOf(line)) {
      case LineKind::SKIPPED:
        continue;
      case LineKind::REFERENCE:
        open(line);
        continue;
      case LineKind::NAME:
        name = line;
        return;
    }
  }
}

void IncludeFile::close() {
  levels_[static_cast<std::size_t>(--depth_)]->close();
  if (depth_ == 0) throw IncludeFileEmpty();
}

// Unlike close(), does not throw on reaching depth 0, and does nothing when no level is open.
void IncludeFile::stop() {
  while (depth_ > 0) levels_[static_cast<std::size_t>(--depth_)]->close();
}

}  // namespace veskan
