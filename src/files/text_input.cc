#include "files/text_input.h"

namespace veskan {

TextInput::TextInput(platform::FileSystem& file_system, std::size_t buffer_size)
    : file_system_(file_system), reader_(buffer_size) {}

void TextInput::open(std::string_view name) {
  if (isOpen()) throw platform::StatusError();
  file_ = file_system_.openForReading(name);
  source_.emplace(file_.fd(), mayWait());
  reader_.start(*source_);
}

void TextInput::openComponent(std::string_view name, std::unique_ptr<platform::FileAhead> ahead) {
  if (isOpen()) throw platform::StatusError();
  if (ahead) file_ = file_system_.adoptForReading(name, *ahead);
  if (!file_.isOpen()) {
    // Dropped before the open, which then meets every failure as it would have.
    ahead.reset();
    file_ = file_system_.openForReading(name);
  }
  if (ahead) {
    component_source_.emplace(file_.fd(), mayWait(), std::move(ahead->bytes), ahead->size,
                              ahead->complete);
  } else {
    component_source_.emplace(file_.fd(), mayWait(), nullptr, 0, false);
  }
  reader_.start(*component_source_);
}

void TextInput::close() {
  if (!isOpen()) throw platform::StatusError();
  source_.reset();
  component_source_.reset();
  file_.close();
}

}  // namespace veskan
