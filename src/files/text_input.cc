#include "files/text_input.h"

namespace veskan {

TextInput::TextInput(platform::FileSystem& file_system, std::size_t buffer_size,
                     OrderedConsole* console)
    : file_system_(file_system), console_(console), reader_(buffer_size) {}

void TextInput::open(std::string_view name) {
  if (isOpen()) throw platform::StatusError();
  // Before the file opens, and before a command chooses between its plain form and work on
  // threads: both then find the same memory taken.
  reader_.makeBuffer();
  file_ = file_system_.openForReading(name);
  source_.emplace(file_.fd(), mayWait());
  reader_.start(*this);
}

std::size_t TextInput::readSome(char* buffer, std::size_t capacity) {
  if (console_ != nullptr && mayWait() && platform::readWouldWait(file_.fd())) {
    console_->showBeforeWait();
  }
  return source_->readSome(buffer, capacity);
}

void TextInput::close() {
  if (!isOpen()) throw platform::StatusError();
  source_.reset();
  file_.close();
}

}  // namespace veskan
