/*
 * Buffers a created file's bytes and passes them on in pieces, by a write in the calling thread or
 * through a WriterThread. handed_on_ counts the bytes passed on and used_ those still buffered, so
 * their sum is the position either way. Callers run create, then reserve and commit in pairs, then
 * close. flush waits for the writer if there is one, writes the rest itself and then tells the
 * OutputOrder that every byte has arrived.
 */
#include "platform/text_output.h"

#include "platform/console.h"
#include "platform/failure.h"
#include "platform/workers.h"

namespace veskan::platform {

TextOutput::TextOutput(FileSystem& file_system, OutputOrder& order, OutputOrder::File& party,
                       std::size_t buffer_size, std::size_t piece_size, Writing writing)
    : file_system_(file_system),
      order_(order),
      party_(party),
      buffer_size_(buffer_size),
      piece_size_(piece_size),
      writing_(writing) {}

TextOutput::~TextOutput() {
  if (isOpen()) {
    order_.leave();
    file_system_.writesOver(nullptr);
  }
}

void TextOutput::create(std::string_view name) {
  if (isOpen()) throw StatusError();
  file_ = file_system_.create(name);
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size_);
  used_ = 0;
  handed_on_ = 0;
  order_.join(party_, file_.identity());
  if (file_.holdsLeftover()) {
    if (order_.fileIsConsole()) {
      cutLeftover();
    } else {
      file_system_.writesOver(this);
    }
  }
}

void TextOutput::close() {
  if (!isOpen()) throw StatusError();
  // The guard leaves the order even when flush throws, and drops the writer before closing the
  // descriptor it writes to.
  struct CloseOnExit {
    TextOutput& output;
    ~CloseOnExit() {
      output.order_.leave();
      output.file_system_.writesOver(nullptr);
      output.writer_.reset();
      output.file_.close();
    }
  } close_on_exit{*this};
  flush();
  writer_.reset();
  const int error = file_.close();
  if (error != 0) throw DeviceError(error);
}

char* TextOutput::reserve(std::size_t size) {
  if (!isOpen()) throw StatusError();
  // With a buffer of 100 and pieces of 64, used_ at 60 still takes 40 bytes, while 41 hand the
  // piece on first.
  if (used_ >= piece_size_ || size > buffer_size_ - used_) handOnPiece();
  return buffer_.get() + used_;
}

void TextOutput::handOnPiece() {
  // Only a regular file: a write to anything else may wait without end (a pipe without a
  // reader), and only the main thread can stop that wait.
  if (!writer_ && writing_ == Writing::BESIDE && file_.identity().regular &&
      !order_.fileIsConsole() && usableProcessors() > 1) {
    writer_ = std::make_unique<WriterThread>(file_.fd(), handed_on_, buffer_size_);
  }
  if (!writer_) {
    flush();
    return;
  }
  writer_->handOver(buffer_, used_);
  handed_on_ += used_;
  used_ = 0;
  if (writer_->failed()) failedAt(writer_->wait());
}

void TextOutput::flush() {
  if (!isOpen()) return;
  if (writer_) {
    const WriterThread::End end = writer_->wait();
    if (end.error != 0) failedAt(end);
  }
  if (used_ != 0) {
    // Cleared before the write, so that after a failure a later flush does not write these bytes
    // again.
    const std::size_t used = used_;
    used_ = 0;
    order_.beforeFileHandOver();
    const WriteEnd end = writeFrom(file_.fd(), {buffer_.get(), used}, /*interruptible=*/true);
    handed_on_ += end.written;
    if (end.error != 0) {
      order_.fileFailedAt(handed_on_);
      throwIfFailed(end);
    }
  }
  order_.fileHandedOver();
}

void TextOutput::cutLeftover() noexcept {
  if (writer_) writer_->drain();
  // A failed cut leaves the leftover for the close, which reports it.
  (void)file_.cutLeftover();
}

void TextOutput::failedAt(const WriterThread::End& end) {
  // Sets the count back from the bytes queued to those the file holds; the buffered bytes are
  // dropped, since they belong after the lost ones.
  handed_on_ = end.position;
  used_ = 0;
  order_.fileFailedAt(end.position);
  throw DeviceError(end.error);
}

}  // namespace veskan::platform
