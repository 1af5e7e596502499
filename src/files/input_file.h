// The program's one reader of ordinary text files: the file whose checksum is computed, the
// paged file that is listed, unpaged or turned into an include file, and each component
// that the page command copies. One file is open at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "files/text_input.h"
#include "lines/line_reader.h"
#include "lines/line_sink.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "text/line.h"

namespace veskan {

class InputFile {
 public:
  struct FileNotFound : std::runtime_error {
    FileNotFound() : std::runtime_error("file not found") {}
  };
  struct FileAlreadyOpen : std::runtime_error {
    FileAlreadyOpen() : std::runtime_error("input file already open") {}
  };
  struct FileNotOpen : std::runtime_error {
    FileNotOpen() : std::runtime_error("input file not open") {}
  };
  struct ReadPastEndOfFile : std::runtime_error {
    ReadPastEndOfFile() : std::runtime_error("read past end of file") {}
  };

  /// The size of each read: large, so that the system calls are far fewer than the lines.
  static constexpr std::size_t READ_BUFFER_SIZE = std::size_t{128} * 1024;

  /// console, when given, shows what was written so far before a read of this file waits.
  explicit InputFile(platform::FileSystem& file_system, OrderedConsole* console = nullptr);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  InputFile(InputFile&&) = delete;
  InputFile& operator=(InputFile&&) = delete;

  /// Opens an existing file, positioned before its first line. FileNotFound when no file
  /// can be opened under the name; a refused open passes as platform::UseError.
  void open(std::string_view name);
  void open(const Line& name) { open(name.view()); }
  void close();

  /// The next line, or the next 200-character piece of a longer line. Inline, like
  /// endOfFile, because both run once for every line the program reads.
  void read(Line& line) {
    try {
      file_.read(line);
    } catch (const platform::EndError&) {
      throw ReadPastEndOfFile();
    } catch (const platform::StatusError&) {
      throw FileNotOpen();
    }
  }
  /// True when no line is left, or only an empty last line.
  bool endOfFile() {
    return whileOpen([&] { return file_.endOfFile(); });
  }
  /// Whole sweeps under the line rules, each as the loop of endOfFile and read would do it,
  /// reading into line (see lines::LineReader): count the lines up to a stop line, copy
  /// them to sink as well, or sum the characters of the rest of the file.
  lines::SweepEnd countLines(const lines::Stop& stop, Line& line) {
    return whileOpen([&] { return file_.countLines(stop, line); });
  }
  lines::SweepEnd copyLines(const lines::Stop& stop, Line& line, lines::LineSink& sink) {
    return whileOpen([&] { return file_.copyLines(stop, line, sink); });
  }
  std::int16_t sumCharacters(Line& line) {
    return whileOpen([&] { return file_.sumCharacters(line); });
  }
  /// The reader of the open file, for a walk that drives the line rules itself (see
  /// lines::LineReader); FileNotOpen when none is open.
  lines::LineReader& reader() {
    return whileOpen([&]() -> lines::LineReader& { return file_.reader(); });
  }
  bool isOpen() const { return file_.isOpen(); }
  /// The open file when it is a regular file, so that a command can read it in stretches on
  /// several threads instead of line by line; none for anything else, or when none is open.
  /// Only before the first line has been read: the stretches begin at the file's first byte.
  std::optional<platform::RegularFile> regularFile() const { return file_.regularFile(); }

 private:
  /// Runs work on the file; a file that is not open is FileNotOpen.
  template <typename Work>
  static auto whileOpen(Work work) -> decltype(work()) {
    try {
      return work();
    } catch (const platform::StatusError&) {
      throw FileNotOpen();
    }
  }

  TextInput file_;
};

}  // namespace veskan
