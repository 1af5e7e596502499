#include "files/input_file.h"

#include <new>

#include "platform/failure.h"

namespace veskan {

InputFile::InputFile(platform::FileSystem& file_system) : file_(file_system, READ_BUFFER_SIZE) {}

void InputFile::open(std::string_view name) {
  try {
    file_.open(name);
  } catch (const platform::NameError&) {
    throw FileNotFound();
  } catch (const platform::StatusError&) {
    throw FileAlreadyOpen();
  }
}

void InputFile::startReadingAhead(std::vector<Line> arguments) {
  if (!ComponentsAhead::worthIt(arguments)) return;
  try {
    ahead_ = std::make_unique<ComponentsAhead>(
        std::move(arguments), file_.fileSystem().filesOpenForWriting(), ComponentsAhead::readers());
  } catch (const std::bad_alloc&) {
    // Reading ahead is only a help; without memory for it, the work goes on as ever.
  }
}

void InputFile::openComponent(int argument, const Line& name) {
  try {
    file_.openComponent(name.view(), ahead_ ? ahead_->take(argument, name) : nullptr);
  } catch (const platform::NameError&) {
    throw FileNotFound();
  } catch (const platform::StatusError&) {
    throw FileAlreadyOpen();
  }
}

void InputFile::close() {
  try {
    file_.close();
  } catch (const platform::StatusError&) {
    throw FileNotOpen();
  }
}

}  // namespace veskan
