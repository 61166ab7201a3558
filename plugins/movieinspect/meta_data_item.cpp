// QTMetaDataItemXKT: one item of a metadata object. Its methods answer
// nothing until items are read; no item holds a reference before then.
#include "not_built.h"

namespace movieinspect {
namespace {

using zelk::ClassMethod;
using zelk::DirectProperty;
using zelk::MethodDefinition;
using zelk::PropertyDefinition;

constexpr uint32_t kLastErrorField = 0;

void Nothing(HostObject) {}
void SetString(HostObject, HostString, int32_t) {}
void SetMemory(HostObject, HostObject, int32_t, int32_t, int32_t) {}
void SetPropertyString(HostObject, HostString, HostString) {}
void SetPropertyMemory(HostObject, HostString, HostObject, int32_t, int32_t) {}
HostString GetPropertyString(HostObject, HostString) { return nullptr; }
HostObject GetPropertyMemory(HostObject, HostString) { return nullptr; }
HostString GetString(HostObject) { return nullptr; }
HostObject GetMemory(HostObject) { return nullptr; }

}  // namespace

ClassMembers MetaDataItemMembers() {
  static const PropertyDefinition properties[] = {
      DirectProperty("Lasterror", "Integer", kLastErrorField),
  };
  static const MethodDefinition methods[] = {
      ClassMethod(&Nothing, "Close"),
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
  return {properties, methods, &Nothing, &Nothing};
}

}  // namespace movieinspect
