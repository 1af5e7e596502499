#include "files/positioned_source.h"

#include <algorithm>

#include "platform/signals.h"

namespace veskan {

std::size_t PositionedSource::readSome(char* buffer, std::size_t capacity) {
  if (notice_signals_) platform::throwIfInterrupted();
  if (jobs_ != nullptr && jobs_->isUnwanted()) throw ReadGivenUp();
  // Past the soft end, a reader that missed its stop reads on in small steps.
  constexpr std::uint64_t STEP_PAST_SOFT_END = 4096;
  std::uint64_t limit = (offset_ / grain_ + 1) * grain_;
  if (soft_end_) {
    limit = std::min(limit, offset_ < *soft_end_ ? *soft_end_ : offset_ + STEP_PAST_SOFT_END);
  }
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, limit - offset_));
  const std::size_t filled = file_.readAt(buffer, size, offset_);
  offset_ += filled;
  return filled;
}

}  // namespace veskan
