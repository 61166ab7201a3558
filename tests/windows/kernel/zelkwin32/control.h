// What the host stand-in asks of the kernel stand-in, answered on Windows by
// the Windows test host (global_watch_windows.cpp).
#pragma once

#include <cstddef>

namespace zelkwin32 {

// Locked handles among those the test host watches (see global_watch.h).
size_t LockedGlobalHandles();

}  // namespace zelkwin32
