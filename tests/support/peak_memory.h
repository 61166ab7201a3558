// The most memory the process has had resident since a reset, so that a test
// can show a piece of work did not touch more than it should (Linux only).
#pragma once

#include <fstream>
#include <string>

namespace zelktest {

class PeakMemory {
 public:
  // Starts measuring from the memory resident now.
  PeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark
    start_ = HighWaterKiB();
  }
  // Growth of the high-water mark since the start, in MiB.
  long GrowthMiB() const { return (HighWaterKiB() - start_) / 1024; }

 private:
  static long HighWaterKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
  }
  long start_ = 0;
};

}  // namespace zelktest
