// A text file handle for reading: closed or open on one file, read under the line rules,
// line by line or by whole sweeps. Before a read of a file that would wait (a pipe, a
// terminal, a device), the console hands over what the program has written so far, so
// that nothing is held back while it waits; regular files are read without that look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "files/ordered_console.h"
#include "lines/line_reader.h"
#include "platform/byte_source.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/positioned_read.h"

namespace veskan {

class TextInput : private lines::ByteSource {
 public:
  /// The read buffer of buffer_size bytes is allocated at the first open and serves every
  /// file opened. console, when given, hands over its output before a read that would wait.
  TextInput(platform::FileSystem& file_system, std::size_t buffer_size,
            OrderedConsole* console = nullptr);
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
  TextInput(TextInput&&) = delete;
  TextInput& operator=(TextInput&&) = delete;
  ~TextInput() override = default;

  /// Opens an existing file. StatusError when already open; otherwise as FileSystem.
  void open(std::string_view name);
  /// StatusError when not open.
  void close();
  bool isOpen() const { return file_.isOpen(); }
  /// The open file, when it is a regular file; none when it is anything else or not open.
  std::optional<platform::RegularFile> regularFile() const {
    return isOpen() ? file_system_.regularFile(file_) : std::nullopt;
  }
  /// The next line or piece of a line. StatusError when not open, EndError at the end.
  void read(Line& line) {
    try {
      openReader().read(line);
    } catch (const lines::NoLineLeft&) {
      throw platform::EndError();
    }
  }
  /// StatusError when not open.
  bool endOfFile() { return openReader().endOfFile(); }
  /// The sweeps of lines::LineReader; StatusError when not open.
  lines::SweepEnd countLines(const lines::Stop& stop, Line& line) {
    return openReader().countLines(stop, line);
  }
  lines::SweepEnd copyLines(const lines::Stop& stop, Line& line, lines::LineSink& sink) {
    return openReader().copyLines(stop, line, sink);
  }
  std::int16_t sumCharacters(Line& line) { return openReader().sumCharacters(line); }
  /// The reader itself, for a walk that drives the line rules step by step; StatusError
  /// when not open. Its end of input is lines::NoLineLeft.
  lines::LineReader& reader() { return openReader(); }

 private:
  std::size_t readSome(char* buffer, std::size_t capacity) override;
  /// Whether a read of the open file can wait for ever (a pipe, a terminal, a device): then
  /// a signal that comes just before the read must still end it.
  bool mayWait() const { return !file_.identity().regular; }
  lines::LineReader& openReader() {
    if (!isOpen()) throw platform::StatusError();
    return reader_;
  }

  platform::FileSystem& file_system_;
  OrderedConsole* console_;
  platform::OpenFile file_;
  std::optional<platform::DescriptorSource> source_;
  lines::LineReader reader_;
};

}  // namespace veskan
