// Listings of what plugins register, as the host sees it.
#pragma once

#include <ostream>

#include "zelk/bench/host.h"

namespace zelk::cli {

// Writes every registration of `plugin`, in registration order, followed by
// the problems the host found in its records.
void ListRegistrations(const bench::Host& host, const bench::LoadedPlugin& plugin,
                       std::ostream& out);

}  // namespace zelk::cli
