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

void TextInput::close() {
  if (!isOpen()) throw platform::StatusError();
  source_.reset();
  file_.close();
}

}  // namespace veskan
