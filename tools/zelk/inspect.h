// Listings of what plugins register, as the host sees it, and the
// inconsistencies found in their records.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "zelk/simhost/host.h"

namespace zelk::cli {

// What is inconsistent in what `plugin` registered: the records the host
// refused, and members that contradict each other (a signature registered
// twice, a property and a method of one name, a setter on a method that is
// no getter, overlapping fields...).
std::vector<std::string> FindInconsistencies(const simhost::Host& host,
                                             const simhost::LoadedPlugin& plugin);

// Every registration of `plugin`, in registration order, then the problems.
void ListRegistrations(const simhost::Host& host, const simhost::LoadedPlugin& plugin,
                       const std::vector<std::string>& problems, std::ostream& out);

// One plugin's listing for tools.
class JsonWriter;
void WriteRegistrationsJson(const simhost::Host& host, const simhost::LoadedPlugin& plugin,
                            const std::vector<std::string>& problems, JsonWriter& json);

}  // namespace zelk::cli
