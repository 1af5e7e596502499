// A scratch folder with a console whose input and output are files in it, and the file
// modules built on a fresh file system, for tests of the file layer.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "console/console.h"
#include "files/ordered_console.h"
#include "platform/descriptor.h"
#include "platform/file_system.h"
#include "support/temp_folder.h"

namespace veskan {

class FileFixture : public ::testing::Test {
 protected:
  void SetUp() override { setInput(""); }
  void TearDown() override {
    ordered_.reset();
    console_.reset();
  }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  /// Makes a fresh console that reads input and writes to the file "console.out".
  void setInput(const std::string& input) {
    ordered_.reset();
    console_.reset();
    write("console.in", input);
    in_ = platform::Descriptor(::open(path("console.in").c_str(), O_RDONLY));
    out_ = platform::Descriptor(
        ::open(path("console.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    console_ = std::make_unique<Console>(in_.get(), out_.get());
    ordered_ = std::make_unique<OrderedConsole>(*console_);
  }

  /// Everything the console wrote so far.
  std::string consoleOutput() {
    console_->flush();
    return read("console.out");
  }

  Console& console() { return *console_; }
  /// The console as the file modules write to it.
  OrderedConsole& ordered() { return *ordered_; }

  platform::FileSystem file_system_;
  test::TempFolder temp_{"veskan-files"};
  std::filesystem::path folder_ = temp_.path();

 private:
  platform::Descriptor in_;
  platform::Descriptor out_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<OrderedConsole> ordered_;
};

}  // namespace veskan
