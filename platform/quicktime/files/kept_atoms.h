// User data and atoms of types the reader does not interpret, for movies
// and tracks alike: kept as they were, so that a rewrite loses nothing.
#pragma once

#include <utility>
#include <vector>

#include "atoms.h"
#include "model.h"

namespace zelkqt::standin {

using KeptAtoms = std::vector<std::pair<OSType, Bytes>>;

// The items of a user data atom (none when it is missing).
void ReadUserData(const ContainerAtom* udta, UserDataList* list);
// A user data atom of the list's items, unless it is empty.
void AddUserData(ContainerAtom& parent, const UserDataList& list);

// The children of `parent` of types this code does not interpret.
KeptAtoms OtherAtoms(const ContainerAtom& parent);
void AddOtherAtoms(ContainerAtom& parent, const KeptAtoms& others);

}  // namespace zelkqt::standin
