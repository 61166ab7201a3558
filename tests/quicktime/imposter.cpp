// A library named QuickTime.qts that has the dispatcher but not the other
// two entry points: binding to it must fail.
#include <stdint.h>

extern "C" __attribute__((visibility("default"))) int32_t theQuickTimeDispatcher(int32_t, ...) {
  return 0;
}
