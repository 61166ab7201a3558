#include "zelk/rows.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zelk {
namespace {

// Bands per thread: enough that a slow thread (the machine is shared, the
// caller also reports progress) leaves little at the end.
constexpr int32_t kBandsPerThread = 8;

int32_t ThreadSetting() {
  const char* text = std::getenv("ZELK_THREADS");
  if (text == nullptr) return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1) return 0;
  return value > kMostThreads ? kMostThreads : static_cast<int32_t>(value);
}

// The bands of one call and which of them are written.
class Bands {
 public:
  Bands(const detail::BandLoop& loop, int32_t bandRows)
      : loop_(loop),
        bandRows_(bandRows),
        count_(static_cast<int32_t>((int64_t{loop.last} - loop.first + bandRows - 1) / bandRows)),
        written_(new std::atomic<bool>[count_]()) {}

  int32_t count() const { return count_; }

  // Writes bands until none is left to take.
  void Work() {
    for (int32_t band = next_++; band < count_; band = next_++) {
      loop_.work(loop_.workContext, Begin(band), End(band));
      written_[band].store(true, std::memory_order_release);
      std::lock_guard<std::mutex> hold(mutex_);
      changed_.notify_one();
    }
  }

  // On the calling thread: writes bands while any is left, and runs the
  // after-row step for every band written in order, waiting for the rest.
  void WorkAndReport() {
    int32_t reported = 0;
    while (reported < count_) {
      const int32_t band = next_++;
      if (band < count_) {
        loop_.work(loop_.workContext, Begin(band), End(band));
        written_[band].store(true, std::memory_order_release);
      } else {
        std::unique_lock<std::mutex> hold(mutex_);
        changed_.wait(hold, [&] { return written_[reported].load(std::memory_order_acquire); });
      }
      for (; reported < count_ && written_[reported].load(std::memory_order_acquire); ++reported)
        loop_.after(loop_.afterContext, Begin(reported), End(reported));
    }
  }

 private:
  int32_t Begin(int32_t band) const {
    return static_cast<int32_t>(loop_.first + int64_t{band} * bandRows_);
  }
  int32_t End(int32_t band) const {
    const int64_t end = int64_t{Begin(band)} + bandRows_;
    return end < loop_.last ? static_cast<int32_t>(end) : loop_.last;
  }

  const detail::BandLoop& loop_;
  const int32_t bandRows_;
  const int32_t count_;
  std::unique_ptr<std::atomic<bool>[]> written_;
  std::atomic<int32_t> next_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace

int32_t WorkerThreads() {
  const int32_t set = ThreadSetting();
  if (set > 0) return set;
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores == 0) return 1;
  return cores > unsigned(kMostThreads) ? kMostThreads : static_cast<int32_t>(cores);
}

namespace detail {

void RunBands(const BandLoop& loop) {
  const int64_t rows = int64_t{loop.last} - loop.first;
  if (rows <= 0) return;
  const int32_t threads = rows > 1 ? WorkerThreads() : 1;
  const int32_t step = loop.blockRows;
  if (threads == 1) {
    for (int64_t y = loop.first; y < loop.last; y += step) {
      const auto begin = static_cast<int32_t>(y);
      const int32_t end = loop.last - y < step ? loop.last : static_cast<int32_t>(y + step);
      loop.work(loop.workContext, begin, end);
      loop.after(loop.afterContext, begin, end);
    }
    return;
  }
  const int64_t bands = int64_t{threads} * kBandsPerThread;
  const int64_t blocksPerBand = ((rows + bands - 1) / bands + step - 1) / step;
  Bands shared(loop, static_cast<int32_t>(blocksPerBand * step));
  std::vector<std::thread> workers;
  const int32_t helpers = (shared.count() < threads ? shared.count() : threads) - 1;
  workers.reserve(helpers);
  for (int32_t i = 0; i < helpers; ++i) {
    // A thread the system refuses leaves its bands to the others.
    try {
      workers.emplace_back([&shared] { shared.Work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  shared.WorkAndReport();
  for (std::thread& worker : workers) worker.join();
}

}  // namespace detail
}  // namespace zelk
