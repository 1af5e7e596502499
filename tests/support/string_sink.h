// A string as the sink of the line rules' copy sweeps. Each reserve() gives exactly the room
// asked for, in storage of its own, so that a sanitizer sees a write past it.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include "lines/line_sink.h"

namespace veskan::test {

class StringSink final : public lines::LineSink {
 public:
  char* reserve(std::size_t size) override {
    room_ = std::make_unique<char[]>(size == 0 ? 1 : size);
    room_size_ = size;
    return room_.get();
  }
  void commit(std::size_t size) override {
    if (size > room_size_) throw std::logic_error("commit beyond the room reserved");
    bytes_.append(room_.get(), size);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::unique_ptr<char[]> room_;
  std::size_t room_size_ = 0;
  std::string bytes_;
};

}  // namespace veskan::test
