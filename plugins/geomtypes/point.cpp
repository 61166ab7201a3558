// Point: an integer position with direct x and y fields.
#include <iterator>

#include "geometry.h"

namespace geomtypes {
namespace {

void PointEmpty(HostObject self) { PointOf(self) = {0, 0}; }

void PointFromXY(HostObject self, int32_t x, int32_t y) { PointOf(self) = {x, y}; }

// A new Point with the given fields, or nil when the host cannot make one.
HostObject NewPoint(PointData fields) {
  HostObject point = zelk::host::PluginNewInstance("Point");
  if (point != nullptr) PointOf(point) = fields;
  return point;
}

HostObject OperatorAdd(HostObject self, HostObject rval) {
  if (rval == nullptr) return nullptr;
  const PointData& a = PointOf(self);
  const PointData& b = PointOf(rval);
  return NewPoint({WrapAdd(a.x, b.x), WrapAdd(a.y, b.y)});
}

HostObject CloneGetter(HostObject self, int32_t /*param*/) { return NewPoint(PointOf(self)); }

constexpr uint32_t kFlags = zelk::kValueClassFlag;
using zelk::kDirectAccess;
using zelk::RoutineOf;

const zelk::PropertyDefinition kProperties[] = {
    {nullptr, "x", "Integer", kFlags, kDirectAccess, kDirectAccess, 0, {}},
    {nullptr, "y", "Integer", kFlags, kDirectAccess, kDirectAccess, 4, {}},
    {nullptr, "Clone", "Point", kFlags, RoutineOf(&CloneGetter), nullptr, 0, {}},
};

const zelk::MethodDefinition kMethods[] = {
    {RoutineOf(&PointEmpty), nullptr, "Point()", kFlags},
    {RoutineOf(&PointFromXY), nullptr, "Point(x as Integer,y as Integer)", kFlags},
    {RoutineOf(&OperatorAdd), nullptr, "Operator_Add(rval as Point) as Point", kFlags},
};

}  // namespace

zelk::ClassDefinition gPointClass = {
    .version = zelk::kInterfaceVersion8,
    .name = "Point",
    .instanceDataSize = sizeof(PointData),
    .properties = kProperties,
    .propertyCount = std::size(kProperties),
    .methods = kMethods,
    .methodCount = std::size(kMethods),
};

PointData& PointOf(HostObject object) {
  return *reinterpret_cast<PointData*>(static_cast<char*>(object) + gPointClass.instanceDataOffset);
}

}  // namespace geomtypes
