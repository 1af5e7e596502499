// A text file handle for reading: closed or open on one file, read line by line under the
// program's line rules.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/byte_source.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/line_reader.h"

namespace veskan::platform {

class TextInput {
 public:
  /// The read buffer of buffer_size bytes is allocated once and serves every file opened.
  TextInput(FileSystem& file_system, std::size_t buffer_size);

  /// Opens an existing file. StatusError when already open; otherwise as FileSystem.
  void open(std::string_view name);
  /// StatusError when not open.
  void close();
  bool isOpen() const { return file_.isOpen(); }
  /// The next line or piece of a line. StatusError when not open, EndError at the end.
  void read(Line& line) {
    if (!isOpen()) throw StatusError();
    reader_.read(line);
  }
  /// As LineReader::readLineRun; StatusError when not open.
  LineRun readLineRun(std::string_view stop_first) {
    if (!isOpen()) throw StatusError();
    return reader_.readLineRun(stop_first);
  }
  /// As LineReader::readRaw; StatusError when not open.
  std::string_view readRaw() {
    if (!isOpen()) throw StatusError();
    return reader_.readRaw();
  }
  /// StatusError when not open.
  bool endOfFile() {
    if (!isOpen()) throw StatusError();
    return reader_.endOfFile();
  }

 private:
  FileSystem& file_system_;
  OpenFile file_;
  std::optional<DescriptorSource> source_;
  LineReader reader_;
};

}  // namespace veskan::platform
