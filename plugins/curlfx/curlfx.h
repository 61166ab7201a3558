// curlfx: the page curl. The registration table is in curlfx.cpp, the
// settings class in page_curl_params.cpp, the renderer in page_curl.cpp.
#pragma once

#include <cstdint>

#include "zelk/host_routines.h"

namespace curlfx {

using zelk::HostObject;

// A new 32-bit picture of `src` with the displayed corner `cornerNumber`
// (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; others 0) lifted,
// or nil for a nil source, a source that is not a reachable 32-bit packed
// picture, or no new picture from the host. `params` nil: the defaults.
HostObject PageCurl(HostObject src, int32_t cornerNumber, HostObject params);

}  // namespace curlfx
