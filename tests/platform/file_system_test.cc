// Creating beneath the working folder, by the kernel's own check and by the walk that
// stands in where the kernel or a filter of system calls refuses it: both give the same.
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/temp_folder.h"

namespace veskan {
namespace {

namespace fs = std::filesystem;

enum class Form { KERNEL, NO_SUCH_CALL, FILTERED };

// A file system whose kernel check of names beneath a folder fails as a kernel without
// openat2 (ENOSYS) or a filter that refuses the call (EPERM) makes it fail.
class WithoutKernelCheck : public platform::FileSystem {
 public:
  explicit WithoutKernelCheck(int error_number) : error_number_(error_number) {}

 protected:
  int openBeneathSystem(int, const std::string&, int) override {
    errno = error_number_;
    return -1;
  }

 private:
  int error_number_;
};

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The working folder is in/ of a scratch folder that holds the files a link may lead to
// beside it; the test runs in in/ and goes back where it was.
class CreateBeneathTest : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    fs::create_directories(top() / "outside_dir");
    std::ofstream(top() / "outside.txt") << "precious\n";
    fs::create_directories(in() / "sub");
    std::ofstream(in() / "plain.txt") << "plain\n";
    const std::vector<std::pair<std::string, std::string>> links = {
        {"f.txt", "../outside.txt"},
        {"link", "../outside_dir"},
        {"sub/deeper", "../../outside_dir"},
        {"abs.txt", (top() / "outside.txt").string()},
        {"round", "../in"},
        {"sub/upup", "../.."},
        {"sub/back.txt", "../inside.txt"},
        {"sub/up", ".."},
        {"dangling.txt", "sub/made.txt"},
        {"toplain", "plain.txt"},
        {"tofolder", "sub"},
        {"toslash", "missing/"},
        {"loop1", "loop2"},
        {"loop2", "loop1"},
        {"long", std::string(300, 'n')},
    };
    for (const auto& [name, target] : links) fs::create_symlink(target, in() / name);
    ASSERT_EQ(::chdir(in().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(::chdir(started_in_.c_str()), 0); }

  fs::path top() const { return temp_.path(); }
  fs::path in() const { return temp_.path() / "in"; }

  // What the create gives: the file it wrote, found among the names that might be it, or
  // the failure.
  std::string outcomeOf(platform::FileSystem& file_system, const std::string& name,
                        const std::string& written) {
    try {
      const platform::OpenFile file = file_system.createBeneath(name);
      struct stat info {};
      if (!written.empty() && ::stat(written.c_str(), &info) == 0 &&
          info.st_dev == file.identity().device && info.st_ino == file.identity().inode) {
        return "writes " + written;
      }
      return "writes elsewhere";
    } catch (const platform::NameError&) {
      return "NameError";
    } catch (const platform::UseError&) {
      return "UseError";
    } catch (const platform::DeviceError& error) {
      return std::string("DeviceError ") + std::strerror(error.error_number);
    }
  }

  platform::FileSystem& fileSystem() {
    switch (GetParam()) {
      case Form::KERNEL:
        return kernel_;
      case Form::NO_SUCH_CALL:
        return no_such_call_;
      case Form::FILTERED:
        break;
    }
    return filtered_;
  }

 private:
  test::TempFolder temp_{"veskan-beneath"};
  fs::path started_in_ = fs::current_path();
  platform::FileSystem kernel_;
  WithoutKernelCheck no_such_call_{ENOSYS};
  WithoutKernelCheck filtered_{EPERM};
};

TEST_P(CreateBeneathTest, NamesThatLeadOutAreRefusedAndTheRestAreCreatedAsBefore) {
  const struct {
    std::string name;
    std::string outcome;  // "writes NAME": the file created, NAME from the working folder
  } cases[] = {
      {"new.txt", "writes new.txt"},
      {"./dot.txt", "writes dot.txt"},
      {"sub//x.txt", "writes sub/x.txt"},
      {"sub/back.txt", "writes inside.txt"},
      {"sub/up/y.txt", "writes y.txt"},
      {"sub/up/sub/up/z.txt", "writes z.txt"},
      {"dangling.txt", "writes sub/made.txt"},
      // Out through a link at each level, by an absolute link, and out and back in.
      {"f.txt", "NameError"},
      {"link/x.txt", "NameError"},
      {"sub/deeper/x.txt", "NameError"},
      {"abs.txt", "NameError"},
      {"round/x.txt", "NameError"},
      {"sub/upup/in/x.txt", "NameError"},
      {"../in/x.txt", "NameError"},
      {(in() / "x.txt").string(), "NameError"},
      // Names no file can be created under, as for create.
      {"", "NameError"},
      {"missing/x.txt", "NameError"},
      {"plain.txt/x.txt", "NameError"},
      {"long", "NameError"},
      {"sub", "UseError"},
      {"sub/", "UseError"},
      {"sub/.", "UseError"},
      {"sub/..", "UseError"},
      {"tofolder", "UseError"},
      // A slash at the end: no file is created, and the last name is not looked up.
      {"missing/", "UseError"},
      {"plain.txt/", "UseError"},
      {"link/", "UseError"},
      {"toslash", "UseError"},
      {"loop1", std::string("DeviceError ") + std::strerror(ELOOP)},
      // Open for reading in this run, by its name and through a link.
      {"plain.txt", "UseError"},
      {"toplain", "UseError"},
  };
  platform::FileSystem& file_system = fileSystem();
  const platform::OpenFile reading = file_system.openForReading("plain.txt");
  for (const auto& c : cases) {
    const std::string written = c.outcome.starts_with("writes ") ? c.outcome.substr(7) : "";
    EXPECT_EQ(outcomeOf(file_system, c.name, written), c.outcome) << c.name;
  }
  EXPECT_EQ(bytesOf(top() / "outside.txt"), "precious\n");
  EXPECT_TRUE(fs::is_empty(top() / "outside_dir"));
  EXPECT_EQ(bytesOf(in() / "plain.txt"), "plain\n");
}

TEST_P(CreateBeneathTest, AnExistingFileIsEmptiedAsCreateEmptiesIt) {
  std::ofstream(in() / "sub" / "old.txt") << "old bytes\n";
  platform::OpenFile file = fileSystem().createBeneath("sub/up/sub/old.txt");
  EXPECT_EQ(bytesOf(in() / "sub" / "old.txt"), "");
  EXPECT_EQ(::fcntl(file.fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(::fcntl(file.fd(), F_GETFL) & O_ACCMODE, O_WRONLY);
  EXPECT_EQ(file.close(), 0);
}

std::string formName(const ::testing::TestParamInfo<Form>& form) {
  switch (form.param) {
    case Form::KERNEL:
      return "Kernel";
    case Form::NO_SUCH_CALL:
      return "WalkWithoutTheCall";
    case Form::FILTERED:
      break;
  }
  return "WalkWhenTheCallIsFiltered";
}

INSTANTIATE_TEST_SUITE_P(Forms, CreateBeneathTest,
                         ::testing::Values(Form::KERNEL, Form::NO_SUCH_CALL, Form::FILTERED),
                         formName);

}  // namespace
}  // namespace veskan
