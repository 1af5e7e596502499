#include "files/output_file.h"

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
  try {
    file_.close();
  } catch (const platform::StatusError&) {
    throw FileNotOpen();
  } catch (const platform::Failure&) {
    throw DiskFull();
  }
}

void OutputFile::write(const Line& line) {
  try {
    file_.write(line.view());
    file_.write("\r\n");
  } catch (const platform::StatusError&) {
    throw FileNotOpen();
  } catch (const platform::Failure&) {
    throw DiskFull();
  }
}

void OutputFile::flushPending() {
  try {
    file_.flush();
  } catch (const platform::Failure&) {
    throw DiskFull();
  }
}

}  // namespace veskan
