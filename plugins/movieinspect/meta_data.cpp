// QTMetaDataXKT: a movie's or track's metadata. Its methods answer nothing
// until metadata is read through it; no object holds a metadata reference
// before then.
#include "not_built.h"

namespace movieinspect {
namespace {

using zelk::ClassMethod;
using zelk::DirectProperty;
using zelk::MethodDefinition;
using zelk::PropertyDefinition;

constexpr uint32_t kLastErrorField = 0;
constexpr uint32_t kHandleField = 4;

void Nothing(HostObject) {}
void SetPropertyString(HostObject, HostString, HostString) {}
void SetPropertyMemory(HostObject, HostString, HostObject, int32_t, int32_t) {}
HostString GetPropertyString(HostObject, HostString) { return nullptr; }
HostObject GetPropertyMemory(HostObject, HostString) { return nullptr; }
int32_t CountItems(HostObject) { return 0; }
HostObject NoItem(HostObject) { return nullptr; }
void RemoveItem(HostObject, HostObject) {}
void RemoveItemsWithKey(HostObject, HostString, HostString, HostString) {}
int32_t CountItemsWithKey(HostObject, HostString, HostString, HostString) { return 0; }
HostObject AddItem(HostObject, HostString, HostString, HostString, HostString, int32_t) {
  return nullptr;
}

}  // namespace

ClassMembers MetaDataMembers() {
  static const PropertyDefinition properties[] = {
      DirectProperty("Handle", "Integer", kHandleField),
      DirectProperty("Lasterror", "Integer", kLastErrorField),
  };
  static const MethodDefinition methods[] = {
      ClassMethod(&SetPropertyString, "SetPropertyString(what as string, data as string)"),
      ClassMethod(&SetPropertyMemory,
                  "SetPropertyMemory(what as string, data as memoryblock, offset as integer, size "
                  "as integer)"),
      ClassMethod(&GetPropertyString, "GetPropertyString(what as string) as string"),
      ClassMethod(&GetPropertyMemory, "GetPropertyMemory(what as string) as memoryblock"),
      ClassMethod(&Nothing, "Close"),
      ClassMethod(&CountItems, "CountItems as integer"),
      ClassMethod(&NoItem, "FirstItem as QTMetaDataItemXKT"),
      ClassMethod(&NoItem, "NextItem as QTMetaDataItemXKT"),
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
  return {properties, methods, &Nothing, &Nothing};
}

}  // namespace movieinspect
