// The program's one writer of text files: the include file, the paged file and each
// extracted component. When a name cannot be used it asks on the console for another one.
// Every line ends with carriage return and line feed. Its bytes go through the ordered
// console (files/ordered_console.h), which keeps them in order with the console's text.
#pragma once

#include <stdexcept>
#include <string_view>

#include "files/ordered_console.h"
#include "lines/line_sink.h"
#include "platform/file_system.h"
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
  using DiskFull = OrderedConsole::DiskFull;

  OutputFile(platform::FileSystem& file_system, OrderedConsole& console);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();

  /// Creates the file, replacing one of that name. CannotCreateFile when the system refuses;
  /// an unusable name starts the new-name dialogue, whose failures pass unchanged.
  void open(std::string_view name);
  void open(const Line& name) { open(name.view()); }
  /// As open, but a name that leads out of the working folder, through a symbolic link at
  /// any level too, is unusable (FileSystem::createBeneath): for names a paged file gives.
  /// The answers of the dialogue are created as open creates them.
  void openBeneath(std::string_view name);
  /// Refuses name as unusable without trying it: reports it and runs the new-name dialogue.
  void openUnderNewName(std::string_view refused_name);
  /// Closes the file; DiskFull when its last bytes cannot be handed over (closed all the same).
  void close();
  /// Writes the line and a line end; DiskFull when the bytes cannot be handed over.
  void write(const Line& line);
  /// Where a copy sweep (InputFile::copyLines) writes lines while the file is open; DiskFull
  /// as write.
  lines::LineSink& lineSink() { return console_.fileBytes(); }
  /// Throws RangeError for a string of more than 200 characters, before writing anything.
  void write(std::string_view text) { write(convert(text)); }
  bool isOpen() const { return file_.isOpen(); }
  /// Begins a part of the open file under name: from then on the file's bytes may be held
  /// across console writes (OrderedConsole::startPart).
  void startPart(std::string_view name);
  /// Hands every byte written so far over (OrderedConsole::settle); nothing when not open.
  void settle();

 private:
  /// How many characters an answer in the new-name dialogue may have.
  static constexpr int ANSWER_CAPACITY = 80;

  enum class Where { ANYWHERE, BENEATH };

  /// Lets the platform's failures pass; the public operations translate them.
  void create(std::string_view name, Where where = Where::ANYWHERE);
  void openOrAsk(std::string_view name, Where where);

  platform::FileSystem& file_system_;
  OrderedConsole& console_;
  platform::OpenFile file_;
};

}  // namespace veskan
