// A host routine reached as a plugin reaches it: looked up through the
// resolver by its contract's name, with the contract's type.
#pragma once

#include "zelk/host_abi.h"
#include "zelk/simhost/host.h"

namespace zelktest {

template <zelk::abi::HostRoutine C>
typename C::Fn* Resolved() {
  return reinterpret_cast<typename C::Fn*>(zelk::simhost::Host::Resolve(C::kName));
}

}  // namespace zelktest
