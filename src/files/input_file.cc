/*
 * Opens and closes the text input, turning the platform's name and status failures into
 * InputFile's own; a platform::UseError from opening passes through unchanged to the caller.
 */
#include "files/input_file.h"

#include "platform/failure.h"

namespace veskan {

InputFile::InputFile(platform::FileSystem& file_system, OrderedConsole* console)
    : file_(file_system, READ_BUFFER_SIZE, console) {}

void InputFile::open(std::string_view name) {
  try {
    file_.open(name);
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
