#include "platform/text_output.h"

#include <cstring>

#include "platform/failure.h"

namespace veskan::platform {

TextOutput::TextOutput(FileSystem& file_system, Console& console, std::size_t buffer_size)
    : file_system_(file_system),
      console_(console),
      buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)),
      buffer_size_(buffer_size) {}

void TextOutput::create(std::string_view name) {
  if (isOpen()) throw StatusError();
  file_ = file_system_.create(name);
  used_ = 0;
  shares_console_file_ = console_.outputIsSameFileAs(file_.fd());
}

void TextOutput::close() {
  if (!isOpen()) throw StatusError();
  struct CloseOnExit {
    OpenFile& file;
    ~CloseOnExit() { file.close(); }
  } close_on_exit{file_};
  flush();
  const int error = file_.close();
  if (error != 0) throw DeviceError(error);
}

void TextOutput::write(std::string_view bytes) {
  if (!isOpen()) throw StatusError();
  if (bytes.size() > buffer_size_ - used_) {
    flush();
    if (bytes.size() > buffer_size_) {
      if (shares_console_file_) console_.flush();
      writeAll(file_.fd(), bytes);
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

char* TextOutput::reserve(std::size_t size) {
  if (!isOpen()) throw StatusError();
  if (size > buffer_size_ - used_) flush();
  return buffer_.get() + used_;
}

void TextOutput::flush() {
  if (used_ == 0 || !isOpen()) return;
  const std::size_t used = used_;
  used_ = 0;
  if (shares_console_file_) console_.flush();
  writeAll(file_.fd(), {buffer_.get(), used});
}

}  // namespace veskan::platform
