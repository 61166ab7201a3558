// The declaration forms plugins register, and what does not parse.
#include "zelk/simhost/declaration.h"

#include <gtest/gtest.h>

namespace {

using zelk::simhost::Describe;
using zelk::simhost::ParseConstant;
using zelk::simhost::ParseDeclaration;

// Each text is parsed and printed back, and the print is compared with one canonical spelling:
// "As" and "ByRef" take capitals and a comma is followed by one space, while type names keep the
// case they were written in ("integer" stays "integer").
TEST(Declaration, ParsesEveryRegisteredForm) {
  const struct {
    const char* text;
    const char* canonical;
  } cases[] = {
      {"Union(r2 as Rect) as Rect", "Union(r2 As Rect) As Rect"},
      {"IsEmpty() as Boolean", "IsEmpty() As Boolean"},
      {"Rect()", "Rect()"},
      {"Rect(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)",
       "Rect(x1 As Integer, y1 As Integer, x2 As Integer, y2 As Integer)"},
      {"Offset(dx as Integer, dy as Integer)", "Offset(dx As Integer, dy As Integer)"},
      {"Duration as integer", "Duration As integer"},
      {"Close", "Close"},
      {"GetUserData(udType As String, index As Integer, ByRef value As String) As Boolean",
       "GetUserData(udType As String, index As Integer, ByRef value As String) As Boolean"},
      {"NextInterestingTimeXKT(byref time as integer, byref duration as integer) as boolean",
       "NextInterestingTimeXKT(ByRef time As integer, ByRef duration As integer) As boolean"},
      {"SelectCompressionSettings(testImage as Picture = nil) As Boolean",
       "SelectCompressionSettings(testImage As Picture = nil) As Boolean"},
      {"Sepia(p as Picture, amount as Integer, mask as Picture, progress as IProgressHandler) as "
       "Picture",
       "Sepia(p As Picture, amount As Integer, mask As Picture, progress As IProgressHandler) As "
       "Picture"},
  };
  for (const auto& c : cases) {
    auto declaration = ParseDeclaration(c.text);
    // Stops the whole test at the first text that does not parse, because the next line
    // dereferences the result.
    ASSERT_TRUE(declaration) << c.text;
    EXPECT_EQ(Describe(*declaration), c.canonical);
  }
}

// Three parameters cover the three kinds: plain, by reference, and optional.
TEST(Declaration, KnowsByRefDefaultsAndRequiredCounts) {
  auto d = ParseDeclaration("F(a as Integer, ByRef b as Double, c as Picture = nil)");
  ASSERT_TRUE(d);
  // Must be an ASSERT: the lines below index up to parameters[2].
  ASSERT_EQ(d->parameters.size(), 3u);
  EXPECT_FALSE(d->parameters[0].byRef);
  EXPECT_TRUE(d->parameters[1].byRef);
  // The default is kept as its source text, not as a value.
  EXPECT_EQ(d->parameters[2].defaultValue, "nil");
  // a and b have no default and c has one, so 2 of the 3 are required.
  EXPECT_EQ(d->RequiredCount(), 2u);
  EXPECT_FALSE(d->result);
  auto getter = ParseDeclaration("TrackID as integer");
  ASSERT_TRUE(getter);
  // This flag tells "TrackID as integer" from a form with an empty list such as "IsEmpty() as
  // Boolean".
  EXPECT_FALSE(getter->hasParameterList);
  EXPECT_EQ(getter->result, "integer");
}

// Columns count from 1. In "F(x Integer)" the word found in place of "as" starts at 5; text that
// ends too early gives the column past its end, so the six characters of "F() as" give 7. A
// required parameter after an optional one is noticed once it has been read whole, at the ")" in
// column 33.
TEST(Declaration, RefusesMalformedTextWithAPosition) {
  const struct {
    const char* text;
    size_t column;
  } cases[] = {
      {"", 1},
      {"F(x Integer)", 5},                        // missing 'as'
      {"F(x as Integer", 15},                     // unclosed list
      {"F(x as Integer,)", 16},                   // empty parameter
      {"F() as", 7},                              // missing result type
      {"F() as Integer extra", 16},               // trailing text
      {"F(a as Integer = 1, b as Integer)", 33},  // required after optional
      {"3D() as Integer", 1},
  };
  for (const auto& c : cases) {
    zelk::simhost::DeclarationError error;
    EXPECT_FALSE(ParseDeclaration(c.text, &error)) << c.text;
    EXPECT_EQ(error.column, c.column) << c.text << ": " << error.message;
    EXPECT_FALSE(error.message.empty());
  }
}

TEST(Declaration, ParsesConstants) {
  auto c = ParseConstant("kVideoMediaType = \"vide\"");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "kVideoMediaType");
  // The quotes belong to the value, so a string constant stays distinct from a bare word.
  EXPECT_EQ(c->value, "\"vide\"");
  EXPECT_TRUE(ParseConstant("kLimit = 42"));
  EXPECT_FALSE(ParseConstant("kLimit"));
  EXPECT_FALSE(ParseConstant("= 3"));
}

}  // namespace
