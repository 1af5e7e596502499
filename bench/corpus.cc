// Writes a deterministic benchmark corpus of realistic text files: mostly lines under 120
// characters, some tabs, a few long lines, line-feed line ends.
//
//   veskan_corpus many FOLDER FILES BYTES   FILES files in ten subfolders, BYTES in all
//   veskan_corpus flat FOLDER FILES BYTES   FILES files in one folder
//   veskan_corpus big  FILE BYTES           one file
//   veskan_corpus oneline FILE BYTES        one file without a line feed
//
// many and flat also write FOLDER.inc (an include file) and FOLDER.list (one name a line).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// A small fixed generator, so the corpus is the same on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

constexpr std::string_view WORDS[] = {
    "the",    "of",     "and",     "to",      "in",      "is",     "that",   "for",
    "it",     "as",     "with",    "was",     "on",      "be",     "by",     "this",
    "value",  "return", "if",      "else",    "while",   "struct", "int",    "const",
    "buffer", "line",   "file",    "page",    "name",    "count",  "error",  "result",
    "system", "record", "process", "through", "between", "under",  "within", "during",
    "=",      "+",      "(x)",     "{",       "}",       ";",      "0x1f",   "42",
};

// Appends one line of text, without its line end.
void appendLine(Random& random, std::string& out) {
  std::size_t target = 8 + random.below(100);
  if (random.below(200) == 0) target = 300 + random.below(900);  // a few long lines
  if (random.below(12) == 0) target = 0;                         // some empty lines
  if (target > 0 && random.below(4) == 0) out += random.below(2) == 0 ? "\t" : "\t\t";
  std::size_t length = 0;
  while (length < target) {
    const std::string_view word = WORDS[random.below(std::size(WORDS))];
    if (length > 0) {
      out += ' ';
      ++length;
    }
    out += word;
    length += word.size();
  }
}

void writeText(const std::filesystem::path& path, Random& random, std::uint64_t bytes,
               bool line_feeds) {
  std::ofstream file(path, std::ios::binary);
  std::string chunk;
  std::uint64_t written = 0;
  while (written < bytes) {
    chunk.clear();
    while (chunk.size() < (1u << 16)) {
      appendLine(random, chunk);
      chunk += line_feeds ? '\n' : ' ';
    }
    const std::uint64_t left = bytes - written;
    if (chunk.size() > left) chunk.resize(left);
    file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    written += chunk.size();
  }
}

int usage() {
  std::fputs("usage: veskan_corpus many|flat FOLDER FILES BYTES | big|oneline FILE BYTES\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string kind = argv[1];
  const std::filesystem::path target = argv[2];
  Random random(0x5eed1234abcdULL);
  if (kind == "big" || kind == "oneline") {
    writeText(target, random, std::strtoull(argv[3], nullptr, 10), kind == "big");
    return 0;
  }
  if ((kind != "many" && kind != "flat") || argc < 5) return usage();
  const auto files = std::strtoull(argv[3], nullptr, 10);
  const auto bytes = std::strtoull(argv[4], nullptr, 10);
  std::filesystem::create_directories(target);
  std::ofstream include(target.string() + ".inc", std::ios::binary);
  std::ofstream list(target.string() + ".list", std::ios::binary);
  include << "-- benchmark corpus " << target.filename().string() << "\n";
  for (std::uint64_t i = 0; i < files; ++i) {
    std::string name = kind == "many" ? "d" + std::to_string(i % 10) + "/" : "";
    name += "file" + std::to_string(i) + ".txt";
    std::filesystem::create_directories((target / name).parent_path());
    // Sizes vary around the mean, from a tenth of it to nearly twice it.
    const std::uint64_t mean = bytes / files;
    const std::uint64_t size = mean / 10 + random.next() % (mean * 18 / 10 + 1);
    writeText(target / name, random, size, true);
    const std::string path = (target.filename() / name).string();
    include << path << "\n";
    list << path << "\n";
  }
  return 0;
}
