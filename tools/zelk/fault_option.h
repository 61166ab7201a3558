// --fail KIND:N, a testing aid: the Nth event of one kind fails during a
// run (a global allocation or lock, a host routine, a QuickTime call), so
// that a script's failure paths can be tried one by one from the shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zelk/simhost/host.h"

namespace zelk::tool {

struct FaultOption {
  std::string kind;  // as written, lower case: "newpicture", "qt-movies"...
  int64_t n = 0;     // from 1
};

// "KIND:N", or nullopt for a kind or count it does not know.
std::optional<FaultOption> ParseFaultOption(const std::string& text);
// The kinds, for the usage message.
std::string FaultKinds();

// Arms the fault, counting events from now on; for QuickTime kinds also in a
// stand-in that is loaded later.
void ArmFault(simhost::Host& host, const FaultOption& fault);
// What became of it: "fail newpicture:2: event 2 of 3 failed", or that the
// run made fewer events of the kind. Disarms it.
std::string DisarmFault(simhost::Host& host, const FaultOption& fault);

}  // namespace zelk::tool
