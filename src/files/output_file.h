// The program's one writer of text files: the include file, the paged file and each
// extracted component. When a name cannot be used it asks on the console for another one.
// Every line ends with carriage return and line feed.
//
// Bytes are buffered and handed to the system when a piece is full, at close, and before
// every use of the console, so that a report printed after a line was written is never
// seen before the line, and a full disk shows at the console where it struck. When the
// console writes to the very file being written, its own text is handed over first.
//
// A file written in parts (page's components) holds its bytes across console uses instead:
// it notes at each use where its bytes and the console's text stood, and hands its bytes
// over before the console hands over its own, before a read that would wait, at close, and
// when many parts or uses are held. A failed hand-over at byte P is charged to the first
// console use after P was written: the console's text since then is taken back, and the
// failure names that use's part. So the console, the file and the report are those of a
// file handed over at every use, with far fewer writes.
//
// A large regular file may have its pieces written by a worker beside the work
// (files/piece_writer.h). A failed write then shows at the next piece or hand-over, and is
// charged by the byte where it stopped, as above, so it shows where a plain writer's would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "files/piece_writer.h"
#include "lines/line_sink.h"
#include "platform/file_system.h"
#include "text/line.h"

namespace veskan {

class OutputFile : private lines::LineSink, private Console::Watcher {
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
    explicit DiskFull(std::string failed_part)
        : std::runtime_error("disk full"), part(std::move(failed_part)) {}
    /// The part that the failure struck (see startPart); empty when none was started.
    std::string part;
  };

  /// PLAIN writes every piece on the calling thread; BESIDE lets a worker write the pieces
  /// of a large regular file while more than one processor is usable.
  enum class Writing { PLAIN, BESIDE };

  OutputFile(platform::FileSystem& file_system, Console& console,
             Writing writing = Writing::BESIDE);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;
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
  /// Where a copy job (InputFile::copyLines) writes lines; DiskFull as write.
  lines::LineSink& lineSink() { return *this; }
  /// Throws RangeError for a string of more than 200 characters, before writing anything.
  void write(std::string_view text) { write(convert(text)); }
  bool isOpen() const { return file_.isOpen(); }
  /// Begins a part of the open file under name: from then on the file's bytes may be held
  /// across console uses. DiskFull when held bytes had to be handed over and failed.
  void startPart(std::string_view name);
  /// Hands every byte written so far to the system; DiskFull, charged as above, when that
  /// fails. A caller calls it where a failure would end something else than the part at
  /// hand would end (a group of parts).
  void settle();

 private:
  /// How many characters an answer in the new-name dialogue may have.
  static constexpr int ANSWER_CAPACITY = 80;

  /// How many parts, and console uses, may be held before the bytes are handed over.
  static constexpr std::size_t MAX_PARTS = 128;
  static constexpr std::size_t MAX_MARKS = 4 * MAX_PARTS;

  /// A console use while bytes were held: the file's bytes written before it, the console's
  /// place and the part at hand.
  struct Mark {
    std::uint64_t end;
    std::uint64_t console;
    std::size_t part;
  };

  char* reserve(std::size_t size) override;
  void commit(std::size_t size) override { used_ += size; }
  void beforeConsoleUse() override;
  void beforeHandOver() override;
  /// Runs work, which hands bytes over, turning the platform's failures into the module's;
  /// a failed hand-over is charged.
  template <typename Work>
  void handingOver(Work work);
  /// Charges the failure at failed_at_ to its console use: takes back the console's text
  /// since that use, drops the held bytes, and gives the part's name.
  std::string charge();

  // These three let the platform's failures pass; the public operations translate them.
  void create(std::string_view name);
  /// Hands the full buffer on: to the piece writer, or to the system.
  void handOnPiece();
  /// Starts the piece writer, or leaves this file to be written as PLAIN.
  void startWriter();
  /// Hands every byte given so far to the system; the buffered ones are dropped even when
  /// that fails.
  void flush();

  platform::FileSystem& file_system_;
  Console& console_;
  Writing writing_;
  platform::OpenFile file_;
  bool console_writes_here_ = false;  // standard output is this very file
  bool beside_ = false;               // this file's pieces may be written by a worker
  std::unique_ptr<char[]> buffer_;    // allocated when first needed, kept for every file
  std::size_t used_ = 0;
  std::uint64_t handed_ = 0;     // bytes handed to the piece writer or the system
  std::uint64_t failed_at_ = 0;  // where the last failed hand-over stopped
  bool holding_ = false;         // bytes are held across console uses
  std::uint64_t marked_ = 0;     // the file's bytes up to the last mark, or all confirmed
  std::vector<Mark> marks_;
  std::vector<std::string> parts_;       // the parts that marks name, the one at hand last
  std::unique_ptr<PieceWriter> writer_;  // after file_: joined before the file closes
};

}  // namespace veskan
