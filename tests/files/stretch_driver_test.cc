// The stretch driver: every stretch's job runs on a worker with a slot that no other job uses
// meanwhile, within the bound, and the results are taken on the main thread in file order;
// without a worker or the memory for the slots nothing is run and the caller is told.
#include "files/stretch_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/descriptor.h"
#include "support/temp_folder.h"

namespace veskan {
namespace {

// A file of size bytes, each byte telling its offset apart from its neighbours'.
class StretchFile {
 public:
  explicit StretchFile(std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) bytes_ += static_cast<char>('a' + i % 23);
    const std::string name = (folder_.path() / "f").string();
    std::ofstream(name, std::ios::binary) << bytes_;
    fd_ = platform::Descriptor(::open(name.c_str(), O_RDONLY));
  }
  platform::RegularFile file() const { return {fd_.get(), bytes_.size()}; }
  const std::string& bytes() const { return bytes_; }

 private:
  test::TempFolder folder_{"veskan-driver"};
  std::string bytes_;
  platform::Descriptor fd_;
};

// Each stretch's bytes, read by its job, and everything the jobs and the takes saw.
class Copying {
 public:
  struct Slot {
    std::thread::id made_on = std::this_thread::get_id();
    std::thread::id ran_on;
    std::atomic<int> users{0};
    bool shared = false;  // another job used it at the same time
    bool beyond_bound = false;
    FileStretch stretch;
    std::string bytes;
  };

  // Takes takes_wanted stretches at most; the job of stretch failing throws.
  Copying(const platform::RegularFile& file, const Stretches& stretches, std::size_t takes_wanted,
          std::size_t failing = SIZE_MAX)
      : file_(file),
        bound_(JOBS_PER_WORKER *
               static_cast<std::size_t>(stretches.workersFor(stretches.count(file.size)))),
        takes_wanted_(takes_wanted),
        failing_(failing) {}

  void run(Slot& slot, const FileStretch& stretch, const Jobs& /*jobs*/) const {
    slot.shared = ++slot.users != 1;
    slot.beyond_bound = stretch.number >= takes_.load() + bound_;
    slot.ran_on = std::this_thread::get_id();
    slot.stretch = stretch;
    if (stretch.number == failing_) throw std::runtime_error("stretch failed");
    slot.bytes.resize(static_cast<std::size_t>(stretch.end - stretch.begin));
    slot.bytes.resize(file_.readAt(slot.bytes.data(), slot.bytes.size(), stretch.begin));
    --slot.users;
  }

  bool take(const Slot& slot, const FileStretch& stretch) {
    EXPECT_EQ(slot.made_on, std::this_thread::get_id());
    EXPECT_NE(slot.ran_on, std::this_thread::get_id());
    EXPECT_FALSE(slot.shared);
    EXPECT_FALSE(slot.beyond_bound) << "stretch " << stretch.number;
    EXPECT_EQ(slot.stretch.number, stretch.number);
    EXPECT_EQ(slot.stretch.begin, stretch.begin);
    EXPECT_EQ(slot.stretch.end, stretch.end);
    stretches_.push_back(stretch);
    joined_ += slot.bytes;
    return ++takes_ < takes_wanted_;
  }

  const std::vector<FileStretch>& stretches() const { return stretches_; }
  const std::string& joined() const { return joined_; }

 private:
  const platform::RegularFile& file_;
  std::size_t bound_;
  std::size_t takes_wanted_;
  std::size_t failing_;
  std::atomic<std::size_t> takes_{0};
  std::vector<FileStretch> stretches_;
  std::string joined_;
};

TEST(StretchDriverTest, EveryStretchRunsOnAWorkerAndIsTakenInFileOrder) {
  struct Case {
    std::size_t size;
    std::size_t stretch_size;
    int threads;
  };
  for (const Case c : {Case{1, 1, 2}, Case{100, 7, 2}, Case{100, 10, 3}, Case{1000, 61, 5},
                       Case{1000, 999, 4}, Case{1000, 1000, 2}, Case{5000, 13, 6}}) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes in stretches of " << c.stretch_size << ", "
                                    << c.threads << " threads");
    const StretchFile file(c.size);
    const platform::RegularFile regular = file.file();
    const Stretches stretches{
        .smallest_file = 0, .stretch_size = c.stretch_size, .threads = c.threads};
    const std::size_t count = stretches.count(c.size);
    Copying copying(regular, stretches, SIZE_MAX);
    ASSERT_TRUE(driveStretches(regular, stretches, copying));
    EXPECT_EQ(copying.joined(), file.bytes());
    ASSERT_EQ(copying.stretches().size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      const FileStretch& stretch = copying.stretches()[i];
      EXPECT_EQ(stretch.number, i);
      EXPECT_EQ(stretch.begin, i * c.stretch_size);
      EXPECT_EQ(stretch.end, std::min(c.size, (i + 1) * c.stretch_size));
      EXPECT_EQ(stretch.last, i + 1 == count);
    }
  }
}

TEST(StretchDriverTest, ATakeThatWantsNoMoreEndsTheRun) {
  const StretchFile file(1000);
  const platform::RegularFile regular = file.file();
  const Stretches stretches{.smallest_file = 0, .stretch_size = 100, .threads = 3};
  for (const std::size_t wanted : {1UL, 2UL, 9UL}) {
    Copying copying(regular, stretches, wanted);
    EXPECT_TRUE(driveStretches(regular, stretches, copying));
    EXPECT_EQ(copying.stretches().size(), wanted);
    EXPECT_EQ(copying.joined(), file.bytes().substr(0, wanted * 100));
  }
}

TEST(StretchDriverTest, AFailedJobComesOutOfItsTake) {
  const StretchFile file(1000);
  const platform::RegularFile regular = file.file();
  const Stretches stretches{.smallest_file = 0, .stretch_size = 100, .threads = 2};
  Copying copying(regular, stretches, SIZE_MAX, 4);
  EXPECT_THROW(driveStretches(regular, stretches, copying), std::runtime_error);
  EXPECT_EQ(copying.stretches().size(), 4U);
}

// Slots that cannot be made, as when memory runs out.
struct Unmade {
  struct Slot {
    Slot() { throw std::bad_alloc(); }
  };
  void run(Slot& /*slot*/, const FileStretch& /*stretch*/, const Jobs& /*jobs*/) const { ++runs; }
  bool take(Slot& /*slot*/, const FileStretch& /*stretch*/) { return ++takes != 0; }
  mutable std::atomic<int> runs{0};
  int takes = 0;
};

TEST(StretchDriverTest, WithoutAWorkerOrSlotsNothingRuns) {
  const StretchFile file(1000);
  const platform::RegularFile regular = file.file();
  const Stretches no_worker{.smallest_file = 0, .stretch_size = 100, .threads = 0};
  Copying copying(regular, no_worker, SIZE_MAX);
  EXPECT_FALSE(driveStretches(regular, no_worker, copying));
  EXPECT_TRUE(copying.stretches().empty());
  Unmade unmade;
  EXPECT_FALSE(driveStretches(
      regular, Stretches{.smallest_file = 0, .stretch_size = 100, .threads = 2}, unmade));
  EXPECT_EQ(unmade.runs.load(), 0);
  EXPECT_EQ(unmade.takes, 0);
}

}  // namespace
}  // namespace veskan
