#include "platform/edited_input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(VESKAN_HAVE_LIBEDIT)
#include <editline/readline.h>
#endif

namespace veskan::platform {

#if defined(VESKAN_HAVE_LIBEDIT)

bool lineEditingAvailable() {
  return true;
}

std::size_t EditedInput::readSome(char* buffer, std::size_t capacity) {
  if (pending_.empty()) {
    const std::string prompt = std::exchange(prompt_, std::string());
    // readline hands over a line that the caller must free.
    const std::unique_ptr<char, decltype(&std::free)> line(readline(prompt.c_str()), &std::free);
    if (!line) return 0;
    if (line.get()[0] != '\0') add_history(line.get());
    pending_ = line.get();
    pending_ += '\n';
  }
  const std::size_t n = std::min(capacity, pending_.size());
  std::memcpy(buffer, pending_.data(), n);
  pending_.erase(0, n);
  return n;
}

#else

bool lineEditingAvailable() {
  return false;
}

std::size_t EditedInput::readSome(char*, std::size_t) {
  prompt_.clear();  // nothing to edit with: the prompt has been written as usual
  return 0;
}

#endif

}  // namespace veskan::platform
