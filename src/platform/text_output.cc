#include "platform/text_output.h"

#include <cstring>

#include "platform/console.h"
#include "platform/failure.h"

namespace veskan::platform {

TextOutput::TextOutput(FileSystem& file_system, OutputOrder& order, OutputOrder::File& party,
                       std::size_t buffer_size)
    : file_system_(file_system), order_(order), party_(party), buffer_size_(buffer_size) {}

TextOutput::~TextOutput() {
  if (isOpen()) order_.leave();
}

void TextOutput::create(std::string_view name) {
  if (isOpen()) throw StatusError();
  file_ = file_system_.create(name);
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size_);
  used_ = 0;
  order_.join(party_, file_.fd());
}

void TextOutput::close() {
  if (!isOpen()) throw StatusError();
  struct CloseOnExit {
    OpenFile& file;
    OutputOrder& order;
    ~CloseOnExit() {
      order.leave();
      file.close();
    }
  } close_on_exit{file_, order_};
  flush();
  const int error = file_.close();
  if (error != 0) throw DeviceError(error);
}

void TextOutput::write(std::string_view bytes) {
  if (!isOpen()) throw StatusError();
  if (bytes.size() > buffer_size_ - used_) {
    flush();
    if (bytes.size() > buffer_size_) {
      order_.beforeFileHandOver();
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
  order_.beforeFileHandOver();
  writeAll(file_.fd(), {buffer_.get(), used});
}

}  // namespace veskan::platform
