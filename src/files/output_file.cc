#include "files/output_file.h"

#include <cstring>
#include <string>

#include "platform/failure.h"

namespace veskan {
namespace {

constexpr std::size_t WRITE_BUFFER_SIZE = std::size_t{128} * 1024;

}  // namespace

OutputFile::OutputFile(platform::FileSystem& file_system, platform::Console& console)
    : console_(console), file_(file_system, console, WRITE_BUFFER_SIZE) {
  console_.setBeforeUse([this] { flushPending(); });
}

OutputFile::~OutputFile() {
  console_.setBeforeUse(nullptr);
}

template <typename Work>
void OutputFile::handOver(Work work) {
  try {
    work();
  } catch (const platform::StatusError&) {
    throw FileNotOpen();
  } catch (const platform::Failure&) {
    throw DiskFull();
  }
}

void OutputFile::open(std::string_view name) {
  try {
    file_.create(name);
  } catch (const platform::StatusError&) {
    throw FileAlreadyOpen();
  } catch (const platform::UseError&) {
    throw CannotCreateFile();
  } catch (const platform::NameError&) {
    openUnderNewName(name);
  }
}

void OutputFile::openUnderNewName(std::string_view refused_name) {
  if (isOpen()) throw FileAlreadyOpen();
  console_.writeLine(std::string(" Cannot create ").append(refused_name));
  Line answer;
  for (;;) {
    console_.write(" Enter New File Name: ");
    console_.readLine(answer, ANSWER_CAPACITY);
    try {
      file_.create(answer.view());
      return;
    } catch (const platform::NameError&) {
      console_.writeLine(std::string(" Cannot create ").append(answer.view()));
    }
  }
}

void OutputFile::close() {
  handOver([&] { file_.close(); });
}

void OutputFile::write(const Line& line) {
  handOver([&] {
    file_.write(line.view());
    file_.write("\r\n");
  });
}

void OutputFile::writeLines(std::string_view lines) {
  handOver([&] {
    // Lines that end with CR LF already go over together; a line feed alone gets its CR.
    std::size_t from = 0;  // the first byte not yet written
    for (std::size_t at = 0; at < lines.size();) {
      const void* found = std::memchr(lines.data() + at, '\n', lines.size() - at);
      if (found == nullptr) break;
      const auto line_feed = static_cast<std::size_t>(static_cast<const char*>(found) - lines.data());
      if (line_feed == 0 || lines[line_feed - 1] != '\r') {
        file_.write(lines.substr(from, line_feed - from));
        file_.write("\r\n");
        from = line_feed + 1;
      }
      at = line_feed + 1;
    }
    file_.write(lines.substr(from));
  });
}

void OutputFile::flushPending() {
  try {
    file_.flush();
  } catch (const platform::Failure&) {
    throw DiskFull();
  }
}

}  // namespace veskan
