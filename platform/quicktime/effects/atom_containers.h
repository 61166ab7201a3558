// Atom containers: the nested, typed and numbered atoms that effect
// descriptions are made of, kept in handles in their stored form (see
// QTAtomContainer in quicktime_image_types.h).
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> AtomContainerCalls();

// A child atom found in container bytes.
struct AtomFound {
  size_t offset;
  OSType type;
  QTAtomID id;
  std::span<const uint8_t> data;  // empty for atoms with children
};
// The children of the root of container bytes; nullopt when the bytes are
// not a well-formed container.
std::optional<std::vector<AtomFound>> TopLevelAtoms(std::span<const uint8_t> container);

}  // namespace zelkqt::standin
