/*
 * Builds, edits and reads atom containers: a flat run of big-endian bytes in a handle, holding a
 * root atom with further atoms nested inside it. Each call that takes a container checks the
 * handle through Container, walks the bytes with an Atoms view and names an atom by its byte
 * offset from the start of the container. The bytes are the sole state, so nothing has to be kept
 * in step between calls. An insert moves whatever lies at or behind the new atom, and offsets a
 * caller noted there earlier no longer fit. TopLevelAtoms gives effect sequences the same checked
 * reading of a plain span of bytes.
 */
#include "effects/atom_containers.h"

#include <algorithm>
#include <cstring>

namespace zelkqt::standin {
namespace {

constexpr size_t kContainerHeader = 12;
// An atom header holds the atom's size at byte 0, its type at 4, its ID at 8 and its child count
// at 14; AtomBytes leaves the other header bytes zero. The payload, either data or child atoms,
// follows at byte 20.
constexpr size_t kAtomHeader = 20;
constexpr size_t kRoot = kContainerHeader;
constexpr OSType kRootType = FourCC("sean");

// Reads byte by byte because payloads are not padded, so an atom can start at an odd offset.
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void Set32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void Set16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

// The size field counts the header as well as the payload: 5 bytes of data make an atom of size
// 25.
std::vector<uint8_t> AtomBytes(OSType type, QTAtomID id, uint16_t children,
                               std::span<const uint8_t> payload) {
  std::vector<uint8_t> a(kAtomHeader + payload.size(), 0);
  Set32(&a[0], uint32_t(a.size()));
  Set32(&a[4], type);
  Set32(&a[8], uint32_t(id));
  Set16(&a[14], children);
  std::copy(payload.begin(), payload.end(), a.begin() + kAtomHeader);
  return a;
}

// The result is 32 bytes long, 12 of container header and 20 of root atom, so the first child of a
// root lands at offset 32.
std::vector<uint8_t> EmptyContainer() {
  std::vector<uint8_t> c(kContainerHeader, 0);
  std::vector<uint8_t> root = AtomBytes(kRootType, 1, 0, {});
  c.insert(c.end(), root.begin(), root.end());
  return c;
}

// A view of container bytes that checks every atom it walks lies inside.
class Atoms {
 public:
  explicit Atoms(std::span<const uint8_t> bytes) : b_(bytes) {}
  // Checks just the root's header; deeper atoms are checked by Children as a walk reaches them.
  // AtomFits has to come first, since it proves that the type bytes can be read.
  bool Valid() const { return AtomFits(kRoot, b_.size()) && Get32(&b_[kRoot + 4]) == kRootType; }
  bool AtomFits(size_t at, size_t end) const {
    // This must precede the size read: it keeps the header inside the bytes and makes end - at
    // below unable to wrap.
    if (at + kAtomHeader > end || end > b_.size()) return false;
    uint32_t size = Get32(&b_[at]);
    // Refusing sizes under a header's length also keeps the walk in Children moving forward; a
    // size of 0 would loop for ever.
    return size >= kAtomHeader && size <= end - at;
  }
  // These four accessors do not check the offset. Pass the root of a valid container or an offset
  // that came from Children or PathTo.
  size_t Size(size_t at) const { return Get32(&b_[at]); }
  OSType Type(size_t at) const { return Get32(&b_[at + 4]); }
  QTAtomID Id(size_t at) const { return QTAtomID(Get32(&b_[at + 8])); }
  uint16_t ChildCount(size_t at) const { return Get16(&b_[at + 14]); }
  // The children of the atom at `at`, or nullopt when one does not fit.
  std::optional<std::vector<size_t>> Children(size_t at) const {
    std::vector<size_t> children;
    // With a count of 0 the payload is data and must not be parsed as atoms.
    if (ChildCount(at) == 0) return children;
    size_t end = at + Size(at);
    for (size_t c = at + kAtomHeader; c < end; c += Size(c)) {
      if (!AtomFits(c, end)) return std::nullopt;
      children.push_back(c);
    }
    // The atoms found must fill the payload exactly and agree with the stored count, or the
    // container is treated as malformed.
    if (children.size() != ChildCount(at)) return std::nullopt;
    return children;
  }
  // The atoms from the root down to the atom at `target`, or empty.
  std::vector<size_t> PathTo(size_t target) const {
    // Descends into the child whose byte range holds the target until an atom starts exactly
    // there. With a child at 32 that has its own child at 52, target 52 gives 12, 32, 52, while 53
    // points inside an atom and gives an empty path. This is how offsets from callers are
    // validated.
    std::vector<size_t> path = {kRoot};
    while (path.back() != target) {
      auto children = Children(path.back());
      if (!children) return {};
      auto next = std::find_if(children->begin(), children->end(),
                               [&](size_t c) { return c <= target && target < c + Size(c); });
      if (next == children->end()) return {};
      path.push_back(*next);
    }
    return path;
  }

 private:
  std::span<const uint8_t> b_;
};

std::span<const uint8_t> BytesOf(HandleRecord* r) {
  return {reinterpret_cast<const uint8_t*>(r->bytes), r->size};
}
// A negative atom becomes a huge offset here, which PathTo then finds in no atom.
size_t AtomOffset(QTAtom atom) { return atom == kParentAtomIsContainer ? kRoot : size_t(atom); }

HandleRecord* Container(const Args& a, int i) {
  HandleRecord* r = FindHandle(a.HandleAt(i));
  if (r == nullptr || !Atoms(BytesOf(r)).Valid()) return nullptr;
  return r;
}

int32_t DoNewAtomContainer(const Args& a) {
  auto* out = a.PointerAt<QTAtomContainer>(0);
  if (out == nullptr) return Fail(paramErr);
  std::vector<uint8_t> bytes = EmptyContainer();
  Handle h = NewHandle(uint32_t(bytes.size()), false);
  if (h == nullptr) return Fail(memFullErr);
  memcpy(*h, bytes.data(), bytes.size());
  *out = h;
  return noErr;
}

int32_t DoDisposeAtomContainer(const Args& a) {
  // The check comes first so that a handle holding something other than a container is refused and
  // not disposed.
  if (Container(a, 0) == nullptr) return Fail(nilHandleErr);
  return Fail(DisposeHandle(a.HandleAt(0)).code);
}

int32_t DoInsertChild(const Args& a) {
  HandleRecord* r = Container(a, 0);
  Put(a.PointerAt<QTAtom>(7), QTAtom(0));
  if (r == nullptr) return Fail(nilHandleErr);
  Atoms atoms(BytesOf(r));
  size_t parent = AtomOffset(a.Int32At(1));
  // The path serves twice: an empty one rejects a bad parent, and later its atoms are the ones
  // whose sizes must grow.
  std::vector<size_t> path = atoms.PathTo(parent);
  int32_t dataSize = a.Int32At(5);
  const auto* data = a.PointerAt<const uint8_t>(6);
  if (path.empty() || dataSize < 0 || (dataSize > 0 && data == nullptr)) return Fail(paramErr);
  auto children = atoms.Children(parent);
  // Only atoms without data take children.
  if (!children || (children->empty() && atoms.Size(parent) > kAtomHeader)) return Fail(paramErr);
  OSType type = a.UInt32At(2);
  QTAtomID id = a.Int32At(3);
  if (id == 0) {
    // ID 0 asks for a new ID among the children of that type.
    for (size_t c : *children)
      if (atoms.Type(c) == type) id = std::max(id, atoms.Id(c));
    ++id;
  }
  for (size_t c : *children)
    if (atoms.Type(c) == type && atoms.Id(c) == id) return Fail(paramErr);  // IDs are unique
  int16_t index = a.Int16At(4);
  size_t at = parent + atoms.Size(parent);
  // The index is 1-based and counts children of all types. With two children, index 2 inserts
  // before the second; 0, a negative index or 3 appends at the end of the parent.
  if (index > 0 && size_t(index) <= children->size()) at = (*children)[size_t(index) - 1];
  std::vector<uint8_t> atom = AtomBytes(type, id, 0, {data, size_t(dataSize)});
  std::vector<uint8_t> bytes(BytesOf(r).begin(), BytesOf(r).end());
  bytes.insert(bytes.begin() + ptrdiff_t(at), atom.begin(), atom.end());
  // The new atom lies behind the header of each atom on the path, so their offsets still hold
  // after the insert. A 25-byte atom adds 25 to the size of the parent and of each ancestor up to
  // the root.
  for (size_t p : path) Set32(&bytes[p], uint32_t(Get32(&bytes[p]) + atom.size()));
  Set16(&bytes[parent + 14], uint16_t(Get16(&bytes[parent + 14]) + 1));
  // This replaces the handle's contents, so neither the record nor the view made from it is used
  // from here on.
  if (Status s = HandleFromBytes(a.HandleAt(0), bytes.data(), bytes.size()); !s.ok())
    return Fail(s.code);
  Put(a.PointerAt<QTAtom>(7), QTAtom(at));
  return noErr;
}

int32_t DoCopyAtom(const Args& a) {
  HandleRecord* r = Container(a, 0);
  auto* out = a.PointerAt<QTAtomContainer>(2);
  if (out == nullptr) return Fail(paramErr);
  *out = nullptr;
  if (r == nullptr) return Fail(nilHandleErr);
  Atoms atoms(BytesOf(r));
  size_t atom = AtomOffset(a.Int32At(1));
  if (atoms.PathTo(atom).empty()) return Fail(paramErr);
  std::vector<uint8_t> bytes;
  if (atom == kRoot) {
    bytes.assign(BytesOf(r).begin(), BytesOf(r).end());
  } else {
    bytes = EmptyContainer();
    // Atoms store sizes and no absolute offsets, so a whole subtree can be moved by copying its
    // bytes unchanged.
    auto copied = BytesOf(r).subspan(atom, atoms.Size(atom));
    bytes.insert(bytes.end(), copied.begin(), copied.end());
    // The empty root now has one child and must say so: a 45-byte atom makes a root of size 65 in
    // a container of 77 bytes.
    Set32(&bytes[kRoot], uint32_t(kAtomHeader + copied.size()));
    Set16(&bytes[kRoot + 14], 1);
  }
  Handle h = NewHandle(uint32_t(bytes.size()), false);
  if (h == nullptr) return Fail(memFullErr);
  memcpy(*h, bytes.data(), bytes.size());
  *out = h;
  return noErr;
}

// The children of `parent` of `type` (0: any), or nullopt.
std::optional<std::vector<size_t>> ChildrenOfType(const Atoms& atoms, size_t parent, OSType type) {
  // Proves that the parent offset is the start of an atom before Children reads its header.
  if (atoms.PathTo(parent).empty()) return std::nullopt;
  auto children = atoms.Children(parent);
  if (!children) return std::nullopt;
  std::erase_if(*children, [&](size_t c) { return type != 0 && atoms.Type(c) != type; });
  return children;
}

int32_t DoFindChildByIndex(const Args& a) {
  HandleRecord* r = Container(a, 0);
  Put(a.PointerAt<QTAtomID>(4), QTAtomID(0));
  if (r == nullptr) return FailAnswering(nilHandleErr, 0);
  Atoms atoms(BytesOf(r));
  auto found = ChildrenOfType(atoms, AtomOffset(a.Int32At(1)), a.UInt32At(2));
  int16_t index = a.Int16At(3);
  if (!found || index < 1 || size_t(index) > found->size()) return FailAnswering(paramErr, 0);
  // The index counts within the children of the requested type, unlike the one in DoInsertChild.
  // The answer is an offset, and 0 can stand for failure because no atom starts there.
  size_t atom = (*found)[size_t(index) - 1];
  Put(a.PointerAt<QTAtomID>(4), atoms.Id(atom));
  return int32_t(atom);
}

int32_t DoFindChildByID(const Args& a) {
  HandleRecord* r = Container(a, 0);
  Put(a.PointerAt<int16_t>(4), int16_t(0));
  if (r == nullptr) return FailAnswering(nilHandleErr, 0);
  Atoms atoms(BytesOf(r));
  auto found = ChildrenOfType(atoms, AtomOffset(a.Int32At(1)), a.UInt32At(2));
  if (!found) return FailAnswering(paramErr, 0);
  for (size_t i = 0; i < found->size(); ++i) {
    if (atoms.Id((*found)[i]) == a.Int32At(3)) {
      // The position is 1-based among the children of the type, so DoFindChildByIndex accepts it
      // with the same parent and type.
      Put(a.PointerAt<int16_t>(4), int16_t(i + 1));
      return int32_t((*found)[i]);
    }
  }
  return FailAnswering(paramErr, 0);
}

int32_t DoCountChildrenOfType(const Args& a) {
  HandleRecord* r = Container(a, 0);
  if (r == nullptr) return FailAnswering(nilHandleErr, 0);
  auto found = ChildrenOfType(Atoms(BytesOf(r)), AtomOffset(a.Int32At(1)), a.UInt32At(2));
  if (!found) return FailAnswering(paramErr, 0);
  return int32_t(found->size());
}

int32_t DoCopyAtomDataToPtr(const Args& a) {
  HandleRecord* r = Container(a, 0);
  auto* out = a.PointerAt<uint8_t>(4);
  Put(a.PointerAt<int32_t>(5), 0);
  if (r == nullptr) return Fail(nilHandleErr);
  Atoms atoms(BytesOf(r));
  size_t atom = AtomOffset(a.Int32At(1));
  // The order matters: PathTo must accept the offset before the child count at that offset is
  // read. The root and atoms with children have no data to copy.
  if (atom == kRoot || atoms.PathTo(atom).empty() || atoms.ChildCount(atom) > 0 || out == nullptr)
    return Fail(paramErr);
  size_t size = atoms.Size(atom) - kAtomHeader;
  bool lessOK = a.UInt32At(2) != 0;
  int32_t room = a.Int32At(3);
  // With 10 bytes of data and room for 4, the call fails unless the flag is set; then it copies 4
  // bytes and reports 4.
  if (room < 0 || (size > size_t(room) && !lessOK)) return Fail(paramErr);
  size_t copied = std::min(size, size_t(room));
  memcpy(out, r->bytes + atom + kAtomHeader, copied);
  Put(a.PointerAt<int32_t>(5), int32_t(copied));
  return noErr;
}

}  // namespace

// The data spans point into the caller's bytes, which must outlive the result.
std::optional<std::vector<AtomFound>> TopLevelAtoms(std::span<const uint8_t> container) {
  Atoms atoms(container);
  if (!atoms.Valid()) return std::nullopt;
  auto children = atoms.Children(kRoot);
  if (!children) return std::nullopt;
  std::vector<AtomFound> found;
  for (size_t c : *children) {
    std::span<const uint8_t> data;
    if (atoms.ChildCount(c) == 0)
      data = container.subspan(c + kAtomHeader, atoms.Size(c) - kAtomHeader);
    found.push_back({c, atoms.Type(c), atoms.Id(c), data});
  }
  return found;
}

std::span<const Call> AtomContainerCalls() {
  // Static because the dispatcher's index keeps pointers to the entries.
  static const Call calls[] = {
      {Selector::QTNewAtomContainer, DoNewAtomContainer},
      {Selector::QTDisposeAtomContainer, DoDisposeAtomContainer},
      {Selector::QTInsertChild, DoInsertChild},
      {Selector::QTCopyAtom, DoCopyAtom},
      {Selector::QTFindChildByIndex, DoFindChildByIndex},
      {Selector::QTFindChildByID, DoFindChildByID},
      {Selector::QTCountChildrenOfType, DoCountChildrenOfType},
      {Selector::QTCopyAtomDataToPtr, DoCopyAtomDataToPtr},
  };
  return calls;
}

}  // namespace zelkqt::standin
