// Rows shared among threads in blocks: every row written once, blocks where
// the caller's tiles expect them, and the after-row steps on the calling
// thread in increasing order, whatever the thread count.
#include "zelk/rows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Runs RunRowBlocks over seven row ranges under three ZELK_THREADS settings and records what its
// two callbacks receive. The block callback may come from several threads at once, so it writes
// under a mutex. The after-row callback takes no lock, because it is expected on the calling
// thread alone. The records are compared once RunRowBlocks has returned.
TEST(RowBlocks, EveryRowOnceInAlignedBlocksWithStepsInOrder) {
  const struct {
    int32_t first, last, blockRows;
  } cases[] = {{0, 1, 16},   {0, 16, 16}, {0, 17, 16}, {5, 300, 16},
               {0, 1000, 7}, {3, 3, 4},   {0, 9, 0}};
  for (const char* threads : {"1", "3", "8"}) {
    setenv("ZELK_THREADS", threads, 1);
    for (const auto& c : cases) {
      // A block height of 0 is expected to act as one row per block.
      const int32_t step = c.blockRows > 0 ? c.blockRows : 1;
      std::vector<int> written(size_t(c.last + 1), 0);
      std::mutex lock;
      bool aligned = true;
      std::vector<int32_t> reported;
      bool onCaller = true;
      const std::thread::id caller = std::this_thread::get_id();
      zelk::RunRowBlocks(
          c.first, c.last, c.blockRows,
          [&](int32_t begin, int32_t end) {
            std::lock_guard<std::mutex> hold(lock);
            // Blocks count from first, not from row 0: 5..300 by 16 starts at 5, 21 and so on, and
            // only the last, 293..300, may be short.
            aligned = aligned && (begin - c.first) % step == 0 && end - begin <= step &&
                      (end - begin == step || end == c.last);
            for (int32_t y = begin; y < end; ++y) ++written[size_t(y)];
          },
          [&](int32_t y) {
            onCaller = onCaller && std::this_thread::get_id() == caller;
            reported.push_back(y);
          });
      const auto where = ::testing::Message() << c.first << ".." << c.last << " by " << c.blockRows
                                              << " on " << threads << " thread(s)";
      EXPECT_TRUE(aligned) << where;
      EXPECT_TRUE(onCaller) << where;
      std::vector<int32_t> rows;
      for (int32_t y = c.first; y < c.last; ++y) {
        EXPECT_EQ(written[size_t(y)], 1) << where << ", row " << y;
        rows.push_back(y);
      }
      EXPECT_EQ(reported, rows) << where;
    }
  }
  unsetenv("ZELK_THREADS");
}

}  // namespace
