// Point: an integer position with direct x and y fields.

#include "geometry.h"
#include "zelk/declared.h"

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

// Adds field by field into a new Point and leaves both operands as they were: (3, 4) plus (10, -6)
// gives (13, -2). A nil right operand gives nil, as does a host that cannot make the result.
HostObject OperatorAdd(HostObject self, HostObject rval) {
  if (rval == nullptr) return nullptr;
  const PointData& a = PointOf(self);
  const PointData& b = PointOf(rval);
  return NewPoint({WrapAdd(a.x, b.x), WrapAdd(a.y, b.y)});
}

HostObject CloneGetter(HostObject self, int32_t /*param*/) { return NewPoint(PointOf(self)); }

constexpr uint32_t kFlags = zelk::kValueClassFlag;
constexpr auto kReadWrite = zelk::FieldAccess::kReadWrite;

// The numbers 0 and 4 are the byte offsets of x and y in PointData. The size assertion in the
// header would not notice the two fields being swapped, so change both places together.
const zelk::PropertyDefinition kProperties[] = {
    zelk::DirectProperty("x", "Integer", 0, kReadWrite, kFlags),
    zelk::DirectProperty("y", "Integer", 4, kReadWrite, kFlags),
    zelk::ReadOnlyProperty("Clone", "Point", &CloneGetter, 0, kFlags),
};

const zelk::MethodDefinition kMethods[] = {
    zelk::ClassMethod(&PointEmpty, "Point()", kFlags),
    zelk::ClassMethod(&PointFromXY, "Point(x as Integer,y as Integer)", kFlags),
    zelk::ClassMethod(&OperatorAdd, "Operator_Add(rval as Point) as Point", kFlags),
};

}  // namespace

zelk::ClassDefinition gPointClass = zelk::ClassRecord8({
    .name = "Point",
    .instanceDataSize = sizeof(PointData),
    .properties = kProperties,
    .methods = kMethods,
});

// The offset is read from the class record at each call, so this works once the host has
// registered the class. There is no nil check here: callers test an object argument first.
PointData& PointOf(HostObject object) {
  return *reinterpret_cast<PointData*>(static_cast<char*>(object) + gPointClass.instanceDataOffset);
}

}  // namespace geomtypes
