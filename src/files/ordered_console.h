// The console as the file commands write to it: its text and the output file's bytes in
// one order, so that a report printed after a line was written is never seen before the
// line, and a full disk shows at the console where it struck.
//
// The output file's bytes are buffered here and handed to the system when a buffer is
// full, before the console's text that follows them, and at detach(). Console text written
// while no file is attached goes straight to the console.
//
// A file written in parts (page's components) holds its bytes, and the console text written
// meanwhile, across console writes: each console write after new bytes is noted, with where
// both stood and which part was at hand. Both are handed over together (settle()): at a
// terminal's line end, before a read that would wait, at detach(), and when many parts,
// noted writes or text are held. A failed hand-over at byte P is met where a writer handing
// over at every console write would have met it, at the first noted write after P: the text
// held since that write is dropped, and the failure names that write's part. When the console
// writes to the very file being written, nothing is held and the console's text goes first.
//
// A large regular file may have its buffers written by a worker beside the work
// (files/buffer_writer.h); a failed write then shows at a later buffer or at settle(), and
// is met by the byte where it stopped, as above.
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
#include "files/buffer_writer.h"
#include "lines/line_sink.h"
#include "platform/file_system.h"

namespace veskan {

class OrderedConsole final : private lines::LineSink {
 public:
  /// The output file's bytes could not be handed to the system.
  struct DiskFull : std::runtime_error {
    DiskFull() : std::runtime_error("disk full") {}
    explicit DiskFull(std::string failed_part)
        : std::runtime_error("disk full"), part(std::move(failed_part)) {}
    /// The part that the failure struck (see startPart); empty when none was started.
    std::string part;
  };

  /// PLAIN writes every buffer on the calling thread; BESIDE lets a worker write the
  /// buffers of a large regular file while more than one processor is usable.
  enum class Writing { PLAIN, BESIDE };

  explicit OrderedConsole(Console& console, Writing writing = Writing::BESIDE);
  OrderedConsole(const OrderedConsole&) = delete;
  OrderedConsole& operator=(const OrderedConsole&) = delete;
  OrderedConsole(OrderedConsole&&) = delete;
  OrderedConsole& operator=(OrderedConsole&&) = delete;
  ~OrderedConsole() { release(); }

  // The console's side. DiskFull when the file's bytes before the text cannot be handed
  // over; the console's own failures pass unchanged.

  /// Writes text with no line end.
  void write(std::string_view text);
  /// Writes text and a line end.
  void writeLine(std::string_view text);
  /// At a terminal, shows the unfinished line now, before a long task.
  void showUnfinishedLine();
  /// Before a read of another file that would wait (a pipe, a terminal, a device): shows
  /// everything written so far. A failure of the console itself is dropped, since the read
  /// goes on.
  void showBeforeWait();
  /// The console itself, for reading.
  Console& console() { return console_; }

  // The output file's side.

  /// From now on the bytes given to fileBytes() are written to file, opened by file_system;
  /// both must stay until detach() or release().
  void attach(platform::FileSystem& file_system, const platform::OpenFile& file);
  /// Hands everything over and ends the attachment; DiskFull when the last bytes fail
  /// (detached all the same).
  void detach();
  /// Ends the attachment at once: bytes not yet handed over are dropped, the console's
  /// text is kept.
  void release() noexcept;
  /// Where the attached file's bytes are written; its failures are DiskFull.
  lines::LineSink& fileBytes() { return *this; }
  /// Writes bytes to the attached file after those given so far, as fileBytes() would, but
  /// hands them to the system at once instead of copying them: for bytes made elsewhere in
  /// large blocks. DiskFull as above.
  void writeFileBytes(std::string_view bytes);
  /// About size more bytes are to be written to the attached file: where it is a regular
  /// file, room for them is set aside now, without changing the file's size, so that their
  /// writes find it ready. The room not used is given back at detach() or release(). Where
  /// the file system refuses, nothing changes.
  void expectFileBytes(std::uint64_t size);
  /// Begins a part under name: from then on the file's bytes are held across console
  /// writes. DiskFull when held bytes had to be handed over and failed.
  void startPart(std::string_view name);
  /// Hands every byte and all text held so far over; DiskFull, met as above, when that
  /// fails. Called where a failure would end something else than the part at hand would
  /// end (a group of parts).
  void settle();

 private:
  /// How many parts, and noted writes, may be held before everything is handed over.
  static constexpr std::size_t MAX_PARTS = 128;
  static constexpr std::size_t MAX_WRITES = 4 * MAX_PARTS;

  /// A console write after new bytes were held: the file's bytes written before it, the
  /// held text before it and the part at hand.
  struct HeldWrite {
    std::uint64_t end;
    std::size_t text;
    std::size_t part;
  };

  char* reserve(std::size_t size) override;
  void commit(std::size_t size) override { used_ += size; }
  /// Notes this console write when bytes were written since the last one noted.
  void noteWrite();
  /// Runs work, which hands file bytes over, turning the platform's failures into DiskFull
  /// met at their noted write.
  template <typename Work>
  void handingOver(Work work);
  /// Meets the failure at failed_at_ at its noted write: drops the text held since that write
  /// and the bytes held, gives the text before it to the console, and gives the write's part.
  std::string meetFailure();
  /// Gives the held text to the console.
  void releaseText();

  // These let the platform's failures pass; the operations above translate them.
  /// Passes the full buffer on: to the buffer writer, or to the system.
  void passBufferOn();
  /// Starts the buffer writer, or leaves this file to be written as PLAIN.
  void startWriter();
  /// Hands every byte given so far to the system; the buffered ones are dropped even when
  /// that fails.
  void flush();
  /// Hands bytes to the system on this thread, after the console's text when the console
  /// writes to this very file.
  void handToSystem(std::string_view bytes);
  /// Gives back the room set aside beyond the attached file's end.
  void giveBackRoom() noexcept;

  Console& console_;
  Writing writing_;
  platform::FileSystem* file_system_ = nullptr;
  const platform::OpenFile* file_ = nullptr;
  bool console_writes_here_ = false;  // standard output is this very file
  bool beside_ = false;               // this file's buffers may be written by a worker
  bool room_set_aside_ = false;       // expectFileBytes set room aside beyond the file's end
  std::unique_ptr<char[]> buffer_;    // allocated when first needed, kept for every file
  std::size_t used_ = 0;
  std::uint64_t handed_ = 0;         // bytes handed to the buffer writer or the system
  std::uint64_t failed_at_ = 0;      // where the last failed hand-over stopped
  std::uint64_t part_begun_at_ = 0;  // the file's bytes before the part at hand
  bool holding_ = false;             // bytes and text are held across console writes
  std::uint64_t noted_ = 0;  // the file's bytes up to the last noted write, or all handed over
  std::vector<HeldWrite> writes_;
  std::vector<std::string> parts_;  // the parts that noted writes name, the one at hand last
  std::string held_text_;           // the console's text since the first noted write
  std::unique_ptr<BufferWriter> writer_;
};

}  // namespace veskan
