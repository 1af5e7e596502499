// The program's one writer of text files: the include file, the paged file and each
// extracted component. When a name cannot be used it asks on the console for another one.
// Every line ends with carriage return and line feed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "lines/line_sink.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/output_order.h"
#include "platform/text_output.h"
#include "text/line.h"

namespace veskan {

class OutputFile : private lines::LineSink, private platform::OutputOrder::File {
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

  /// While a file is open, it takes part in the console's output order: its buffered bytes
  /// are handed to the system before every use of the console. writing chooses whether a
  /// large regular file is written by a thread beside the work (platform/text_output.h).
  OutputFile(platform::FileSystem& file_system, platform::Console& console,
             platform::TextOutput::Writing writing = platform::TextOutput::Writing::BESIDE);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;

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
  /// Where a copy job (InputFile::copyLines) writes lines; DiskFull as write.
  lines::LineSink& lineSink() { return *this; }
  /// Throws RangeError for a string of more than 200 characters, before writing anything.
  void write(std::string_view text) { write(convert(text)); }
  bool isOpen() const { return file_.isOpen(); }

 private:
  /// How many characters an answer in the new-name dialogue may have.
  static constexpr int ANSWER_CAPACITY = 80;

  char* reserve(std::size_t size) override;
  void commit(std::size_t size) override { file_.commit(size); }
  /// The output order's hand-over, before the console is used.
  void handOver() override;
  std::uint64_t position() const override { return file_.position(); }
  /// Runs work, which writes to the file, turning its failures into FileNotOpen and DiskFull.
  template <typename Work>
  void mapFailures(Work work);

  platform::Console& console_;
  platform::TextOutput file_;
};

}  // namespace veskan
