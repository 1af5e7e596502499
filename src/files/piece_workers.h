// Work on a regular file in pieces, done by worker threads beside the main thread, whose
// results the main thread takes one by one in file order. At most `slots` pieces are being
// worked on or waiting to be taken at once, so the memory in use never grows with the file.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/workers.h"

namespace veskan {

/// How a large regular file is split among threads.
struct Pieces {
  std::uint64_t smallest_file = 0;  ///< smaller files are read in order on the main thread
  std::size_t piece_size = 0;       ///< the bytes of one piece
  int threads = 1;                  ///< workers; with one, no thread is started

  /// The sizes of this build (small ones in a build with small pieces) and a worker for
  /// each processor this process may use.
  static Pieces usual();
  /// True when a regular file of size bytes is worth reading in pieces.
  bool split(std::uint64_t size) const { return threads > 1 && size >= smallest_file; }
  /// The workers for count pieces: no more than there are pieces.
  int workersFor(std::size_t count) const {
    return static_cast<int>(std::min(static_cast<std::size_t>(threads), count));
  }
  /// How many pieces a file of size bytes makes.
  std::size_t count(std::uint64_t size) const {
    return static_cast<std::size_t>((size + piece_size - 1) / piece_size);
  }
};

class PieceWorkers {
 public:
  /// Work on one piece: its index; the number of the worker thread (0 to threads - 1) that
  /// does it, so that each thread can keep its own buffers; and a flag that turns true when
  /// the work is no longer wanted, which long work looks at now and then.
  using Work =
      std::function<void(std::size_t piece, int worker, const std::atomic<bool>& unwanted)>;

  /// Starts threads workers that do work for every piece from 0 to pieces - 1, in order,
  /// each piece only once the piece slots before it has been released. A failure that
  /// escapes work is kept and thrown by await().
  PieceWorkers(int threads, std::size_t pieces, std::size_t slots, Work work);
  PieceWorkers(const PieceWorkers&) = delete;
  PieceWorkers& operator=(const PieceWorkers&) = delete;
  PieceWorkers(PieceWorkers&&) = delete;
  PieceWorkers& operator=(PieceWorkers&&) = delete;
  /// Stops the workers (a piece being worked on is finished) and joins them.
  ~PieceWorkers();

  /// Waits until the piece has been worked on; its results may then be read. Throws
  /// Interrupted when a signal is noted, before and while it waits.
  void await(std::size_t piece);
  /// The piece's results have been taken: its slot serves the piece slots after it.
  void release(std::size_t piece);

 private:
  void run(int worker);

  std::size_t pieces_;
  std::size_t slots_;
  Work work_;
  std::mutex mutex_;
  std::condition_variable slot_freed_;
  std::condition_variable piece_done_;
  std::size_t next_ = 0;      // the next piece for a worker to take
  std::size_t released_ = 0;  // pieces released, all of them before this one
  bool stopping_ = false;
  // Wake-ups cost much on a machine of many processors: only those waiting are woken, and
  // the main thread only for the piece it waits for.
  int workers_waiting_ = 0;
  std::optional<std::size_t> awaited_;
  std::atomic<bool> unwanted_{false};
  std::vector<std::size_t> done_;  // per slot: 1 + the last piece done in it
  std::vector<std::exception_ptr> failures_;
  platform::Workers threads_;  // last: joined before the rest goes
};

}  // namespace veskan
