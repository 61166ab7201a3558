/*
 * Carries atoms as plain pairs of type and bytes between the parsed tree and the model, in their
 * order, so that they can be written back unchanged.
 */
#include "kept_atoms.h"

namespace zelkqt::standin {

void ReadUserData(const ContainerAtom* udta, UserDataList* list) {
  if (udta == nullptr) return;
  for (const AtomPtr& child : udta->children) {
    auto* raw = dynamic_cast<const RawAtom*>(child.get());
    if (raw != nullptr) list->items.emplace_back(raw->type(), raw->payload);
  }
}

void AddUserData(ContainerAtom& parent, const UserDataList& list) {
  if (list.items.empty()) return;
  auto& udta = parent.Add(std::make_unique<ContainerAtom>(FourCC("udta")));
  for (const auto& [type, bytes] : list.items) udta.Add(std::make_unique<RawAtom>(type, bytes));
}

KeptAtoms OtherAtoms(const ContainerAtom& parent) {
  KeptAtoms others;
  // Only raw atoms are taken. Containers such as a parsed 'udta' are passed over, or user data
  // would be written twice.
  for (const AtomPtr& child : parent.children) {
    if (auto* raw = dynamic_cast<const RawAtom*>(child.get()))
      others.emplace_back(raw->type(), raw->payload);
  }
  return others;
}

void AddOtherAtoms(ContainerAtom& parent, const KeptAtoms& others) {
  for (const auto& [type, payload] : others) parent.Add(std::make_unique<RawAtom>(type, payload));
}

}  // namespace zelkqt::standin
