// The line reader on arbitrary bytes: every line fits its capacity and holds no byte that
// the line rules remove, how the bytes arrive in chunks changes nothing, and the fast form
// of every operation, in every kernel set that runs here, gives what the plain form gives.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "general/failures.h"
#include "lines/control_bytes.h"
#include "lines/line_reader.h"
#include "support/string_sink.h"
#include "support/string_source.h"

namespace {

using veskan::Line;
using veskan::lines::Forms;
using veskan::lines::LineReader;
using veskan::lines::NoLineLeft;
using veskan::lines::Stop;
using veskan::lines::SweepEnd;
using veskan::test::StringSink;
using veskan::test::StringSource;

std::vector<std::string> readAll(std::string_view bytes, std::size_t buffer, std::size_t chunk,
                                 int capacity, bool stop_at_end_of_file, Forms forms) {
  StringSource source(bytes, chunk);
  LineReader reader(buffer, forms);
  reader.start(source);
  std::vector<std::string> lines;
  Line line;
  for (;;) {
    if (stop_at_end_of_file && reader.endOfFile()) break;
    try {
      reader.read(line, capacity);
    } catch (const NoLineLeft&) {
      if (stop_at_end_of_file) std::abort();  // endOfFile said a line was left
      break;
    }
    if (line.length > capacity) std::abort();
    for (const char c : line.view()) {
      if (veskan::lines::isSpecialByte(c)) std::abort();
    }
    lines.emplace_back(line.view());
  }
  return lines;
}

bool stopsHere(const Line& line) {
  return line.view().starts_with(':') || line.view().starts_with("--");
}

// Lines read one at a time alternating with sweeps up to a stop line, written out.
std::string sweeps(std::string_view bytes, std::size_t buffer, std::size_t chunk, bool copy,
                   Forms forms) {
  StringSource source(bytes, chunk);
  LineReader reader(buffer, forms);
  reader.start(source);
  StringSink sink;
  const Stop stop{":-", &stopsHere};
  std::string seen;
  Line line;
  while (!reader.endOfFile()) {
    reader.read(line);
    seen.append(line.view()).append("|");
    const SweepEnd end = copy ? reader.copyLines(stop, line, sink) : reader.countLines(stop, line);
    seen += std::to_string(end.lines);
    if (!end.stopped) break;
    seen.append(line.view()).append("|");
  }
  return seen + "|" + sink.bytes();
}

std::string sum(std::string_view bytes, std::size_t chunk, Forms forms) {
  StringSource source(bytes, chunk);
  LineReader reader(64, forms);
  reader.start(source);
  Line line;
  try {
    return std::to_string(reader.sumCharacters(line));
  } catch (const veskan::ArithmeticOverflow&) {
    return "overflow";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int capacity = 1 + data[0] % veskan::LINE_CAPACITY;
  const std::size_t chunk = 1 + data[1] % 37;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  // PLAIN and every kernel set that runs here.
  std::vector<Forms> every_form{Forms::PLAIN};
  for (const Forms set : veskan::lines::KERNEL_SETS) {
    if (veskan::lines::runsHere(set)) every_form.push_back(set);
  }
  for (const Forms forms : every_form) {
    const auto whole = readAll(bytes, 4096, bytes.size() + 1, capacity, true, forms);
    if (readAll(bytes, 7, chunk, capacity, true, forms) != whole) std::abort();
    // Plain reads see the same lines, and at most one empty line more at the end.
    const auto reads = readAll(bytes, 16, chunk, capacity, false, forms);
    if (reads.size() < whole.size() || reads.size() > whole.size() + 1) std::abort();
    if (!std::equal(whole.begin(), whole.end(), reads.begin())) std::abort();
    if (reads.size() > whole.size() && !reads.back().empty()) std::abort();
  }
  // The fast forms of every operation, each kernel set's, against the plain one.
  const std::size_t buffer = data[0] % 2 == 0 ? 4096 : 1 + data[0] % 97;
  for (const Forms fast : every_form) {
    if (fast == Forms::PLAIN) continue;
    if (readAll(bytes, buffer, chunk, capacity, true, fast) !=
        readAll(bytes, buffer, chunk, capacity, true, Forms::PLAIN)) {
      std::abort();
    }
    for (const bool copy : {false, true}) {
      if (sweeps(bytes, buffer, chunk, copy, fast) !=
          sweeps(bytes, buffer, chunk, copy, Forms::PLAIN)) {
        std::abort();
      }
    }
    if (sum(bytes, chunk, fast) != sum(bytes, chunk, Forms::PLAIN)) std::abort();
  }
  return 0;
}
