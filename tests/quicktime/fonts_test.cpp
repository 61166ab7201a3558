// The font manager: numbers by name and the metrics of the current text.
#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

using FontTest = QuickTimeTest;

// The length byte comes first and no terminator follows: "Monaco" becomes 6 and then its six
// letters. An empty name is the single byte 0.
std::vector<uint8_t> PascalName(const std::string& name) {
  std::vector<uint8_t> p = {uint8_t(name.size())};
  p.insert(p.end(), name.begin(), name.end());
  return p;
}

// A name has to match in full but not in case: "monaco" finds 4 as "Monaco" does, while the prefix
// "Monac" gives 0.
TEST_F(FontTest, FontNumbersByName) {
  struct Case {
    const char* name;
    int16_t number;
  } cases[] = {{"System", kSystemFontNumber},
               {"Monaco", 4},
               {"monaco", 4},
               {"Geneva", 3},
               {"Courier", 22},
               {"Monac", 0},
               {"", 0},
               {"No Such Font", 0}};
  for (const Case& c : cases) {
    // Starts at -1 so that an expected 0 must have been written by the call.
    int16_t number = -1;
    GetFNum(qt, PascalName(c.name).data(), &number);
    EXPECT_EQ(number, c.number) << c.name;
  }
  uint8_t name[256] = {};
  GetFontName(qt, 4, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Monaco");
  // The buffer still holds "Monaco" here, so the zero length shows that the call cleared it.
  GetFontName(qt, 999, name);
  EXPECT_EQ(name[0], 0) << "no name for an unknown number";
}

TEST_F(FontTest, MetricsOfTheCurrentFaceAndSize) {
  // Size 0 measures like size 12, and face 16 adds one to the descent alone.
  struct Case {
    int16_t size, face;
    int16_t ascent, descent;
  } cases[] = {
      {12, 0, 9, 3}, {0, 0, 9, 3}, {10, 0, 8, 3}, {24, 0, 18, 6}, {9, 0, 7, 3}, {12, 16, 9, 4},
  };
  for (const Case& c : cases) {
    TextFont(qt, 4);
    TextFace(qt, c.face);
    TextSize(qt, c.size);
    FontInfo info{};
    GetFontInfo(qt, &info);
    EXPECT_EQ(info.ascent, c.ascent) << c.size << "/" << c.face;
    EXPECT_EQ(info.descent, c.descent) << c.size << "/" << c.face;
  }
  TextFace(qt, 0);
  TextSize(qt, 12);
}

}  // namespace
}  // namespace zelkqt::test
