// QTMetaDataXKT: a movie's or track's metadata, walked with a cursor, its
// items counted, added and removed by key, its properties read and written;
// and the readings it shares with its items.
#include "meta_data.h"

#include <windows.h>

#include "conversions.h"
#include "track.h"
#include "zelk/declared.h"

namespace movieinfo {
namespace {

using zelk::ClassMethod;
using zelk::DirectProperty;
using zelk::MethodDefinition;
using zelk::PropertyDefinition;
namespace qt = zelkqt;

// The Lasterror host code sees when a method returned before it reached QuickTime.
constexpr int32_t kNotCalled = -1;
constexpr qt::OSType kAnyFormat = 0;

// A format given as a string: its code, or `nilFormat` for nil.
qt::OSType FormatOf(HostString string, qt::OSType nilFormat) {
  // Only nil selects `nilFormat`. A string without text still goes through CodeFromString and
  // comes out as four spaces.
  return string != nullptr ? CodeFromString(string) : nilFormat;
}
// The format that adding and removing by key pass for nil, where counting passes kAnyFormat. A nil
// format therefore counts items of whatever format, but does not remove them on the same terms.
constexpr qt::OSType kFourSpaces = qt::FourCC("    ");

// The container's reference with Lasterror at -1; null when it has none.
qt::QTMetaDataRef Begin(HostObject self) {
  // Resetting the status first means that an early return cannot leave the result of a previous
  // call in Lasterror.
  MetaDataData& data = MetaDataOf(self);
  data.lastError = kNotCalled;
  return data.handle;
}

// Nothing to set up here: NewMetaDataObject stores the reference once the host has made the
// object.
void Constructor(HostObject) {}
void Close(HostObject self) {
  MetaDataData& data = MetaDataOf(self);
  // Close is both a method host code can call and the function registered beside the constructor,
  // so it may run twice. The null handle makes the later run do nothing, and the reference is
  // released once.
  if (data.handle == nullptr) return;
  qt::QTMetaDataRelease(QT(), data.handle);
  data.handle = nullptr;
}

void SetProperty(HostObject self, HostString what, const Bytes& value) {
  qt::QTMetaDataRef ref = Begin(self);
  if (ref == nullptr) return;
  MetaDataOf(self).lastError =
      qt::QTMetaDataSetProperty(QT(), ref, qt::kPropertyClass_MetaDataItem, CodeFromString(what),
                                uint32_t(value.size), value.data);
}
void SetPropertyString(HostObject self, HostString what, HostString data) {
  SetProperty(self, what, BytesOfString(data));
}
// A range that cannot lie in the block leaves Lasterror at -1 and changes nothing.
void SetPropertyMemory(HostObject self, HostString what, HostObject data, int32_t offset,
                       int32_t size) {
  Bytes bytes;
  // A nil block passes this test with no bytes, so the property is then set with size 0 and a null
  // pointer.
  if (!BytesOfBlock(data, offset, size, &bytes)) {
    // Called only to put Lasterror at -1; the reference it returns is not needed.
    Begin(self);
    return;
  }
  SetProperty(self, what, bytes);
}
HostString GetPropertyString(HostObject self, HostString what) {
  qt::QTMetaDataRef ref = Begin(self);
  if (ref == nullptr) return nullptr;
  // No item is given, so the property read is the container's own.
  return ReadPropertyAs<HostString>(&MetaDataOf(self).lastError, ref, nullptr, what);
}
HostObject GetPropertyMemory(HostObject self, HostString what) {
  qt::QTMetaDataRef ref = Begin(self);
  if (ref == nullptr) return nullptr;
  return ReadPropertyAs<HostObject>(&MetaDataOf(self).lastError, ref, nullptr, what);
}

// The status of a call that needs no reference is QuickTime's own answer
// for none.
int32_t CountItems(HostObject self) {
  qt::QTMetaDataRef ref = Begin(self);
  int32_t count = 0;
  // Both formats are wildcards and the key is null with size 0, so nothing narrows the count.
  MetaDataOf(self).lastError =
      qt::QTMetaDataGetItemCountWithKey(QT(), ref, kAnyFormat, kAnyFormat, nullptr, 0, &count);
  return MetaDataOf(self).lastError == qt::noErr ? count : 0;
}
int32_t CountItemsWithKey(HostObject self, HostString storage, HostString keyFormat,
                          HostString key) {
  qt::QTMetaDataRef ref = Begin(self);
  if (ref == nullptr) return 0;
  // `k` points into the key string's own buffer and owns nothing. It is used only within this
  // call, while the host's string is still there.
  const Bytes k = BytesOfString(key);
  int32_t count = 0;
  MetaDataOf(self).lastError = qt::QTMetaDataGetItemCountWithKey(
      QT(), ref, FormatOf(storage, kAnyFormat), FormatOf(keyFormat, kAnyFormat), k.data,
      uint32_t(k.size), &count);
  return count;
}

// The item after the cursor, which moves onto it; nil at the end.
HostObject NextItem(HostObject self) {
  MetaDataData& data = MetaDataOf(self);
  qt::QTMetaDataRef ref = Begin(self);
  qt::QTMetaDataItem next = data.cursor;
  data.lastError =
      qt::QTMetaDataGetNextItem(QT(), ref, kAnyFormat, data.cursor, kAnyFormat, nullptr, 0, &next);
  // The cursor moves only on success. At the end it stays on the last item found, so a further
  // call asks again from there rather than wrapping round to the first.
  if (data.lastError != qt::noErr) return nullptr;
  data.cursor = next;
  return NewMetaDataItemObject(self, data.handle, next);
}
HostObject FirstItem(HostObject self) {
  // This value tells QuickTime to start before the first item; NextItem then does the rest,
  // including Lasterror and the new item object.
  MetaDataOf(self).cursor = qt::kQTMetaDataItemUninitialized;
  return NextItem(self);
}

// Removing the item the cursor stands on starts the walk again.
void RemoveItem(HostObject self, HostObject item) {
  qt::QTMetaDataRef ref = Begin(self);
  // Tested after Begin, so a nil item leaves Lasterror at -1.
  if (item == nullptr) return;
  const qt::QTMetaDataItem id = MetaDataItemOf(item).item;
  MetaDataOf(self).lastError = qt::QTMetaDataRemoveItem(QT(), ref, id);
  // NextItem hands the cursor to QuickTime as the place to go on from, and a removed item can no
  // longer serve as one.
  if (id == MetaDataOf(self).cursor) MetaDataOf(self).cursor = qt::kQTMetaDataItemUninitialized;
}
void RemoveItemsWithKey(HostObject self, HostString storage, HostString keyFormat, HostString key) {
  qt::QTMetaDataRef ref = Begin(self);
  if (ref == nullptr) return;
  const Bytes k = BytesOfString(key);
  MetaDataOf(self).lastError =
      qt::QTMetaDataRemoveItemsWithKey(QT(), ref, FormatOf(storage, kFourSpaces),
                                       FormatOf(keyFormat, kFourSpaces), k.data, uint32_t(k.size));
}
HostObject AddItem(HostObject self, HostString storage, HostString keyFormat, HostString key,
                   HostString value, int32_t dataType) {
  qt::QTMetaDataRef ref = Begin(self);
  if (ref == nullptr) return nullptr;
  const Bytes k = BytesOfString(key), v = BytesOfString(value);
  qt::QTMetaDataItem item = 0;
  MetaDataOf(self).lastError = qt::QTMetaDataAddItem(
      QT(), ref, FormatOf(storage, kFourSpaces), FormatOf(keyFormat, kFourSpaces), k.data,
      uint32_t(k.size), v.data, uint32_t(v.size), uint32_t(dataType), &item);
  // `item` holds a usable identifier only when the call succeeded, so no object is made for a
  // failed one.
  if (MetaDataOf(self).lastError != qt::noErr) return nullptr;
  return NewMetaDataItemObject(self, ref, item);
}

// A copy of the metadata reference `copy` makes, as a new container.
template <class Copy>
HostObject CopiedMetaData(int32_t* status, Copy copy) {
  // `copy` fills in `ref` and returns QuickTime's status, which goes to the place the caller
  // chose. On success the reference passes to NewMetaDataObject, which either stores or releases
  // it.
  qt::QTMetaDataRef ref = nullptr;
  *status = copy(&ref);
  if (*status != qt::noErr) return nullptr;
  return NewMetaDataObject(ref);
}

}  // namespace

Scratch::Scratch(uint32_t size) : size_(size) {
  // One byte at least, so that an empty value still has a buffer to point at.
  memory_ = GlobalAlloc(GMEM_ZEROINIT, SIZE_T(size == 0 ? 1 : size));
  if (memory_ != nullptr) bytes_ = GlobalLock(memory_);
  // Without memory the size drops to 0, so that a caller passing size() and data() on never
  // promises QuickTime room that is not there. For a requested size of 0, size() also stays 0
  // although one byte was allocated.
  if (bytes_ == nullptr) size_ = 0;
}
Scratch::~Scratch() {
  // Undoes the constructor in reverse, and only the steps that worked: a block that was allocated
  // but could not be locked is just freed.
  if (bytes_ != nullptr) GlobalUnlock(memory_);
  if (memory_ != nullptr) GlobalFree(memory_);
}

Bytes BytesOfString(HostString string) {
  const std::string_view text = TextOf(string);
  // Borrows the string's buffer, so the result must not outlive the string. No text gives a null
  // pointer with size 0.
  return {text.empty() ? nullptr : text.data(), int32_t(text.size())};
}

bool BytesOfBlock(HostObject block, int32_t offset, int32_t size, Bytes* bytes) {
  *bytes = {};
  // Nil means no bytes and counts as success; false is kept for a range the block cannot supply.
  if (block == nullptr) return true;
  if (!BlockHolds(block, offset, size)) return false;
  const auto* start = static_cast<const char*>(Host<abi::MemoryBlockGetPtr>(block));
  // A block without a memory pointer can still satisfy a request for zero bytes.
  if (start == nullptr) return size == 0;
  *bytes = {start + offset, size};
  return true;
}

void ReadProperty(qt::QTMetaDataRef reference, const qt::QTMetaDataItem* item, HostString what,
                  void (*use)(const ReadBack&, void*), void* context) {
  // Reads in two steps: QuickTime is first asked for the size, then fills a buffer of that size.
  // The status of the first call is not kept; `read.status` is that of the second.
  const qt::OSType id = CodeFromString(what);
  const qt::OSType propertyClass = qt::kPropertyClass_MetaDataItem;
  qt::OSType type = 0;
  uint32_t size = 0, flags = 0;
  if (item != nullptr) {
    qt::QTMetaDataGetItemPropertyInfo(QT(), reference, *item, propertyClass, id, &type, &size,
                                      &flags);
  } else {
    qt::QTMetaDataGetPropertyInfo(QT(), reference, propertyClass, id, &type, &size, &flags);
  }
  Scratch buffer(size);
  uint32_t used = 0;
  ReadBack read;
  read.status = item != nullptr
                    ? qt::QTMetaDataGetItemProperty(QT(), reference, *item, propertyClass, id,
                                                    buffer.size(), buffer.data(), &used)
                    : qt::QTMetaDataGetProperty(QT(), reference, propertyClass, id, buffer.size(),
                                                buffer.data(), &used);
  read.bytes = buffer.data();
  // Cut to the buffer, so `use` never reads past it: with 40 bytes reported for a 32-byte buffer,
  // the length is 32.
  read.length = int32_t(std::min(used, buffer.size()));
  // Called after a failed read too, so `use` has to check the status. The buffer is freed when
  // this function returns, so `use` must copy what it wants to keep.
  use(read, context);
}

HostString StringOf(const ReadBack& read) {
  if (read.status != qt::noErr) return nullptr;
  // A property that was read but holds no bytes also gives nil; the status tells it apart from a
  // failed read.
  return StringFromBytes(read.bytes, read.length, 0xFFFF);
}
HostObject MemoryBlockOf(const ReadBack& read) {
  if (read.status != qt::noErr) return nullptr;
  return MemoryBlockFromBytes(read.bytes, read.length);
}

HostObject NewMetaDataObject(qt::QTMetaDataRef reference) {
  if (reference == nullptr) return nullptr;
  HostObject object = Host<abi::NewInstance>("QTMetaDataXKT");
  if (object == nullptr) {
    // This function owns `reference` from the moment it is called. If the host makes no object,
    // there is no Close to release it later, so it is released here.
    qt::QTMetaDataRelease(QT(), reference);
    return nullptr;
  }
  MetaDataOf(object).handle = reference;
  return object;
}

HostObject MovieMetaDataXKT(HostObject self) {
  qt::Movie movie = MovieOf(self);
  if (movie == nullptr) return nullptr;
  // The movie has no Lasterror written here: the status only decides between an object and nil.
  int32_t status = 0;
  return CopiedMetaData(&status, [movie](qt::QTMetaDataRef* ref) {
    return qt::QTCopyMovieMetaData(QT(), movie, ref);
  });
}

// The track handle goes to QuickTime as it stands, even 0: its answer for
// no track is the Lasterror host code sees.
HostObject TrackMetaDataXKT(HostObject self) {
  if (self == nullptr) return nullptr;
  TrackData& data = TrackDataOf(self);
  data.lastError = kNotCalled;
  // The status is written straight into the track's Lasterror, not the new container's. Capturing
  // `data` by reference is sound because the lambda runs before CopiedMetaData returns.
  return CopiedMetaData(&data.lastError, [&data](qt::QTMetaDataRef* ref) {
    return qt::QTCopyTrackMetaData(QT(), data.track, ref);
  });
}

ClassMembers MetaDataMembers() {
  // The tables are static so that they outlive this call. The properties are given as offsets into
  // MetaDataData, so moving its fields needs no change here.
  static const PropertyDefinition properties[] = {
      DirectProperty("Handle", "Integer", offsetof(MetaDataData, handle)),
      DirectProperty("Lasterror", "Integer", offsetof(MetaDataData, lastError)),
  };
  // Each declaration lists its parameters in the order the function takes them after `self`;
  // change the two together.
  static const MethodDefinition methods[] = {
      ClassMethod(&SetPropertyString, "SetPropertyString(what as string, data as string)"),
      ClassMethod(&SetPropertyMemory,
                  "SetPropertyMemory(what as string, data as memoryblock, offset as integer, size "
                  "as integer)"),
      ClassMethod(&GetPropertyString, "GetPropertyString(what as string) as string"),
      ClassMethod(&GetPropertyMemory, "GetPropertyMemory(what as string) as memoryblock"),
      ClassMethod(&Close, "Close"),
      ClassMethod(&CountItems, "CountItems as integer"),
      ClassMethod(&FirstItem, "FirstItem as QTMetaDataItemXKT"),
      ClassMethod(&NextItem, "NextItem as QTMetaDataItemXKT"),
      ClassMethod(&RemoveItem, "RemoveItem(item as QTMetaDataItemXKT)"),
      ClassMethod(&RemoveItemsWithKey,
                  "RemoveItemsWithKey(StorageFormat as string, KeyFormat as string, Key as "
                  "string)"),
      ClassMethod(&CountItemsWithKey,
                  "CountItemsWithKey(StorageFormat as string, KeyFormat as string, Key as string) "
                  "as integer"),
      ClassMethod(&AddItem,
                  "AddItem(StorageFormat as string, KeyFormat as string, Key as string, Value as "
                  "String, DataType as integer) as QTMetaDataItemXKT"),
  };
  return {properties, methods, &Constructor, &Close};
}

}  // namespace movieinfo
