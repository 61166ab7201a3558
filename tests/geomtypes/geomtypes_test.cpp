// Rect and Point, called through their registered declarations.
#include <array>
#include <climits>
#include <cstring>

#include "host_fixture.h"

namespace zelktest {
namespace {

using Edges = std::array<int32_t, 4>;  // Left, Top, Right, Bottom

// Starts a host with the geomtypes plugin and reaches its objects through the host by class and
// member name, so each check passes through the registered declarations. A test that needs other
// host options calls Load again, since SetUp has already loaded the default ones.
class Geometry : public HostTest {
 protected:
  void SetUp() override { Load({}); }
  void Load(HostOptions options) { StartHost(options).LoadPlugin(PluginPath("geomtypes")); }
  ObjectRef NewRect(Edges e) {
    return host().New("Rect", {Value(e[0]), Value(e[1]), Value(e[2]), Value(e[3])});
  }
  ObjectRef NewPoint(int32_t x, int32_t y) { return host().New("Point", {Value(x), Value(y)}); }
  // Reads the edges as four separate properties, in the order NewRect takes them, so that results
  // compare directly with an Edges value.
  Edges EdgesOf(const ObjectRef& r) {
    return {host().Get(r, "Left").AsInteger(), host().Get(r, "Top").AsInteger(),
            host().Get(r, "Right").AsInteger(), host().Get(r, "Bottom").AsInteger()};
  }
  std::array<int32_t, 2> XY(const ObjectRef& p) {
    return {host().Get(p, "x").AsInteger(), host().Get(p, "y").AsInteger()};
  }
};

TEST_F(Geometry, RegistersPointThenRectWithTheValueClassFlag) {
  for (auto version : {std::optional<double>(), std::optional<double>(3.9),
                       std::optional<double>(5.8), std::optional<double>(5.9)}) {
    Load({.version = version});
    std::vector<std::string> registered;
    // Events are kept in the order they happened, so the comparison below also fixes that Point is
    // registered before Rect.
    for (const auto& e : host().Events())
      if (e.kind == zelk::simhost::HostEvent::Kind::kCall && e.routine == "PluginRegisterClass")
        registered.push_back(e.detail);
    EXPECT_EQ(registered, (std::vector<std::string>{"Point", "Rect"}));
    // The exact call list is compared only when a version is set; the run without one checks the
    // registered classes alone.
    if (version) {
      // The entry asks for the version once; each registration reads it again.
      EXPECT_EQ(host().CalledRoutines(),
                (std::vector<std::string>{"RegisterPluginVersion", "ZELKGetZKVersion",
                                          "ZELKGetZKVersion", "PluginRegisterClass",
                                          "ZELKGetZKVersion", "PluginRegisterClass"}));
    }
    for (const char* name : {"Point", "Rect"}) {
      const auto* cls = host().FindClass(name);
      ASSERT_NE(cls, nullptr) << name;
      EXPECT_EQ(cls->record->flags & 4u, 4u);
      // An unset version counts as 0 here and so expects the 12-byte record.
      EXPECT_EQ(cls->methodRecordBytes, version.value_or(0) >= 5.9 ? 16u : 12u);
      for (const auto& p : cls->properties) EXPECT_EQ(p.flags, 4u) << p.name;
      // Method flags are compared only from 5.9 on, where the records are 16 bytes long.
      if (version.value_or(0) >= 5.9) {
        for (const auto& m : cls->methods) EXPECT_EQ(m.flags, 4u) << m.text;
      }
    }
    EXPECT_EQ(host().FindClass("Point")->methods.size(), 3u);
    EXPECT_EQ(host().FindClass("Rect")->methods.size(), 10u);
    EXPECT_EQ(host().FindClass("Rect")->methods[3].text, "Offset(dx as Integer, dy as Integer)");
    EXPECT_TRUE(host().Problems().empty()) << Lines(host().Problems());
  }
}

// The two versions put the instance data at different offsets, 28 for 5.2 and 24 for 5.5. Plugin
// code that took the offset as a constant would fail one of the two rounds.
TEST_F(Geometry, FieldsLieAtTheOffsetTheHostWrote) {
  for (double version : {5.2, 5.5}) {
    Load({.version = version});
    ObjectRef r = NewRect({1, 2, 3, 4});
    const auto* cls = host().FindClass("Rect");
    const uint32_t offset = version == 5.2 ? 28 : 24;
    EXPECT_EQ(cls->record->instanceDataOffset, offset);
    Edges raw;
    // Copies the four edges straight out of the object's memory, past the property getters, so a
    // wrong offset can't be hidden by a getter and setter that share the same mistake.
    std::memcpy(raw.data(), static_cast<char*>(r.get()) + offset, sizeof raw);
    EXPECT_EQ(raw, (Edges{1, 2, 3, 4}));
    host().Set(r, "Bottom", Value(40));
    // Bottom was just set to 40 and Top is 2, so Height must give 38. The property write and the
    // routine's read therefore have to meet in the same memory.
    EXPECT_EQ(host().Get(r, "Height"), Value(38)) << "direct field and routine agree";
  }
}

// Covers the forms with no arguments, with four integers and with two points. Edges are stored as
// given, even when Right is less than Left, as in (10, 20, 5, 1).
TEST_F(Geometry, ConstructorsFillTheFieldsInOrder) {
  EXPECT_EQ(EdgesOf(host().New("Rect")), (Edges{0, 0, 0, 0}));
  EXPECT_EQ(EdgesOf(NewRect({10, 20, 5, 1})), (Edges{10, 20, 5, 1})) << "no swapping";
  ObjectRef fromPoints = host().New("Rect", {Value(NewPoint(1, 2)), Value(NewPoint(-3, 4))});
  EXPECT_EQ(EdgesOf(fromPoints), (Edges{1, 2, -3, 4}));
  EXPECT_EQ(XY(host().New("Point")), (std::array<int32_t, 2>{0, 0}));
  EXPECT_EQ(XY(NewPoint(-7, 9)), (std::array<int32_t, 2>{-7, 9}));
}

// Width is Right minus Left and may be negative: 0 - 5 gives -5. Setting it to 10 puts Right at 5
// + 10 = 15, and setting Height to 3 puts Bottom at 8, while Left and Top stay at 5.
TEST_F(Geometry, WidthAndHeightMoveOnlyTheFarEdge) {
  ObjectRef r = NewRect({5, 5, 0, 0});
  EXPECT_EQ(host().Get(r, "Width"), Value(-5));
  EXPECT_EQ(host().Get(r, "Height"), Value(-5));
  host().Set(r, "Width", Value(10));
  host().Set(r, "Height", Value(3));
  EXPECT_EQ(EdgesOf(r), (Edges{5, 5, 15, 8}));
}

struct InsetCase {
  Edges before;
  int32_t x, y;
  Edges after;
};

// The sign of the inset is ignored, so -2 shrinks a side just as 2 does. A result without area
// becomes (0, 0, 0, 0) and doesn't keep its position; this also holds for (3, 3, 1, 9) under an
// inset of zero.
TEST_F(Geometry, InsetShrinksByTheMagnitudeAndEmptiesToZero) {
  const InsetCase cases[] = {
      {{0, 0, 10, 10}, 2, 3, {2, 3, 8, 7}},   {{0, 0, 10, 10}, -2, -3, {2, 3, 8, 7}},
      {{0, 0, 10, 10}, 5, 0, {0, 0, 0, 0}},  // (5, 0, 5, 10) is empty
      {{0, 0, 10, 10}, 0, -2, {0, 2, 10, 8}}, {{0, 0, 10, 10}, 0, 0, {0, 0, 10, 10}},
      {{3, 3, 1, 9}, 0, 0, {0, 0, 0, 0}},  // already empty
  };
  for (const auto& c : cases) {
    ObjectRef r = NewRect(c.before);
    host().Invoke(r, "Inset", {Value(c.x), Value(c.y)});
    EXPECT_EQ(EdgesOf(r), c.after) << "Inset(" << c.x << ", " << c.y << ")";
  }
}

// Right starts at INT_MAX, so adding 1 must wrap to INT_MIN, without clamping and without an
// error.
TEST_F(Geometry, OffsetMovesAllEdgesWithWrapAround) {
  ObjectRef r = NewRect({0, 0, INT_MAX, 10});
  host().Invoke(r, "Offset", {Value(1), Value(-2)});
  EXPECT_EQ(EdgesOf(r), (Edges{1, -2, INT_MIN, 8}));
}

// The point (10, 10) lies on Right and Bottom and still counts as inside; 11 and -1 are the first
// values beyond an edge.
TEST_F(Geometry, ContainsIncludesAllFourEdges) {
  ObjectRef r = NewRect({0, 0, 10, 10});
  const struct {
    int32_t x, y;
    bool inside;
  } cases[] = {{10, 10, true}, {0, 0, true}, {11, 5, false}, {5, -1, false}, {5, 5, true}};
  // Each point is asked for twice, as two integers and as a Point, because Contains is called in
  // both forms and they must agree.
  for (const auto& c : cases) {
    EXPECT_EQ(host().Invoke(r, "Contains", {Value(c.x), Value(c.y)}), Value(c.inside))
        << c.x << "," << c.y;
    EXPECT_EQ(host().Invoke(r, "Contains", {Value(NewPoint(c.x, c.y))}), Value(c.inside))
        << "point " << c.x << "," << c.y;
  }
}

// Equal edges are already empty, as Left and Right are in (0, 0, 0, 5). One unit each way is
// enough to be non-empty.
TEST_F(Geometry, IsEmptyWhenAnEdgeDoesNotPassItsOpposite) {
  EXPECT_EQ(host().Invoke(NewRect({0, 0, 0, 5}), "IsEmpty"), Value(true));
  EXPECT_EQ(host().Invoke(NewRect({3, 3, 1, 9}), "IsEmpty"), Value(true));
  EXPECT_EQ(host().Invoke(NewRect({0, 0, 1, 1}), "IsEmpty"), Value(false));
}

// The union takes the smaller Left and Top and the larger Right and Bottom: 0, -5, 20 and 10 here.
// It comes back as a new object, so both operands are read again afterwards.
TEST_F(Geometry, UnionAndEqualLeaveTheirOperandsAlone) {
  ObjectRef a = NewRect({0, 0, 10, 10});
  ObjectRef b = NewRect({5, -5, 20, 5});
  Value u = host().Invoke(a, "Union", {Value(b)});
  EXPECT_EQ(EdgesOf(u.AsObject()), (Edges{0, -5, 20, 10}));
  EXPECT_EQ(EdgesOf(a), (Edges{0, 0, 10, 10}));
  EXPECT_EQ(EdgesOf(b), (Edges{5, -5, 20, 5}));
  // A count of 2 would mean that the plugin kept a reference of its own, and the rectangle would
  // never be freed.
  EXPECT_EQ(host().ReferenceCount(u.Object()), 1) << "one reference, for the host";
  EXPECT_EQ(host().Invoke(a, "Equal", {Value(NewRect({0, 0, 10, 10}))}), Value(true));
  EXPECT_EQ(host().Invoke(a, "Equal", {Value(b)}), Value(false));
}

// The sum is a separate object, so p and q must read the same after the call. Each coordinate
// wraps like Offset: INT_MAX + 1 gives INT_MIN.
TEST_F(Geometry, OperatorAddMakesANewPoint) {
  ObjectRef p = NewPoint(2, 3);
  ObjectRef q = NewPoint(-5, 1);
  Value sum = host().Invoke(p, "Operator_Add", {Value(q)});
  EXPECT_EQ(XY(sum.AsObject()), (std::array<int32_t, 2>{-3, 4}));
  EXPECT_EQ(XY(p), (std::array<int32_t, 2>{2, 3}));
  EXPECT_EQ(XY(q), (std::array<int32_t, 2>{-5, 1}));
  Value wrapped = host().Invoke(NewPoint(INT_MAX, 0), "Operator_Add", {Value(NewPoint(1, 0))});
  EXPECT_EQ(XY(wrapped.AsObject())[0], INT_MIN);
}

// Comparing addresses isn't enough, so a field of each copy is changed and the original is read
// again.
TEST_F(Geometry, CloneIsADistinctObject) {
  ObjectRef p = NewPoint(4, 5);
  ObjectRef copy = host().Get(p, "Clone").AsObject();
  ASSERT_NE(copy.get(), p.get());
  host().Set(copy, "x", Value(99));
  EXPECT_EQ(XY(p), (std::array<int32_t, 2>{4, 5}));
  ObjectRef r = NewRect({1, 2, 3, 4});
  ObjectRef rectCopy = host().Get(r, "Clone").AsObject();
  host().Set(rectCopy, "Left", Value(-1));
  EXPECT_EQ(EdgesOf(rectCopy), (Edges{-1, 2, 3, 4}));
  EXPECT_EQ(EdgesOf(r), (Edges{1, 2, 3, 4}));
  EXPECT_THROW(host().Set(r, "Clone", Value(rectCopy)), zelk::simhost::HostError) << "read-only";
}

// A nil argument gives nil where an object is returned and false where a boolean is, with no
// exception raised.
TEST_F(Geometry, NilArgumentsGiveNilOrFalseAndTouchNothing) {
  ObjectRef r = NewRect({1, 2, 3, 4});
  EXPECT_EQ(host().Invoke(r, "Union", {Value(Nil{})}), Value(Nil{}));
  EXPECT_EQ(host().Invoke(r, "Equal", {Value(Nil{})}), Value(false));
  EXPECT_EQ(host().Invoke(r, "Contains", {Value(Nil{})}), Value(false));
  EXPECT_EQ(host().Invoke(NewPoint(1, 1), "Operator_Add", {Value(Nil{})}), Value(Nil{}));
  // One nil point leaves the whole rectangle at zero; the valid second point isn't used for Right
  // and Bottom.
  ObjectRef fromNil = host().New("Rect", {Value(Nil{}), Value(NewPoint(5, 6))});
  EXPECT_EQ(EdgesOf(fromNil), (Edges{0, 0, 0, 0}));
  EXPECT_EQ(EdgesOf(r), (Edges{1, 2, 3, 4}));
}

TEST_F(Geometry, NoNewObjectWhenTheHostCannotMakeOne) {
  // Withdrawn after the plugin has loaded. The host can still make objects itself, as the NewRect
  // and NewPoint calls below show, while the plugin's attempts to make one must end in nil.
  host().Withdraw("PluginNewInstance");
  ObjectRef r = NewRect({1, 2, 3, 4});
  EXPECT_EQ(host().Get(r, "Clone"), Value(Nil{}));
  EXPECT_EQ(host().Invoke(r, "Union", {Value(NewRect({0, 0, 1, 1}))}), Value(Nil{}));
  EXPECT_EQ(host().Invoke(NewPoint(1, 1), "Operator_Add", {Value(NewPoint(1, 1))}), Value(Nil{}));
  EXPECT_EQ(EdgesOf(r), (Edges{1, 2, 3, 4}));
}

}  // namespace
}  // namespace zelktest
