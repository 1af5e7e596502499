// The program's one writer of text files: the include file, the paged file and each
// extracted component. When a name cannot be used it asks on the console for another one.
// Every line ends with carriage return and line feed.
#pragma once

#include <stdexcept>
#include <string_view>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/text_output.h"
#include "text/line.h"

namespace veskan {

class OutputFile {
 public:
  struct CannotCreateFile : std::runtime_error {
    CannotCreateFile() : std::runtime_error("cannot create file") {}
  };
  struct FileAlreadyOpen : std::runtime_error {
    FileAlreadyOpen() : std::runtime_error("output file already open") {}
  };
  struct FileNotOpen : std::runtime_error {
    FileNotOpen() : std::runtime_error("output file not open") {}
  };
  struct DiskFull : std::runtime_error {
    DiskFull() : std::runtime_error("disk full") {}
  };

  /// Hands its buffered bytes to the system before every use of the console.
  OutputFile(platform::FileSystem& file_system, platform::Console& console);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  /// Creates the file, replacing one of that name. CannotCreateFile when the system refuses;
  /// an unusable name starts the new-name dialogue, whose failures pass unchanged.
  void open(std::string_view name);
  void open(const Line& name) { open(name.view()); }
  /// Refuses name as unusable without trying it: reports it and runs the new-name dialogue.
  void openUnderNewName(std::string_view refused_name);
  /// Closes the file; DiskFull when its last bytes cannot be handed over (closed all the same).
  void close();
  /// Writes the line and a line end; DiskFull when the bytes cannot be handed over.
  void write(const Line& line);
  /// Writes whole lines as a reader's line run holds them, each ended by a line feed or CR
  /// LF, each with a CR LF line end; DiskFull as write.
  void writeLines(std::string_view lines);
  /// Throws RangeError for a string of more than 200 characters, before writing anything.
  void write(std::string_view text) { write(convert(text)); }
  bool isOpen() const { return file_.isOpen(); }

 private:
  /// How many characters an answer in the new-name dialogue may have.
  static constexpr int ANSWER_CAPACITY = 80;

  void flushPending();
  /// Runs work, which writes to the file, turning its failures into FileNotOpen and DiskFull.
  template <typename Work>
  void handOver(Work work);

  platform::Console& console_;
  platform::TextOutput file_;
};

}  // namespace veskan
