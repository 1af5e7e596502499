#include "files/buffer_writer.h"

#include <string_view>

#include "platform/failure.h"

namespace veskan {

BufferWriter::BufferWriter(platform::FileSystem& file_system, const platform::OpenFile& file,
                           std::size_t buffer_size)
    : file_system_(file_system),
      file_(file),
      held_{{std::make_unique_for_overwrite<char[]>(buffer_size)},
            {std::make_unique_for_overwrite<char[]>(buffer_size)}} {}

void BufferWriter::write(std::unique_ptr<char[]>& buffer, std::size_t size, std::uint64_t at) {
  if (jobs_.pending() == IN_FLIGHT) jobs_.take();
  const std::uint64_t number = jobs_.taken() + jobs_.pending();
  // The buffer that held this slot before has been taken: its buffer is free, and serves
  // the caller next.
  Handed& held = held_[number % IN_FLIGHT];
  std::swap(held.buffer, buffer);
  held.size = size;
  held.at = at;
  // Two words, which std::function holds without allocating: the worker never touches the
  // heap.
  jobs_.submit([this, &held] { writeOut(held); });
}

void BufferWriter::writeOut(const Handed& handed) {
  const platform::WriteEnd end =
      file_system_.write(file_, {handed.buffer.get(), handed.size}, false);
  if (end.error != 0) {
    // Only the first failure runs: the jobs after it are dropped.
    failed_at_ = handed.at + end.written;
    throw platform::DeviceError(end.error);
  }
}

}  // namespace veskan
