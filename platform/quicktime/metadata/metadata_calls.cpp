/*
 * Serves the metadata calls on movies and tracks from containers, which live in one table keyed by
 * the number behind the caller's reference. A container holds no metadata of its own, only a view
 * parsed from its owner's user data. Calls that read or change items therefore run Refresh first,
 * then work on the view, and those that change something end in Store, which writes the affected
 * storage back. Arguments are checked before the view is changed, so a refused call leaves the
 * items as they were. MetaDataCalls, at the end, ties each selector to its handler.
 */
#include "metadata_calls.h"

#include <algorithm>
#include <cstring>

#include "metadata_store.h"

namespace zelkqt::standin {
namespace {

// Each letter is its place in the alphabet in five bits: u is 21, n is 14 and d is 4, so 21 * 1024
// + 14 * 32 + 4 = 0x55C4.
constexpr uint16_t kUndeterminedLanguage = 0x55C4;  // 'und', packed ISO 639
constexpr uint32_t kMostDataType = 0xFFFFFF;        // the 'data' atom keeps 24 bits
constexpr uint32_t kMostTextBytes = 0xFFFF;         // a user data text record's length
constexpr OSType kContainerClass = FourCC("meta");

// One container: whose metadata it shows, how many references it has, and
// the items as last read, with identifiers that stay as long as nothing
// else changes the owner's user data.
struct Container {
  Kind ownerKind = Kind::Movie;
  uint32_t ownerId = 0;
  // Starts at 1 for the reference that the copy call hands out, so a container that was never
  // retained goes with its first release.
  int references = 1;
  // A value of 1 also tells Refresh that no item has been numbered yet, so the owner must be read
  // whatever the snapshot says.
  QTMetaDataItem nextId = 1;
  MetaView view;
  // The owner's metadata as it stood at the last read or write here; Refresh compares against it
  // to notice changes made elsewhere.
  Bytes snapshot;
};

// The map holds pointers, so a Container keeps its address when the table grows and a handler can
// hold on to its Container* while it works.
std::unordered_map<uint32_t, std::unique_ptr<Container>>& Containers() {
  static std::unordered_map<uint32_t, std::unique_ptr<Container>> containers;
  return containers;
}

// Null for a reference that was never given out or has been fully released; most handlers turn
// that into paramErr.
Container* ContainerAt(const Args& a, int i) {
  auto it = Containers().find(a.UInt32At(i));
  return it == Containers().end() ? nullptr : it->second.get();
}

// The owner is looked up by number each time instead of being kept as a pointer, since a container
// does not keep its movie or track alive. Null means the owner can no longer be found. Any kind
// other than Movie is treated as a track.
UserDataList* OwnerList(const Container& c) {
  if (c.ownerKind == Kind::Movie) {
    MovieState* m = FindMovie(c.ownerId);
    return m ? &m->userData : nullptr;
  }
  TrackState* t = Borrowed<TrackState>(c.ownerKind, c.ownerId);
  return t ? &t->userData : nullptr;
}

// Marks the movie as changed; for a track this is the movie it belongs to. The qualified calls
// inside reach the overload of the enclosing namespace, which this function would otherwise hide.
void Touch(const Container& c) {
  if (c.ownerKind == Kind::Movie) {
    if (MovieState* m = FindMovie(c.ownerId)) standin::Touch(*m);
  } else if (TrackState* t = Borrowed<TrackState>(c.ownerKind, c.ownerId)) {
    standin::Touch(*t->movie);
  }
}

// The owner's list with the view brought up to date: read again (with new
// identifiers) when something else changed the metadata since.
UserDataList* Refresh(Container& c, OSErr* error) {
  UserDataList* list = OwnerList(c);
  if (list == nullptr) {
    *error = c.ownerKind == Kind::Movie ? invalidMovie : invalidTrack;
    return nullptr;
  }
  Bytes now = MetaSnapshot(*list);
  // Without the test for 1, a new container's empty snapshot could equal that of an owner without
  // metadata and pass for already read. An owner with no items may be read again on each call,
  // which costs time but changes no identifiers. Numbering goes on from nextId, so after a re-read
  // an old identifier is not mistaken for a new item.
  if (now != c.snapshot || c.nextId == 1) {
    c.view = ReadMetaView(*list, &c.nextId);
    c.snapshot = std::move(now);
  }
  return list;
}

// The snapshot must be taken after the write. If the old one stayed, the next Refresh would take
// this container's own edit for a foreign one and renumber the items, and identifiers the caller
// holds would stop working. Other containers on the same owner do see a foreign change and read
// again.
void Store(Container& c, UserDataList& list, OSType storage) {
  WriteMetaStorage(c.view, storage, list);
  c.snapshot = MetaSnapshot(list);
  Touch(c);
}

// Handlers that edit ask this before touching the view and answer metaDataDamaged when it is
// false; reading handlers don't ask. It relies on the list that the last Refresh brought in, so
// Refresh has to come first.
bool Writable(const Container& c, OSType storage) {
  return std::find(c.view.damaged.begin(), c.view.damaged.end(), storage) == c.view.damaged.end();
}

// An item identifier is 64 bits wide and takes two argument slots, low half first: slots holding 5
// and 1 give 0x100000005. Arguments after an item are therefore one index further on than their
// place in the call suggests.
QTMetaDataItem ItemAt(const Args& a, int low) {
  return QTMetaDataItem(a.UInt32At(low)) | (QTMetaDataItem(a.UInt32At(low + 1)) << 32);
}

// The pointer leads into the view's vector, so it holds only until an item is added or removed or
// the view is read again. Call Refresh before this, not after.
MetaItem* FindItem(Container& c, QTMetaDataItem id) {
  for (MetaItem& item : c.view.items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// Bytes given by address and size; false for a size without an address.
bool BytesAt(const Args& a, int at, int size, Bytes* out) {
  const uint8_t* p = a.PointerAt<const uint8_t>(at);
  uint32_t n = a.UInt32At(size);
  // A null address with size 0 passes and gives empty bytes, which a filter reads as any key and
  // an item takes as an empty value.
  if (n > 0 && p == nullptr) return false;
  out->assign(p, p + n);
  return true;
}

struct Filter {
  OSType storage;
  OSType keyFormat;
  Bytes key;  // empty: any key
  // A zero storage or key format matches everything, and the three conditions must hold together.
  // With storage 0, format 0 and a four-byte key, items with exactly those bytes match in
  // whichever storage they lie.
  bool Matches(const MetaItem& item) const {
    return (storage == 0 || item.storage == storage) &&
           (keyFormat == 0 || item.keyFormat == keyFormat) && (key.empty() || item.key == key);
  }
};
// A filter from (storage, keyFormat, key, keySize) at `at`; a storage other
// than the three (or the wildcard) is refused.
OSErr FilterAt(const Args& a, int storage, int keyFormat, int key, Filter* out) {
  // The key's size is expected in the slot right after its address. The key format is not checked
  // here, so one that no item has leads to an empty result and not to an error of its own.
  out->storage = a.UInt32At(storage);
  out->keyFormat = a.UInt32At(keyFormat);
  if (out->storage != 0 && !IsStorageFormat(out->storage)) return metaDataInvalidStorage;
  if (!BytesAt(a, key, key + 1, &out->key)) return paramErr;
  return noErr;
}

// Whether an item of `storage` may have this key.
bool KeyFits(OSType storage, OSType keyFormat, const Bytes& key) {
  // An empty key could not be told from the wildcard in Filter, so no item may have one.
  if (key.empty()) return false;
  if (storage == kQTMetaDataStorageFormatQuickTime)
    return keyFormat == kQTMetaDataKeyFormatQuickTime && key.size() <= 0xFFFF;
  // For example, the bytes A9 6E 61 6D pass for user data, while 6E 61 6D 65 fail there because of
  // their first byte. The last return serves whatever storage is left, so callers must have ruled
  // out unknown storages already.
  if (storage == kQTMetaDataStorageFormatiTunes)
    return keyFormat == kQTMetaDataKeyFormatiTunesShortForm && key.size() == 4;
  // User data texts are named by a type beginning with 0xA9.
  return keyFormat == kQTMetaDataKeyFormatUserData && key.size() == 4 && key[0] == 0xA9;
}

// Whether `value` of `dataType` can be stored in `storage`.
bool ValueFits(OSType storage, uint32_t dataType, const Bytes& value) {
  // The 24-bit limit applies to all storages, the rest only to user data, which takes just two
  // text types. There a text of 65535 bytes fits and one of 65536 is refused, as its length would
  // not fit the record.
  if (dataType > kMostDataType) return false;
  if (storage != kQTMetaDataStorageFormatUserData) return true;
  return (dataType == kQTMetaDataTypeUTF8 || dataType == kQTMetaDataTypeMacEncodedText) &&
         value.size() <= kMostTextBytes;
}

// ---------------------------------------------------------------- containers

int32_t NewContainer(Kind kind, uint32_t ownerId, QTMetaDataRef* out) {
  // Each copy call makes a separate container, even for the same owner, with its own numbering, so
  // identifiers from one mean nothing in another. Nothing is read yet; the view stays empty until
  // the first Refresh.
  uint32_t id = NewId();
  auto container = std::make_unique<Container>();
  container->ownerKind = kind;
  container->ownerId = ownerId;
  Containers().emplace(id, std::move(container));
  *out = AsHandle<MetaDataObject>(id);
  return noErr;
}
int32_t DoCopyMovieMetaData(const Args& a) {
  auto* out = a.PointerAt<QTMetaDataRef>(1);
  // The result is cleared before the owner is checked, so a failure with a valid out address
  // leaves null there and not an old reference.
  if (out == nullptr) return Fail(paramErr);
  *out = nullptr;
  if (a.MovieAt(0) == nullptr) return Fail(invalidMovie);
  return NewContainer(Kind::Movie, a.UInt32At(0), out);
}
int32_t DoCopyTrackMetaData(const Args& a) {
  auto* out = a.PointerAt<QTMetaDataRef>(1);
  if (out == nullptr) return Fail(paramErr);
  *out = nullptr;
  if (a.TrackAt(0) == nullptr) return Fail(invalidTrack);
  return NewContainer(Kind::Track, a.UInt32At(0), out);
}
int32_t DoRetain(const Args& a) {
  Container* c = ContainerAt(a, 0);
  // This call answers with a reference and not an error code, so failure is reported as 0, while
  // success gives back the same reference that came in.
  if (c == nullptr) return FailAnswering(paramErr, 0);
  ++c->references;
  return a.Int32At(0);
}
int32_t DoRelease(const Args& a) {
  Container* c = ContainerAt(a, 0);
  if (c == nullptr) return Fail(paramErr);
  // Nothing needs saving at the end, because each edit was already written to the owner by Store.
  // After the last release the reference is unknown, and using it gives paramErr.
  if (--c->references == 0) Containers().erase(a.UInt32At(0));
  return noErr;
}

// ---------------------------------------------------------------- items

int32_t DoCountWithKey(const Args& a) {
  Container* c = ContainerAt(a, 0);
  auto* count = a.PointerAt<int32_t>(5);
  if (c == nullptr || count == nullptr) return Fail(paramErr);
  Filter filter;
  // The filter is checked before the owner is read, so a bad storage is reported even when the
  // owner is gone. The count is written only on success.
  OSErr error = FilterAt(a, 1, 2, 3, &filter);
  if (error != noErr) return Fail(error);
  if (Refresh(*c, &error) == nullptr) return Fail(error);
  *count = int32_t(std::count_if(c->view.items.begin(), c->view.items.end(),
                                 [&](const MetaItem& item) { return filter.Matches(item); }));
  return noErr;
}
int32_t DoNextItem(const Args& a) {
  Container* c = ContainerAt(a, 0);
  auto* next = a.PointerAt<QTMetaDataItem>(7);
  if (c == nullptr || next == nullptr) return Fail(paramErr);
  Filter filter;
  // The current item fills slots 2 and 3, which puts the key format at 4 and the key at 5.
  OSErr error = FilterAt(a, 1, 4, 5, &filter);
  if (error != noErr) return Fail(error);
  if (Refresh(*c, &error) == nullptr) return Fail(error);
  auto& items = c->view.items;
  auto from = items.begin();
  // The search begins behind the current item, or at the first one when there is none. With items
  // 1, 2 and 3 of which 1 and 3 match, the answers are 1, then 3, then metaDataNoMoreItems. The
  // current item need not match the filter itself. If Refresh has just renumbered the items, the
  // old identifier is not found and the walk must start over.
  if (QTMetaDataItem current = ItemAt(a, 2); current != kQTMetaDataItemUninitialized) {
    from = std::find_if(items.begin(), items.end(),
                        [current](const MetaItem& item) { return item.id == current; });
    if (from == items.end()) return Fail(metaDataInvalidItem);
    ++from;
  }
  auto found =
      std::find_if(from, items.end(), [&](const MetaItem& item) { return filter.Matches(item); });
  if (found == items.end()) return Fail(metaDataNoMoreItems);
  *next = found->id;
  return noErr;
}
int32_t DoAddItem(const Args& a) {
  Container* c = ContainerAt(a, 0);
  auto* out = a.PointerAt<QTMetaDataItem>(8);
  if (c == nullptr) return Fail(paramErr);
  // Cleared first so that a refusal leaves no usable identifier behind. The address may be null if
  // the caller doesn't want the identifier, since it is not among the arguments refused below.
  Put(out, kQTMetaDataItemUninitialized);
  MetaItem item;
  item.storage = a.UInt32At(1);
  item.keyFormat = a.UInt32At(2);
  item.dataType = a.UInt32At(7);
  if (!IsStorageFormat(item.storage)) return Fail(metaDataInvalidStorage);
  if (!BytesAt(a, 3, 4, &item.key) || !BytesAt(a, 5, 6, &item.value)) return Fail(paramErr);
  // The storage must be known to be one of the three before this, because KeyFits takes anything
  // unfamiliar for user data. Existing items are not searched, so adding a key twice gives two
  // items.
  if (!KeyFits(item.storage, item.keyFormat, item.key)) return Fail(metaDataInvalidKey);
  if (!ValueFits(item.storage, item.dataType, item.value)) return Fail(paramErr);
  OSErr error = noErr;
  UserDataList* list = Refresh(*c, &error);
  if (list == nullptr) return Fail(error);
  if (!Writable(*c, item.storage)) return Fail(metaDataDamaged);
  // User data texts need a language: UTF-8 text gets the undetermined one and Mac-encoded text
  // gets 0. In the other storages the locale keeps its default.
  if (item.storage == kQTMetaDataStorageFormatUserData) {
    item.locale = item.dataType == kQTMetaDataTypeUTF8 ? kUndeterminedLanguage : 0;
  }
  // This must follow Refresh, which may itself use up numbers: if it leaves nextId at 4, the new
  // item becomes 4 and the next one 5.
  item.id = c->nextId++;
  Put(out, item.id);
  OSType storage = item.storage;
  c->view.items.push_back(std::move(item));
  Store(*c, *list, storage);
  return noErr;
}
int32_t DoRemoveItem(const Args& a) {
  Container* c = ContainerAt(a, 0);
  if (c == nullptr) return Fail(paramErr);
  OSErr error = noErr;
  UserDataList* list = Refresh(*c, &error);
  if (list == nullptr) return Fail(error);
  MetaItem* item = FindItem(*c, ItemAt(a, 1));
  if (item == nullptr) return Fail(metaDataInvalidItem);
  // Copied before the erase, after which the pointer would refer to the following item or to the
  // end of the vector.
  OSType storage = item->storage;
  if (!Writable(*c, storage)) return Fail(metaDataDamaged);
  c->view.items.erase(c->view.items.begin() + (item - c->view.items.data()));
  Store(*c, *list, storage);
  return noErr;
}
int32_t DoRemoveItemsWithKey(const Args& a) {
  Container* c = ContainerAt(a, 0);
  if (c == nullptr) return Fail(paramErr);
  Filter filter;
  OSErr error = FilterAt(a, 1, 2, 3, &filter);
  if (error != noErr) return Fail(error);
  UserDataList* list = Refresh(*c, &error);
  if (list == nullptr) return Fail(error);
  // The storages that lose items, each listed once, so that Store runs once for each however many
  // items match. They have to be gathered before the erase, when the items are still there to ask.
  std::vector<OSType> touched;
  for (const MetaItem& item : c->view.items) {
    if (!filter.Matches(item)) continue;
    // This pass only looks. One match in a damaged storage refuses the whole call before anything
    // is removed, so a removal across several storages is not left half done.
    if (!Writable(*c, item.storage)) return Fail(metaDataDamaged);
    if (std::find(touched.begin(), touched.end(), item.storage) == touched.end())
      touched.push_back(item.storage);
  }
  if (touched.empty()) return Fail(metaDataInvalidItem);
  auto& items = c->view.items;
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&](const MetaItem& item) { return filter.Matches(item); }),
              items.end());
  for (OSType storage : touched) Store(*c, *list, storage);
  return noErr;
}
int32_t DoSetItem(const Args& a) {
  Container* c = ContainerAt(a, 0);
  if (c == nullptr) return Fail(paramErr);
  Bytes value;
  if (!BytesAt(a, 3, 4, &value)) return Fail(paramErr);
  OSErr error = noErr;
  UserDataList* list = Refresh(*c, &error);
  if (list == nullptr) return Fail(error);
  MetaItem* item = FindItem(*c, ItemAt(a, 1));
  if (item == nullptr) return Fail(metaDataInvalidItem);
  // The new type and value are checked together against the item's own storage, and both are set
  // only after all checks have passed. Key, locale and identifier stay as they are.
  if (!ValueFits(item->storage, a.UInt32At(5), value)) return Fail(paramErr);
  if (!Writable(*c, item->storage)) return Fail(metaDataDamaged);
  item->value = std::move(value);
  item->dataType = a.UInt32At(5);
  Store(*c, *list, item->storage);
  return noErr;
}

// Copies `bytes` to a caller's buffer of `bufferSize` (null: size only).
int32_t Answer(const Bytes& bytes, void* buffer, uint32_t bufferSize, uint32_t* size) {
  // The full size is reported before any check, so a caller whose buffer is too small learns what
  // it needs: 10 bytes for a buffer of 4 give size 10, metaDataBufferTooSmall and no partial copy.
  Put(size, uint32_t(bytes.size()));
  if (buffer == nullptr) return noErr;
  if (bufferSize < bytes.size()) return Fail(metaDataBufferTooSmall);
  // The data pointer of an empty vector may be null, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  return noErr;
}
int32_t DoGetItemValue(const Args& a) {
  Container* c = ContainerAt(a, 0);
  if (c == nullptr) return Fail(paramErr);
  OSErr error = noErr;
  if (Refresh(*c, &error) == nullptr) return Fail(error);
  MetaItem* item = FindItem(*c, ItemAt(a, 1));
  // Sets the size to 0 so that an unknown item doesn't leave an old number there; Answer
  // overwrites it when the item exists.
  Put(a.PointerAt<uint32_t>(5), 0u);
  if (item == nullptr) return Fail(metaDataInvalidItem);
  return Answer(item->value, a.PointerAt<void>(3), a.UInt32At(4), a.PointerAt<uint32_t>(5));
}

// ---------------------------------------------------------------- properties

template <typename T>
Bytes BytesOfValue(T v) {
  // The bytes are in the machine's own order, as SetItemPropertyValue expects them, so a value
  // that was read can be handed back unchanged.
  Bytes out(sizeof v);
  std::memcpy(out.data(), &v, sizeof v);
  return out;
}

// A container's property: the storage formats it holds items in.
OSErr ContainerProperty(const Container& c, OSType cls, OSType id, Bytes* value, OSType* type) {
  // The property is accepted under either of two classes; any other pair of class and property is
  // unsupported.
  if ((cls != kPropertyClass_MetaDataItem && cls != kContainerClass) ||
      id != kQTMetaDataPropertyID_StorageFormats) {
    return propertyNotSupported;
  }
  // Four bytes for each different storage, in the order of first appearance: two user data items
  // around an iTunes one give 8 bytes, user data first. Without items the value is empty, which
  // still counts as success.
  Bytes formats;
  for (const MetaItem& item : c.view.items) {
    Bytes code = BytesOfValue(item.storage);
    bool seen = false;
    for (size_t at = 0; at < formats.size(); at += 4)
      seen = seen || std::equal(code.begin(), code.end(), formats.begin() + ptrdiff_t(at));
    if (!seen) formats.insert(formats.end(), code.begin(), code.end());
  }
  *value = std::move(formats);
  *type = FourCC("code");
  return noErr;
}

// What can be asked of an item, and whether it can be set. Storage and key format are fixed once
// an item exists, because its key and value were checked against them.
struct ItemProperty {
  OSType id;
  OSType type;
  bool settable;
};
const ItemProperty kItemProperties[] = {
    {kQTMetaDataItemPropertyID_StorageFormat, FourCC("code"), false},
    {kQTMetaDataItemPropertyID_KeyFormat, FourCC("code"), false},
    {kQTMetaDataItemPropertyID_Key, FourCC("raw "), true},
    {kQTMetaDataItemPropertyID_DataType, FourCC("long"), true},
    {kQTMetaDataItemPropertyID_Locale, FourCC("long"), true},
};
const ItemProperty* FindItemProperty(OSType cls, OSType id) {
  if (cls != kPropertyClass_MetaDataItem) return nullptr;
  for (const ItemProperty& p : kItemProperties) {
    if (p.id == id) return &p;
  }
  return nullptr;
}
// The id should come from kItemProperties by way of FindItemProperty; the default branch then
// means the locale and nothing else.
Bytes ItemPropertyValue(const MetaItem& item, OSType id) {
  switch (id) {
    case kQTMetaDataItemPropertyID_StorageFormat:
      return BytesOfValue(item.storage);
    case kQTMetaDataItemPropertyID_KeyFormat:
      return BytesOfValue(item.keyFormat);
    case kQTMetaDataItemPropertyID_Key:
      return item.key;
    case kQTMetaDataItemPropertyID_DataType:
      return BytesOfValue(item.dataType);
    default:
      return BytesOfValue(item.locale);
  }
}
// Leaves the item untouched when it returns an error. It doesn't know which properties are
// read-only: a storage or key format id would end up in the locale branch, so the caller must
// check settable first.
OSErr SetItemPropertyValue(MetaItem& item, OSType id, const Bytes& value) {
  if (id == kQTMetaDataItemPropertyID_Key) {
    if (!KeyFits(item.storage, item.keyFormat, value)) return metaDataInvalidKey;
    item.key = value;
    return noErr;
  }
  if (value.size() != 4) return propertyBadValueSize;
  uint32_t word;
  std::memcpy(&word, value.data(), 4);
  if (id == kQTMetaDataItemPropertyID_DataType) {
    // The value already stored must suit the new type. A user data item, for instance, can switch
    // between the two text types but to no other.
    if (!ValueFits(item.storage, word, item.value)) return paramErr;
    item.dataType = word;
  } else {
    // The locale of a user data text has to fit 16 bits, so 0xFFFF is accepted and 0x10000
    // refused.
    if (item.storage == kQTMetaDataStorageFormatUserData && word > 0xFFFF) return paramErr;
    item.locale = word;
  }
  return noErr;
}

// Fills three consecutive result slots starting at `at`: type, size and flags.
void Info(OSType type, size_t size, bool settable, const Args& a, int at) {
  Put(a.PointerAt<OSType>(at), type);
  Put(a.PointerAt<uint32_t>(at + 1), uint32_t(size));
  Put(a.PointerAt<uint32_t>(at + 2),
      kQTPropertyFlagCanGet | (settable ? kQTPropertyFlagCanSet : 0));
}

int32_t DoGetPropertyInfo(const Args& a) {
  Container* c = ContainerAt(a, 0);
  if (c == nullptr) return Fail(paramErr);
  OSErr error = noErr;
  if (Refresh(*c, &error) == nullptr) return Fail(error);
  Bytes value;
  OSType type = 0;
  error = ContainerProperty(*c, a.UInt32At(1), a.UInt32At(2), &value, &type);
  if (error != noErr) return Fail(error);
  Info(type, value.size(), false, a, 3);
  return noErr;
}
int32_t DoGetProperty(const Args& a) {
  Container* c = ContainerAt(a, 0);
  if (c == nullptr) return Fail(paramErr);
  Put(a.PointerAt<uint32_t>(5), 0u);
  OSErr error = noErr;
  if (Refresh(*c, &error) == nullptr) return Fail(error);
  Bytes value;
  OSType type = 0;
  error = ContainerProperty(*c, a.UInt32At(1), a.UInt32At(2), &value, &type);
  if (error != noErr) return Fail(error);
  // Unlike DoGetItemValue, a null buffer is refused here; the size alone is to be had from
  // DoGetPropertyInfo.
  if (a.PointerAt<void>(4) == nullptr) return Fail(paramErr);
  return Answer(value, a.PointerAt<void>(4), a.UInt32At(3), a.PointerAt<uint32_t>(5));
}
int32_t DoSetProperty(const Args& a) {
  Container* c = ContainerAt(a, 0);
  if (c == nullptr) return Fail(paramErr);
  Bytes value;
  OSType type = 0;
  // Runs only to tell an unknown property from a read-only one, and the value it builds is
  // dropped. The result doesn't depend on the items, so no Refresh is needed and this call fails
  // either way.
  OSErr error = ContainerProperty(*c, a.UInt32At(1), a.UInt32At(2), &value, &type);
  return Fail(error == noErr ? OSErr(propertyReadOnly) : error);
}
int32_t DoGetItemPropertyInfo(const Args& a) {
  Container* c = ContainerAt(a, 0);
  if (c == nullptr) return Fail(paramErr);
  OSErr error = noErr;
  if (Refresh(*c, &error) == nullptr) return Fail(error);
  MetaItem* item = FindItem(*c, ItemAt(a, 1));
  if (item == nullptr) return Fail(metaDataInvalidItem);
  const ItemProperty* p = FindItemProperty(a.UInt32At(3), a.UInt32At(4));
  if (p == nullptr) return Fail(propertyNotSupported);
  // The size is taken from the actual value, since a key's length differs from item to item.
  Info(p->type, ItemPropertyValue(*item, p->id).size(), p->settable, a, 5);
  return noErr;
}
int32_t DoGetItemProperty(const Args& a) {
  Container* c = ContainerAt(a, 0);
  if (c == nullptr) return Fail(paramErr);
  Put(a.PointerAt<uint32_t>(7), 0u);
  OSErr error = noErr;
  if (Refresh(*c, &error) == nullptr) return Fail(error);
  MetaItem* item = FindItem(*c, ItemAt(a, 1));
  if (item == nullptr) return Fail(metaDataInvalidItem);
  const ItemProperty* p = FindItemProperty(a.UInt32At(3), a.UInt32At(4));
  if (p == nullptr) return Fail(propertyNotSupported);
  if (a.PointerAt<void>(6) == nullptr) return Fail(paramErr);
  return Answer(ItemPropertyValue(*item, p->id), a.PointerAt<void>(6), a.UInt32At(5),
                a.PointerAt<uint32_t>(7));
}
int32_t DoSetItemProperty(const Args& a) {
  Container* c = ContainerAt(a, 0);
  if (c == nullptr) return Fail(paramErr);
  Bytes value;
  // Here the size comes before the address, the reverse of the order in DoSetItem.
  if (!BytesAt(a, 6, 5, &value)) return Fail(paramErr);
  OSErr error = noErr;
  UserDataList* list = Refresh(*c, &error);
  if (list == nullptr) return Fail(error);
  MetaItem* item = FindItem(*c, ItemAt(a, 1));
  if (item == nullptr) return Fail(metaDataInvalidItem);
  const ItemProperty* p = FindItemProperty(a.UInt32At(3), a.UInt32At(4));
  if (p == nullptr) return Fail(propertyNotSupported);
  // Must come before SetItemPropertyValue, which relies on it to keep the read-only properties
  // out.
  if (!p->settable) return Fail(propertyReadOnly);
  if (!Writable(*c, item->storage)) return Fail(metaDataDamaged);
  error = SetItemPropertyValue(*item, p->id, value);
  if (error != noErr) return Fail(error);
  Store(*c, *list, item->storage);
  return noErr;
}

}  // namespace

// Counts containers and not the references to them: one that was retained twice still counts as
// one.
size_t LiveMetaDataReferences() { return Containers().size(); }

std::span<const Call> MetaDataCalls() {
  // The table is static because the returned span only points at it and is used after this
  // function has returned.
  static const Call calls[] = {
      {selectors::QTCopyMovieMetaData, DoCopyMovieMetaData},
      {selectors::QTCopyTrackMetaData, DoCopyTrackMetaData},
      {selectors::QTMetaDataRetain, DoRetain},
      {selectors::QTMetaDataRelease, DoRelease},
      {selectors::QTMetaDataGetItemCountWithKey, DoCountWithKey},
      {selectors::QTMetaDataGetNextItem, DoNextItem},
      {selectors::QTMetaDataAddItem, DoAddItem},
      {selectors::QTMetaDataRemoveItem, DoRemoveItem},
      {selectors::QTMetaDataRemoveItemsWithKey, DoRemoveItemsWithKey},
      {selectors::QTMetaDataSetItem, DoSetItem},
      {selectors::QTMetaDataGetItemValue, DoGetItemValue},
      {selectors::QTMetaDataGetPropertyInfo, DoGetPropertyInfo},
      {selectors::QTMetaDataGetProperty, DoGetProperty},
      {selectors::QTMetaDataSetProperty, DoSetProperty},
      {selectors::QTMetaDataGetItemPropertyInfo, DoGetItemPropertyInfo},
      {selectors::QTMetaDataGetItemProperty, DoGetItemProperty},
      {selectors::QTMetaDataSetItemProperty, DoSetItemProperty},
  };
  return calls;
}

}  // namespace zelkqt::standin
