// The order in which the console's text and the output file's bytes reach the system. Both
// are buffered, so without this object a report printed after a line was written could be
// seen before the line, or a full disk show up long after the line that met it. The rules,
// all of them here:
//  1. Before the console is written to or read from, the output file hands its buffered
//     bytes to the system. A failure there is the output file's own (a full disk), and it
//     is thrown from the console operation that caused the hand-over: it shows at the
//     console position where it would show if every line were handed over at once.
//  2. Before the output file hands bytes to the system, the console hands over its own
//     first when both write to one file (standard output redirected into the very file
//     being written).
//  3. A stretch of work may let the console's text wait instead (Waiting): within it, the
//     console is used without the hand-over of rule 1. This is allowed only when the
//     console's text can wait (a pipe or a file, not a terminal, and not the output file
//     itself) and when a failure found at the next hand-over reaches the same handler as at
//     the skipped one: the caller vouches for that. The stretch's start is marked: how much
//     console text waits then, and how many bytes the file has been given. When a hand-over
//     fails at a byte before the mark, the console text written after the mark is taken
//     back first, so the console stands where rule 1 would have stopped it.
//  4. While a mark stands, the console hands nothing to the system before the output file
//     has handed over its bytes (rule 1 then applies, with rule 3's taking back), since
//     text given to the system cannot be taken back. Any hand-over of every byte given to
//     the file ends the mark, whether it succeeds or fails.
// The console takes part for the whole run; one output file at a time takes part, from its
// creation to its close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace veskan::platform {

class Console;
struct FileIdentity;

class OutputOrder {
 public:
  /// The output file's side.
  class File {
   public:
    /// Hands its buffered bytes to the system, throwing its own failure when that fails.
    virtual void handOver() = 0;
    /// How many bytes the file holds once everything given to it has been handed over.
    virtual std::uint64_t position() const = 0;

   protected:
    ~File() = default;
  };

  explicit OutputOrder(Console& console) : console_(console) {}
  OutputOrder(const OutputOrder&) = delete;
  OutputOrder& operator=(const OutputOrder&) = delete;
  OutputOrder(OutputOrder&&) = delete;
  OutputOrder& operator=(OutputOrder&&) = delete;

  /// file, which writes to the file identity names, takes part until leave().
  /// std::logic_error when another file takes part already.
  void join(File& file, const FileIdentity& identity);
  void leave() noexcept;
  /// True when the file taking part is the console's own output file (rule 2).
  bool fileIsConsole() const { return file_ != nullptr && same_file_; }

  /// Rule 1: called by the console before every write and read.
  void beforeConsoleUse() {
    if (file_ != nullptr && !waiting_) file_->handOver();
  }
  /// Rule 4: called by the console before it hands text to the system.
  void beforeConsoleHandOver() {
    if (file_ != nullptr && mark_) file_->handOver();
  }
  /// Rule 2: called by the output file before it hands bytes to the system.
  void beforeFileHandOver();
  /// Called by the output file when every byte given to it has reached the system.
  void fileHandedOver() noexcept { mark_.reset(); }
  /// Called by the output file when a hand-over failed, with how many bytes the file holds,
  /// before it throws: takes back console text by rule 3.
  void fileFailedAt(std::uint64_t position) noexcept;

  /// A stretch of rule 3, from construction to destruction. Left by an exception, it hands
  /// the file's bytes over at once and keeps a failure of that hand-over to itself, after
  /// taking back console text: the exception under way reaches the same handler, and the
  /// caller vouches that its report is the same.
  class Waiting {
   public:
    explicit Waiting(OutputOrder& order);
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    ~Waiting();

   private:
    OutputOrder& order_;
    bool active_ = false;
    int exceptions_;
  };

 private:
  struct Mark {
    std::size_t console_size;     // console text waiting at the start of the stretch
    std::uint64_t file_position;  // bytes given to the file by then
  };

  Console& console_;
  File* file_ = nullptr;
  bool same_file_ = false;
  bool waiting_ = false;
  std::optional<Mark> mark_;
};

}  // namespace veskan::platform
