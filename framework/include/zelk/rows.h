// Rows of an effect shared among threads, with progress kept on the calling
// thread.
//
// An effect whose rows are independent (each row reads the source and
// writes only its own result row) hands its row loop to RunRows: bands of
// rows go to worker threads made for the call and joined before it returns,
// so nothing is held between calls. The caller's after-row step (the
// progress report) runs on the calling thread, for every row in increasing
// order, once that row and all before it are written; the reports are the
// ones a loop on one thread makes, in the same order.
//
// ZELK_THREADS limits the threads (1 runs every row on the calling thread,
// each followed at once by its after-row step); without it, or with a value
// that is not a positive number, every core is used.
#pragma once

#include <cstdint>
#include <utility>

namespace zelk {

// The threads a call may use: ZELK_THREADS when it is a positive number, else
// the machine's cores; at least 1, at most kMostThreads.
inline constexpr int32_t kMostThreads = 64;
int32_t WorkerThreads();

namespace detail {

// A loop over [first, last) as two plain routines on a context, so that the
// scheduling code exists once, not per effect.
struct BandLoop {
  int32_t first = 0, last = 0;
  int32_t blockRows = 1;  // bands hold whole blocks of this many rows (the last may be short)
  void (*work)(const void* context, int32_t begin, int32_t end) = nullptr;
  const void* workContext = nullptr;
  void (*after)(const void* context, int32_t begin, int32_t end) = nullptr;
  const void* afterContext = nullptr;
};
void RunBands(const BandLoop& loop);

}  // namespace detail

// rowWork(y) for every y in [first, last), on up to WorkerThreads() threads,
// a block of `blockRows` rows at a time: blockWork(begin, end) writes rows
// [begin, end), a block of at most `blockRows` rows starting at
// first + k * blockRows (tiles across several rows keep a turned source's
// reads close together). afterRow(y) runs on the calling thread for every y
// in increasing order, each after rows first .. y are done; on one thread,
// for each row of a block once the block is written. The work must touch
// only what its rows own.
template <class BlockWork, class AfterRow>
void RunRowBlocks(int32_t first, int32_t last, int32_t blockRows, const BlockWork& blockWork,
                  const AfterRow& afterRow) {
  detail::BandLoop loop;
  loop.first = first;
  loop.last = last;
  loop.blockRows = blockRows > 0 ? blockRows : 1;
  loop.work = [](const void* context, int32_t begin, int32_t end) {
    const auto& [work, rows] = *static_cast<const std::pair<const BlockWork*, int32_t>*>(context);
    for (int32_t y = begin; y < end; y += rows) (*work)(y, end - y < rows ? end : y + rows);
  };
  const std::pair<const BlockWork*, int32_t> workContext{&blockWork, loop.blockRows};
  loop.workContext = &workContext;
  loop.after = [](const void* context, int32_t begin, int32_t end) {
    const AfterRow& after = *static_cast<const AfterRow*>(context);
    for (int32_t y = begin; y < end; ++y) after(y);
  };
  loop.afterContext = &afterRow;
  detail::RunBands(loop);
}

// The same a row at a time: rowWork(y) writes row y.
template <class RowWork, class AfterRow>
void RunRows(int32_t first, int32_t last, const RowWork& rowWork, const AfterRow& afterRow) {
  RunRowBlocks(
      first, last, 1,
      [&rowWork](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) rowWork(y);
      },
      afterRow);
}

}  // namespace zelk
