// Rect: an integer rectangle given by its four edges, with no invariant
// between them; only Inset normalises (an empty result becomes all zeros).
#include <algorithm>

#include "geometry.h"
#include "zelk/declared.h"

namespace geomtypes {
namespace {

// Touching edges count as empty, and so do inverted ones: {5, 0, 5, 10} has no width, {10, 0, 2,
// 10} a negative one.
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

// If either point is nil the fields stay as they were. The points are not sorted: (10, 10) and (2,
// 3) give {10, 10, 2, 3}, which IsEmptyRect reports as empty.
void RectFromPoints(HostObject self, HostObject p1, HostObject p2) {
  if (p1 == nullptr || p2 == nullptr) return;
  const PointData& a = PointOf(p1);
  const PointData& b = PointOf(p2);
  RectOf(self) = {a.x, a.y, b.x, b.y};
}

// Both edges of an axis move by the same amount, so the size is kept: {0, 0, 10, 20} offset by (5,
// -3) becomes {5, -3, 15, 17}.
void Offset(HostObject self, int32_t dx, int32_t dy) {
  RectData& r = RectOf(self);
  r = {WrapAdd(r.left, dx), WrapAdd(r.top, dy), WrapAdd(r.right, dx), WrapAdd(r.bottom, dy)};
}

// Moves both edges inwards by the magnitude of `amount`, whatever its sign.
void InsetEdges(int32_t& low, int32_t& high, int32_t amount) {
  // With edges 0 and 10, an amount of 3 gives 3 and 7. An amount of -3 takes the other branch,
  // where subtracting it raises the low edge and adding it lowers the high one, again giving 3 and
  // 7.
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
  // The test follows both axes, so one collapsed axis clears the whole record, position included:
  // {0, 0, 10, 10} inset by (5, 0) has left and right at 5 and becomes all zeros.
  if (IsEmptyRect(r)) r = {0, 0, 0, 0};
}

bool ContainsXY(HostObject self, int32_t x, int32_t y) {
  const RectData& r = RectOf(self);
  // All four edges are inside, so {0, 0, 10, 10} contains (10, 10). By the same rule {5, 5, 5, 5}
  // contains (5, 5) although IsEmpty is true for it; a rectangle with inverted edges contains no
  // point.
  return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

bool ContainsPoint(HostObject self, HostObject pt) {
  if (pt == nullptr) return false;
  const PointData& p = PointOf(pt);
  return ContainsXY(self, p.x, p.y);
}

bool IsEmpty(HostObject self) { return IsEmptyRect(RectOf(self)); }

// Takes the outermost edges with no special case for an empty operand: {0, 0, 0, 0} joined with
// {10, 10, 20, 20} gives {0, 0, 20, 20}. The operands are not changed.
HostObject Union(HostObject self, HostObject r2) {
  if (r2 == nullptr) return nullptr;
  const RectData& a = RectOf(self);
  const RectData& b = RectOf(r2);
  return NewRect({std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom)});
}

// Compares raw edges, so two empty rectangles at different places are unequal. Nil equals no
// rectangle.
bool Equal(HostObject self, HostObject r2) {
  if (r2 == nullptr) return false;
  const RectData& a = RectOf(self);
  const RectData& b = RectOf(r2);
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Derived from the edges at each read, and negative when they are inverted: left 10 and right 4
// give -6.
int32_t WidthGetter(HostObject self, int32_t /*param*/) {
  return WrapSub(RectOf(self).right, RectOf(self).left);
}
// Keeps the left edge and moves the right one: with left 10, a width of 25 puts right at 35.
// HeightSetter does the same with top and bottom.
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
constexpr auto kReadWrite = zelk::FieldAccess::kReadWrite;

// The direct properties name byte offsets in RectData, in its order left, top, right, bottom.
// Width and Height have no storage, so they go through accessors.
const zelk::PropertyDefinition kProperties[] = {
    zelk::DirectProperty("Left", "Integer", 0, kReadWrite, kFlags),
    zelk::DirectProperty("Top", "Integer", 4, kReadWrite, kFlags),
    zelk::DirectProperty("Right", "Integer", 8, kReadWrite, kFlags),
    zelk::DirectProperty("Bottom", "Integer", 12, kReadWrite, kFlags),
    zelk::Property("Width", "Integer", &WidthGetter, &WidthSetter, 0, kFlags),
    zelk::Property("Height", "Integer", &HeightGetter, &HeightSetter, 0, kFlags),
    zelk::ReadOnlyProperty("Clone", "Rect", &CloneGetter, 0, kFlags),
};

const zelk::MethodDefinition kMethods[] = {
    zelk::ClassMethod(&RectEmpty, "Rect()", kFlags),
    zelk::ClassMethod(&RectFromEdges,
                      "Rect(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)", kFlags),
    zelk::ClassMethod(&RectFromPoints, "Rect(p1 as Point,p2 as Point)", kFlags),
    zelk::ClassMethod(&Offset, "Offset(dx as Integer, dy as Integer)", kFlags),
    zelk::ClassMethod(&Inset, "Inset(x as Integer, y as Integer)", kFlags),
    zelk::ClassMethod(&ContainsXY, "Contains(x as Integer, y as Integer) as Boolean", kFlags),
    zelk::ClassMethod(&ContainsPoint, "Contains(pt as Point) as Boolean", kFlags),
    zelk::ClassMethod(&IsEmpty, "IsEmpty() as Boolean", kFlags),
    zelk::ClassMethod(&Union, "Union(r2 as Rect) as Rect", kFlags),
    zelk::ClassMethod(&Equal, "Equal(r2 as Rect) as Boolean", kFlags),
};

}  // namespace

zelk::ClassDefinition gRectClass = zelk::ClassRecord8({
    .name = "Rect",
    .instanceDataSize = sizeof(RectData),
    .properties = kProperties,
    .methods = kMethods,
});

// Needs a non-nil Rect whose class is already registered, since the offset comes from the class
// record.
RectData& RectOf(HostObject object) {
  return *reinterpret_cast<RectData*>(static_cast<char*>(object) + gRectClass.instanceDataOffset);
}

}  // namespace geomtypes
