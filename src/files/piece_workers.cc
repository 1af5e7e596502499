#include "files/piece_workers.h"

#include <algorithm>
#include <chrono>

#include "general/tuning.h"
#include "platform/signals.h"
#include "platform/workers.h"

namespace veskan {

Pieces Pieces::usual() {
  // Below a few pieces the threads cost more than they save. Small pieces in the test build
  // are odd-sized and smaller than most test files, so that their edges fall everywhere.
  return Pieces{
      .smallest_file = tuning::pick<std::uint64_t>(std::uint64_t{4} << 20, 1),
      .piece_size = tuning::pick<std::size_t>(std::size_t{1} << 20, 61),
      .threads = platform::usableProcessors(),
  };
}

PieceWorkers::PieceWorkers(int threads, std::size_t pieces, std::size_t slots, Work work)
    : pieces_(pieces),
      slots_(slots),
      work_(std::move(work)),
      done_(slots),
      failures_(slots),
      threads_(threads) {
  try {
    for (int worker = 0; worker < threads; ++worker) {
      threads_.start([this, worker] { run(worker); });
    }
  } catch (...) {
    // The threads started so far are stopped and joined on the way out.
    {
      const std::scoped_lock lock(mutex_);
      stopping_ = true;
    }
    slot_freed_.notify_all();
    throw;
  }
}

PieceWorkers::~PieceWorkers() {
  unwanted_ = true;
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  slot_freed_.notify_all();
}

void PieceWorkers::run(int worker) {
  for (;;) {
    std::size_t piece = 0;
    {
      std::unique_lock lock(mutex_);
      ++workers_waiting_;
      slot_freed_.wait(lock,
                       [&] { return stopping_ || next_ >= pieces_ || next_ < released_ + slots_; });
      --workers_waiting_;
      if (stopping_ || next_ >= pieces_) return;
      piece = next_++;
    }
    std::exception_ptr failure;
    try {
      work_(piece, worker, unwanted_);
    } catch (...) {
      failure = std::current_exception();
    }
    bool awaited = false;
    {
      const std::scoped_lock lock(mutex_);
      done_[piece % slots_] = piece + 1;
      failures_[piece % slots_] = failure;
      awaited = awaited_ == piece;
    }
    if (awaited) piece_done_.notify_one();
  }
}

void PieceWorkers::await(std::size_t piece) {
  // A signal does not end a wait on a condition, so the wait looks at the note now and then.
  constexpr auto LOOK_AT_SIGNALS_EVERY = std::chrono::milliseconds(20);
  platform::throwIfInterrupted();
  std::unique_lock lock(mutex_);
  while (done_[piece % slots_] != piece + 1) {
    awaited_ = piece;
    piece_done_.wait_for(lock, LOOK_AT_SIGNALS_EVERY);
    awaited_.reset();
    platform::throwIfInterrupted();
  }
  if (const std::exception_ptr failure = failures_[piece % slots_]) std::rethrow_exception(failure);
}

void PieceWorkers::release(std::size_t piece) {
  bool waiting = false;
  {
    const std::scoped_lock lock(mutex_);
    released_ = piece + 1;
    waiting = workers_waiting_ != 0;
  }
  // One freed slot lets one more piece begin.
  if (waiting) slot_freed_.notify_one();
}

}  // namespace veskan
