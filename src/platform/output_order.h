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
// The console takes part for the whole run; one output file at a time takes part, from its
// creation to its close.
#pragma once

namespace veskan::platform {

class Console;

class OutputOrder {
 public:
  /// The output file's side: hands its buffered bytes to the system, throwing its own
  /// failure when that fails.
  class File {
   public:
    virtual void handOver() = 0;

   protected:
    ~File() = default;
  };

  explicit OutputOrder(Console& console) : console_(console) {}
  OutputOrder(const OutputOrder&) = delete;
  OutputOrder& operator=(const OutputOrder&) = delete;
  OutputOrder(OutputOrder&&) = delete;
  OutputOrder& operator=(OutputOrder&&) = delete;

  /// file, which writes to fd, takes part until leave(). std::logic_error when another
  /// file takes part already.
  void join(File& file, int fd);
  void leave() noexcept { file_ = nullptr; }

  /// Rule 1: called by the console before every write and read.
  void beforeConsoleUse() {
    if (file_ != nullptr) file_->handOver();
  }
  /// Rule 2: called by the output file before it hands bytes to the system.
  void beforeFileHandOver();

 private:
  Console& console_;
  File* file_ = nullptr;
  bool same_file_ = false;
};

}  // namespace veskan::platform
