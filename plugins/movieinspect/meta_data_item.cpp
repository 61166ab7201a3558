// QTMetaDataItemXKT: one item of a metadata container, its value and its
// properties. It keeps the metadata alive on its own (a retained reference)
// and its container object too.
#include "conversions.h"
#include "meta_data.h"
#include "zelk/declared.h"

namespace movieinfo {
namespace {

using zelk::ClassMethod;
using zelk::DirectProperty;
using zelk::MethodDefinition;
using zelk::PropertyDefinition;
namespace qt = zelkqt;

// Gives scripts read and write access to one metadata item, both its value and its coded
// properties. An accessor starts at Begin, which puts this -1 in lastError and hands back the
// retained handle; QuickTime's status then replaces it, so a -1 left behind usually means the call
// stopped early. Strings and memory blocks are first reduced to Bytes, so both kinds share one
// setter. NewMetaDataItemObject takes the references and Close gives them back, after which the
// accessors end at Begin.
constexpr int32_t kNotCalled = -1;

// The item's reference with Lasterror at -1; null when it has none.
qt::QTMetaDataRef Begin(HostObject self) {
  MetaDataItemData& data = MetaDataItemOf(self);
  data.lastError = kNotCalled;
  return data.handle;
}

// Sets nothing, because NewMetaDataItemObject fills the fields once the instance exists.
void Constructor(HostObject) {}
// Serves both as the script's Close and as the partner of Constructor in the returned members, so
// it may run twice on one object. Nulling each field after its release makes the second run do
// nothing.
void Close(HostObject self) {
  MetaDataItemData& data = MetaDataItemOf(self);
  if (data.handle != nullptr) {
    qt::QTMetaDataRelease(QT(), data.handle);
    data.handle = nullptr;
  }
  if (data.owner != nullptr) {
    Host<abi::UnlockObject>(data.owner);
    data.owner = nullptr;
  }
}

// A nil string arrives as no data with size 0 and is still passed on, so QuickTime's status
// decides the outcome.
void SetValue(HostObject self, const Bytes& value, int32_t dataType) {
  qt::QTMetaDataRef ref = Begin(self);
  if (ref == nullptr) return;
  MetaDataItemData& data = MetaDataItemOf(self);
  data.lastError = qt::QTMetaDataSetItem(QT(), ref, data.item, value.data, uint32_t(value.size),
                                         uint32_t(dataType));
}
void SetString(HostObject self, HostString value, int32_t dataType) {
  SetValue(self, BytesOfString(value), dataType);
}
// A range that cannot lie in the block leaves Lasterror at -1 and changes nothing.
void SetMemory(HostObject self, HostObject block, int32_t offset, int32_t size, int32_t dataType) {
  Bytes bytes;
  if (!BytesOfBlock(block, offset, size, &bytes)) {
    // Called for its reset alone: without it Lasterror would still show the status of an earlier
    // call.
    Begin(self);
    return;
  }
  SetValue(self, bytes, dataType);
}

void SetProperty(HostObject self, HostString what, const Bytes& value) {
  qt::QTMetaDataRef ref = Begin(self);
  if (ref == nullptr) return;
  MetaDataItemData& data = MetaDataItemOf(self);
  data.lastError =
      qt::QTMetaDataSetItemProperty(QT(), ref, data.item, qt::kPropertyClass_MetaDataItem,
                                    CodeFromString(what), uint32_t(value.size), value.data);
}
void SetPropertyString(HostObject self, HostString what, HostString value) {
  SetProperty(self, what, BytesOfString(value));
}
void SetPropertyMemory(HostObject self, HostString what, HostObject block, int32_t offset,
                       int32_t size) {
  Bytes bytes;
  if (!BytesOfBlock(block, offset, size, &bytes)) {
    Begin(self);
    return;
  }
  SetProperty(self, what, bytes);
}

template <class Result>
Result PropertyAs(HostObject self, HostString what) {
  qt::QTMetaDataRef ref = Begin(self);
  if (ref == nullptr) return nullptr;
  MetaDataItemData& data = MetaDataItemOf(self);
  // The non-null item pointer selects the item's property rather than the container's, and the
  // status is written straight into this instance through the lastError pointer.
  return ReadPropertyAs<Result>(&data.lastError, ref, &data.item, what);
}
HostString GetPropertyString(HostObject self, HostString what) {
  return PropertyAs<HostString>(self, what);
}
HostObject GetPropertyMemory(HostObject self, HostString what) {
  return PropertyAs<HostObject>(self, what);
}

// The value: its size first, then the bytes into a buffer of that size.
template <class Result>
Result ValueAs(HostObject self) {
  qt::QTMetaDataRef ref = Begin(self);
  if (ref == nullptr) return nullptr;
  MetaDataItemData& data = MetaDataItemOf(self);
  uint32_t size = 0;
  // Asks for the size alone, hence the null buffer. The status is dropped here because the second
  // call's status is the one kept.
  qt::QTMetaDataGetItemValue(QT(), ref, data.item, nullptr, 0, &size);
  Scratch buffer(size);
  uint32_t used = 0;
  ReadBack read;
  read.status =
      qt::QTMetaDataGetItemValue(QT(), ref, data.item, buffer.data(), buffer.size(), &used);
  data.lastError = read.status;
  read.bytes = buffer.data();
  // Cuts the reported length to what the buffer holds: with 32 bytes of buffer and used at 40,
  // length is 32, so the conversion does not read past the end.
  read.length = int32_t(std::min(used, buffer.size()));
  // The result is built while buffer still exists. A nil result with Lasterror 0 can mean an empty
  // value rather than a failed read.
  if constexpr (std::is_same_v<Result, HostString>) {
    return StringOf(read);
  } else {
    return MemoryBlockOf(read);
  }
}
HostString GetString(HostObject self) { return ValueAs<HostString>(self); }
HostObject GetMemory(HostObject self) { return ValueAs<HostObject>(self); }

}  // namespace

HostObject NewMetaDataItemObject(HostObject owner, qt::QTMetaDataRef reference,
                                 qt::QTMetaDataItem item) {
  if (owner == nullptr || reference == nullptr) return nullptr;
  HostObject object = Host<abi::NewInstance>("QTMetaDataItemXKT");
  if (object == nullptr) return nullptr;
  MetaDataItemData& data = MetaDataItemOf(object);
  // Both references are taken after the instance exists, so the early returns above have nothing
  // to give back. Close undoes this lock and the retain below.
  Host<abi::LockObject>(owner);
  data.owner = owner;
  data.item = item;
  data.handle = qt::QTMetaDataRetain(QT(), reference);
  return object;
}

ClassMembers MetaDataItemMembers() {
  static const PropertyDefinition properties[] = {
      DirectProperty("Lasterror", "Integer", offsetof(MetaDataItemData, lastError)),
  };
  static const MethodDefinition methods[] = {
      ClassMethod(&Close, "Close"),
      ClassMethod(&SetString, "SetString(data as string, datatype as integer)"),
      ClassMethod(&SetMemory,
                  "SetMemory(data as memoryblock, offset as integer, size as integer, datatype as "
                  "integer)"),
      ClassMethod(&SetPropertyString, "SetPropertyString(what as string, data as string)"),
      ClassMethod(&SetPropertyMemory,
                  "SetPropertyMemory(what as string, data as memoryblock, offset as integer, size "
                  "as integer)"),
      ClassMethod(&GetPropertyString, "GetPropertyString(what as string) as string"),
      ClassMethod(&GetPropertyMemory, "GetPropertyMemory(what as string) as memoryblock"),
      ClassMethod(&GetString, "GetString as string"),
      ClassMethod(&GetMemory, "GetMemory as memoryblock"),
  };
  return {properties, methods, &Constructor, &Close};
}

}  // namespace movieinfo
