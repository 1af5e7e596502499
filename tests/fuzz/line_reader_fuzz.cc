// The line reader on arbitrary bytes: every line fits its capacity and holds no byte that
// the line rules remove, and how the bytes arrive in pieces changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/failure.h"
#include "platform/line_reader.h"

namespace {

using veskan::Line;
using veskan::platform::EndError;
using veskan::platform::LineReader;
using veskan::platform::StringSource;

std::vector<std::string> readAll(std::string_view bytes, std::size_t buffer, std::size_t chunk,
                                 int capacity, bool stop_at_end_of_file) {
  StringSource source(bytes, chunk);
  LineReader reader(buffer);
  reader.start(source);
  std::vector<std::string> lines;
  Line line;
  for (;;) {
    if (stop_at_end_of_file && reader.endOfFile()) break;
    try {
      reader.read(line, capacity);
    } catch (const EndError&) {
      if (stop_at_end_of_file) std::abort();  // endOfFile said a line was left
      break;
    }
    if (line.length > capacity) std::abort();
    for (const char c : line.view()) {
      if (c == '\n' || c == '\r' || c == '\f' || c == '\x1a') std::abort();
    }
    lines.emplace_back(line.view());
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int capacity = 1 + data[0] % veskan::LINE_CAPACITY;
  const std::size_t chunk = 1 + data[1] % 37;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const auto whole = readAll(bytes, 4096, bytes.size() + 1, capacity, true);
  if (readAll(bytes, 7, chunk, capacity, true) != whole) std::abort();
  // Plain reads see the same lines, and at most one empty line more at the end.
  const auto plain = readAll(bytes, 16, chunk, capacity, false);
  if (plain.size() < whole.size() || plain.size() > whole.size() + 1) std::abort();
  if (!std::equal(whole.begin(), whole.end(), plain.begin())) std::abort();
  if (plain.size() > whole.size() && !plain.back().empty()) std::abort();
  return 0;
}
