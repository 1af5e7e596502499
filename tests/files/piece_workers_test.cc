#include "files/piece_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace veskan {
namespace {

// Every piece is worked on once, the results are taken in order, and never more pieces
// are under way than there are slots.
TEST(PieceWorkersTest, PiecesInOrderWithinTheSlots) {
  for (const int threads : {1, 2, 5}) {
    for (const std::size_t slots : {1UL, 2UL, 7UL}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << slots << " slots");
      constexpr std::size_t PIECES = 200;
      std::vector<std::size_t> results(slots);
      std::atomic<std::size_t> under_way{0};
      std::atomic<std::size_t> most_under_way{0};
      std::size_t taken = 0;
      {
        PieceWorkers workers(
            threads, PIECES, slots, [&](std::size_t piece, int worker, const std::atomic<bool>&) {
              EXPECT_LT(worker, threads);
              const std::size_t now = ++under_way;
              std::size_t most = most_under_way.load();
              while (now > most && !most_under_way.compare_exchange_weak(most, now)) {
              }
              results[piece % slots] = piece * piece;
            });
        for (std::size_t piece = 0; piece < PIECES; ++piece) {
          workers.await(piece);
          EXPECT_EQ(results[piece % slots], piece * piece);
          --under_way;
          ++taken;
          workers.release(piece);
        }
      }
      EXPECT_EQ(taken, PIECES);
      EXPECT_LE(most_under_way.load(), slots);
    }
  }
}

// A failure in a piece's work comes out of the wait for that piece, and leaving then
// stops the workers: no piece beyond the slots after the last one released is begun.
TEST(PieceWorkersTest, FailuresReachTheMainThreadAndLeavingEarlyStopsTheWork) {
  std::atomic<std::size_t> worked{0};
  try {
    PieceWorkers workers(3, 1000, 4, [&](std::size_t piece, int, const std::atomic<bool>&) {
      ++worked;
      if (piece == 5) throw std::runtime_error("piece 5");
    });
    for (std::size_t piece = 0; piece < 1000; ++piece) {
      workers.await(piece);
      workers.release(piece);
    }
    FAIL() << "no failure came out";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "piece 5");
  }
  EXPECT_LE(worked.load(), 5U + 4U);
}

}  // namespace
}  // namespace veskan
