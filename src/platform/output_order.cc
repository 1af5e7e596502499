#include "platform/output_order.h"

#include <exception>
#include <stdexcept>

#include "platform/console.h"
#include "platform/file_system.h"

namespace veskan::platform {

void OutputOrder::join(File& file, const FileIdentity& identity) {
  if (file_ != nullptr) throw std::logic_error("a second output file in the output order");
  file_ = &file;
  same_file_ = console_.outputIsSameFileAs(identity);
}

void OutputOrder::leave() noexcept {
  file_ = nullptr;
  waiting_ = false;
  mark_.reset();
}

void OutputOrder::beforeFileHandOver() {
  if (file_ != nullptr && same_file_) console_.flush();
}

void OutputOrder::fileFailedAt(std::uint64_t position) noexcept {
  if (mark_ && position < mark_->file_position) console_.dropHeldOutputFrom(mark_->console_size);
  mark_.reset();
}

OutputOrder::Waiting::Waiting(OutputOrder& order)
    : order_(order), exceptions_(std::uncaught_exceptions()) {
  if (order.file_ == nullptr || order.same_file_ || !order.console_.outputMayWait()) return;
  // One mark at a time: an earlier one is settled by a hand-over first.
  if (order.mark_) order.file_->handOver();
  order.mark_ = Mark{order.console_.heldOutputSize(), order.file_->position()};
  order.waiting_ = true;
  active_ = true;
}

OutputOrder::Waiting::~Waiting() {
  if (!active_) return;
  order_.waiting_ = false;
  if (std::uncaught_exceptions() > exceptions_ && order_.file_ != nullptr) {
    try {
      order_.file_->handOver();
    } catch (...) {
      // The exception under way is reported instead; the console text is taken back.
    }
  }
}

}  // namespace veskan::platform
