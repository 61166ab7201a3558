// One armed fault: "the Nth event of this kind fails". The stand-ins keep one
// per kind of event they can fail (an allocation, a lock, a host routine, a
// QuickTime call) and count the events from the moment it is armed, so that
// a test counts a clean run first and then fails each event in turn.
#pragma once

#include <cstdint>

namespace zelkfaults {

struct NthEventFault {
  int64_t failAt = 0;  // 0: nothing fails
  int64_t events = 0;  // events seen since armed

  void Arm(int64_t n) {
    failAt = n < 0 ? 0 : n;
    events = 0;
  }
  // Counts one event; true for the one that is to fail.
  bool Fails() { return ++events == failAt; }
};

}  // namespace zelkfaults
