#include "platform/output_order.h"

#include <stdexcept>

#include "platform/console.h"

namespace veskan::platform {

void OutputOrder::join(File& file, int fd) {
  if (file_ != nullptr) throw std::logic_error("a second output file in the output order");
  file_ = &file;
  same_file_ = console_.outputIsSameFileAs(fd);
}

void OutputOrder::beforeFileHandOver() {
  if (file_ != nullptr && same_file_) console_.flush();
}

}  // namespace veskan::platform
