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

// The endOfFile loop again, taking runs of lines wherever the reader offers them.
std::vector<std::string> readWithRuns(std::string_view bytes, std::size_t buffer, std::size_t chunk,
                                      std::string_view stop_first) {
  StringSource source(bytes, chunk);
  LineReader reader(buffer);
  reader.start(source);
  std::vector<std::string> lines;
  Line line;
  while (!reader.endOfFile()) {
    const auto run = reader.readLineRun(stop_first);
    if (run.count == 0) {
      reader.read(line);
      lines.emplace_back(line.view());
      continue;
    }
    std::string_view rest = run.bytes;
    for (int i = 0; i < run.count; ++i) {
      const std::size_t line_feed = rest.find('\n');
      if (line_feed == std::string_view::npos) std::abort();
      std::string_view chars = rest.substr(0, line_feed);
      if (!chars.empty() && chars.back() == '\r') chars.remove_suffix(1);
      if (!chars.empty() && stop_first.find(chars.front()) != std::string_view::npos) std::abort();
      lines.emplace_back(chars);
      rest.remove_prefix(line_feed + 1);
    }
    if (!rest.empty()) std::abort();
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
  // Runs of lines deliver the same lines as reads, at the full capacity that they serve.
  const auto lines = readAll(bytes, 4096, chunk, veskan::LINE_CAPACITY, true);
  const std::string_view stops = data[1] % 2 == 0 ? ":-" : "";
  if (readWithRuns(bytes, 4096, chunk, stops) != lines) std::abort();
  if (readWithRuns(bytes, 200, bytes.size() + 1, stops) != lines) std::abort();
  return 0;
}
