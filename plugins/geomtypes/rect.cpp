// Rect: an integer rectangle given by its four edges, with no invariant
// between them; only Inset normalises (an empty result becomes all zeros).
#include <algorithm>
#include <iterator>

#include "geometry.h"

namespace geomtypes {
namespace {

bool IsEmptyRect(const RectData& r) { return r.right <= r.left || r.bottom <= r.top; }

HostObject NewRect(RectData fields) {
  HostObject rect = zelk::host::PluginNewInstance("Rect");
  if (rect != nullptr) RectOf(rect) = fields;
  return rect;
}

void RectEmpty(HostObject self) { RectOf(self) = {0, 0, 0, 0}; }

void RectFromEdges(HostObject self, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  RectOf(self) = {x1, y1, x2, y2};
}

void RectFromPoints(HostObject self, HostObject p1, HostObject p2) {
  if (p1 == nullptr || p2 == nullptr) return;
  const PointData& a = PointOf(p1);
  const PointData& b = PointOf(p2);
  RectOf(self) = {a.x, a.y, b.x, b.y};
}

void Offset(HostObject self, int32_t dx, int32_t dy) {
  RectData& r = RectOf(self);
  r = {WrapAdd(r.left, dx), WrapAdd(r.top, dy), WrapAdd(r.right, dx), WrapAdd(r.bottom, dy)};
}

// Moves both edges inwards by the magnitude of `amount`, whatever its sign.
void InsetEdges(int32_t& low, int32_t& high, int32_t amount) {
  if (amount > 0) {
    low = WrapAdd(low, amount);
    high = WrapSub(high, amount);
  } else if (amount < 0) {
    low = WrapSub(low, amount);
    high = WrapAdd(high, amount);
  }
}

void Inset(HostObject self, int32_t x, int32_t y) {
  RectData& r = RectOf(self);
  InsetEdges(r.left, r.right, x);
  InsetEdges(r.top, r.bottom, y);
  if (IsEmptyRect(r)) r = {0, 0, 0, 0};
}

bool ContainsXY(HostObject self, int32_t x, int32_t y) {
  const RectData& r = RectOf(self);
  return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

bool ContainsPoint(HostObject self, HostObject pt) {
  if (pt == nullptr) return false;
  const PointData& p = PointOf(pt);
  return ContainsXY(self, p.x, p.y);
}

bool IsEmpty(HostObject self) { return IsEmptyRect(RectOf(self)); }

HostObject Union(HostObject self, HostObject r2) {
  if (r2 == nullptr) return nullptr;
  const RectData& a = RectOf(self);
  const RectData& b = RectOf(r2);
  return NewRect({std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom)});
}

bool Equal(HostObject self, HostObject r2) {
  if (r2 == nullptr) return false;
  const RectData& a = RectOf(self);
  const RectData& b = RectOf(r2);
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int32_t WidthGetter(HostObject self, int32_t /*param*/) {
  return WrapSub(RectOf(self).right, RectOf(self).left);
}
void WidthSetter(HostObject self, int32_t /*param*/, int32_t value) {
  RectOf(self).right = WrapAdd(RectOf(self).left, value);
}
int32_t HeightGetter(HostObject self, int32_t /*param*/) {
  return WrapSub(RectOf(self).bottom, RectOf(self).top);
}
void HeightSetter(HostObject self, int32_t /*param*/, int32_t value) {
  RectOf(self).bottom = WrapAdd(RectOf(self).top, value);
}
HostObject CloneGetter(HostObject self, int32_t /*param*/) { return NewRect(RectOf(self)); }

constexpr uint32_t kFlags = zelk::kValueClassFlag;
using zelk::kDirectAccess;
using zelk::RoutineOf;

const zelk::PropertyDefinition kProperties[] = {
    {nullptr, "Left", "Integer", kFlags, kDirectAccess, kDirectAccess, 0, {}},
    {nullptr, "Top", "Integer", kFlags, kDirectAccess, kDirectAccess, 4, {}},
    {nullptr, "Right", "Integer", kFlags, kDirectAccess, kDirectAccess, 8, {}},
    {nullptr, "Bottom", "Integer", kFlags, kDirectAccess, kDirectAccess, 12, {}},
    {nullptr, "Width", "Integer", kFlags, RoutineOf(&WidthGetter), RoutineOf(&WidthSetter), 0, {}},
    {nullptr,
     "Height",
     "Integer",
     kFlags,
     RoutineOf(&HeightGetter),
     RoutineOf(&HeightSetter),
     0,
     {}},
    {nullptr, "Clone", "Rect", kFlags, RoutineOf(&CloneGetter), nullptr, 0, {}},
};

const zelk::MethodDefinition kMethods[] = {
    {RoutineOf(&RectEmpty), nullptr, "Rect()", kFlags},
    {RoutineOf(&RectFromEdges), nullptr,
     "Rect(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)", kFlags},
    {RoutineOf(&RectFromPoints), nullptr, "Rect(p1 as Point,p2 as Point)", kFlags},
    {RoutineOf(&Offset), nullptr, "Offset(dx as Integer, dy as Integer)", kFlags},
    {RoutineOf(&Inset), nullptr, "Inset(x as Integer, y as Integer)", kFlags},
    {RoutineOf(&ContainsXY), nullptr, "Contains(x as Integer, y as Integer) as Boolean", kFlags},
    {RoutineOf(&ContainsPoint), nullptr, "Contains(pt as Point) as Boolean", kFlags},
    {RoutineOf(&IsEmpty), nullptr, "IsEmpty() as Boolean", kFlags},
    {RoutineOf(&Union), nullptr, "Union(r2 as Rect) as Rect", kFlags},
    {RoutineOf(&Equal), nullptr, "Equal(r2 as Rect) as Boolean", kFlags},
};

}  // namespace

zelk::ClassDefinition gRectClass = {
    .version = zelk::kInterfaceVersion8,
    .name = "Rect",
    .instanceDataSize = sizeof(RectData),
    .properties = kProperties,
    .propertyCount = std::size(kProperties),
    .methods = kMethods,
    .methodCount = std::size(kMethods),
};

RectData& RectOf(HostObject object) {
  return *reinterpret_cast<RectData*>(static_cast<char*>(object) + gRectClass.instanceDataOffset);
}

}  // namespace geomtypes
