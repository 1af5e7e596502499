// The piece driver: every piece's job runs on a worker with a slot that no other job uses
// meanwhile, within the bound, and the results are taken on the main thread in file order;
// without a worker or the memory for the slots nothing is run and the caller is told.
#include "files/piece_driver.h"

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
class PieceFile {
 public:
  explicit PieceFile(std::size_t size) {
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

// Each piece's bytes, read by its job, and everything the jobs and the takes saw.
class Copying {
 public:
  struct Slot {
    std::thread::id made_on = std::this_thread::get_id();
    std::thread::id ran_on;
    std::atomic<int> users{0};
    bool shared = false;  // another job used it at the same time
    bool beyond_bound = false;
    FilePiece piece;
    std::string bytes;
  };

  // Takes takes_wanted pieces at most; the job of piece failing throws.
  Copying(const platform::RegularFile& file, const Pieces& pieces, std::size_t takes_wanted,
          std::size_t failing = SIZE_MAX)
      : file_(file),
        bound_(JOBS_PER_WORKER *
               static_cast<std::size_t>(pieces.workersFor(pieces.count(file.size)))),
        takes_wanted_(takes_wanted),
        failing_(failing) {}

  void run(Slot& slot, const FilePiece& piece, const Jobs& /*jobs*/) const {
    slot.shared = ++slot.users != 1;
    slot.beyond_bound = piece.number >= takes_.load() + bound_;
    slot.ran_on = std::this_thread::get_id();
    slot.piece = piece;
    if (piece.number == failing_) throw std::runtime_error("piece failed");
    slot.bytes.resize(static_cast<std::size_t>(piece.end - piece.begin));
    slot.bytes.resize(file_.readAt(slot.bytes.data(), slot.bytes.size(), piece.begin));
    --slot.users;
  }

  bool take(const Slot& slot, const FilePiece& piece) {
    EXPECT_EQ(slot.made_on, std::this_thread::get_id());
    EXPECT_NE(slot.ran_on, std::this_thread::get_id());
    EXPECT_FALSE(slot.shared);
    EXPECT_FALSE(slot.beyond_bound) << "piece " << piece.number;
    EXPECT_EQ(slot.piece.number, piece.number);
    EXPECT_EQ(slot.piece.begin, piece.begin);
    EXPECT_EQ(slot.piece.end, piece.end);
    pieces_.push_back(piece);
    joined_ += slot.bytes;
    return ++takes_ < takes_wanted_;
  }

  const std::vector<FilePiece>& pieces() const { return pieces_; }
  const std::string& joined() const { return joined_; }

 private:
  const platform::RegularFile& file_;
  std::size_t bound_;
  std::size_t takes_wanted_;
  std::size_t failing_;
  std::atomic<std::size_t> takes_{0};
  std::vector<FilePiece> pieces_;
  std::string joined_;
};

TEST(PieceDriverTest, EveryPieceRunsOnAWorkerAndIsTakenInFileOrder) {
  struct Case {
    std::size_t size;
    std::size_t piece_size;
    int threads;
  };
  for (const Case c : {Case{1, 1, 2}, Case{100, 7, 2}, Case{100, 10, 3}, Case{1000, 61, 5},
                       Case{1000, 999, 4}, Case{1000, 1000, 2}, Case{5000, 13, 6}}) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes in pieces of " << c.piece_size << ", "
                                    << c.threads << " threads");
    const PieceFile file(c.size);
    const platform::RegularFile regular = file.file();
    const Pieces pieces{.smallest_file = 0, .piece_size = c.piece_size, .threads = c.threads};
    const std::size_t count = pieces.count(c.size);
    Copying copying(regular, pieces, SIZE_MAX);
    ASSERT_TRUE(drivePieces(regular, pieces, copying));
    EXPECT_EQ(copying.joined(), file.bytes());
    ASSERT_EQ(copying.pieces().size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      const FilePiece& piece = copying.pieces()[i];
      EXPECT_EQ(piece.number, i);
      EXPECT_EQ(piece.begin, i * c.piece_size);
      EXPECT_EQ(piece.end, std::min(c.size, (i + 1) * c.piece_size));
      EXPECT_EQ(piece.last, i + 1 == count);
    }
  }
}

TEST(PieceDriverTest, ATakeThatWantsNoMoreEndsTheRun) {
  const PieceFile file(1000);
  const platform::RegularFile regular = file.file();
  const Pieces pieces{.smallest_file = 0, .piece_size = 100, .threads = 3};
  for (const std::size_t wanted : {1UL, 2UL, 9UL}) {
    Copying copying(regular, pieces, wanted);
    EXPECT_TRUE(drivePieces(regular, pieces, copying));
    EXPECT_EQ(copying.pieces().size(), wanted);
    EXPECT_EQ(copying.joined(), file.bytes().substr(0, wanted * 100));
  }
}

TEST(PieceDriverTest, AFailedJobComesOutOfItsTake) {
  const PieceFile file(1000);
  const platform::RegularFile regular = file.file();
  const Pieces pieces{.smallest_file = 0, .piece_size = 100, .threads = 2};
  Copying copying(regular, pieces, SIZE_MAX, 4);
  EXPECT_THROW(drivePieces(regular, pieces, copying), std::runtime_error);
  EXPECT_EQ(copying.pieces().size(), 4U);
}

// Slots that cannot be made, as when memory runs out.
struct Unmade {
  struct Slot {
    Slot() { throw std::bad_alloc(); }
  };
  void run(Slot& /*slot*/, const FilePiece& /*piece*/, const Jobs& /*jobs*/) const { ++runs; }
  bool take(Slot& /*slot*/, const FilePiece& /*piece*/) { return ++takes != 0; }
  mutable std::atomic<int> runs{0};
  int takes = 0;
};

TEST(PieceDriverTest, WithoutAWorkerOrSlotsNothingRuns) {
  const PieceFile file(1000);
  const platform::RegularFile regular = file.file();
  const Pieces no_worker{.smallest_file = 0, .piece_size = 100, .threads = 0};
  Copying copying(regular, no_worker, SIZE_MAX);
  EXPECT_FALSE(drivePieces(regular, no_worker, copying));
  EXPECT_TRUE(copying.pieces().empty());
  Unmade unmade;
  EXPECT_FALSE(
      drivePieces(regular, Pieces{.smallest_file = 0, .piece_size = 100, .threads = 2}, unmade));
  EXPECT_EQ(unmade.runs.load(), 0);
  EXPECT_EQ(unmade.takes, 0);
}

}  // namespace
}  // namespace veskan
