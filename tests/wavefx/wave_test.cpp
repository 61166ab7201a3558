// Wave and Pixelate, and the entry of wavefx, called through the host.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "effect_pictures.h"
#include "effect_test.h"

namespace zelktest {
namespace {

using zelk::simhost::HostEvent;

// The effects write colour bytes only, so the fourth byte keeps what a new picture starts with,
// whatever the source, the background or the grid colour holds there.
constexpr uint8_t kUntouchedFourth = zelk::simhost::kNewPictureFourthByte;
constexpr int32_t kBackground = int32_t(0x7F102030);  // shown as blue 30, green 20, red 10
const uint32_t kBackgroundColour = Bgr(0x10, 0x20, 0x30);
constexpr int32_t kGridColour = 0x00ABCDEF;
const uint32_t kGridPixel = Bgr(0xAB, 0xCD, 0xEF);

class WaveEffects : public HostTest {
 protected:
  // At 5.5 the methods are registered and at 5.4 they are not, so a test that loads nothing itself
  // can call both.
  void SetUp() override { Load({.version = 5.5}); }
  void Load(HostOptions options) { StartHost(options).LoadPlugin(PluginPath("wavefx")); }

  Value Wave(const ObjectRef& src, double waves, Value mask = Nil{}, Value progress = Nil{}) {
    return host().Call("Wave", {Value(src), Value(waves), Value(kBackground), mask, progress});
  }
  Value Pixelate(const ObjectRef& src, int32_t size, bool grid, Value mask = Nil{},
                 Value progress = Nil{}) {
    return host().Call("Pixelate",
                       {Value(src), Value(size), Value(grid), Value(kGridColour), mask, progress});
  }
  // A picture whose colour tells its pixel: red the column, green the row.
  ObjectRef Numbered(int32_t width, int32_t height, bool topDown = false) {
    // Here y is the row in memory, so pictures of either row order hold the same rows. Coordinates
    // must stay below 256 to remain distinct. The fourth byte, 0x3C, is not expected in the
    // results.
    return FilledPicture(host(), {width, height, 32, topDown}, [](int32_t x, int32_t y) {
      return Bgr(uint8_t(x), uint8_t(y), 0x55, 0x3C);
    });
  }
  // Either effect with settings that change most pixels: Wave of amplitude
  // 7, or Pixelate in blocks of 3 with a grid.
  Value Either(std::string_view method, const ObjectRef& src, Value mask = Nil{},
               Value progress = Nil{}) {
    return method == "Wave" ? Wave(src, 7, mask, progress) : Pixelate(src, 3, true, mask, progress);
  }
  PictureView View(const ObjectRef& picture) { return *PictureView::Of(host(), picture.get()); }
};

constexpr const char* kMethods[] = {"Wave", "Pixelate"};

// Names the host was asked to find, in order and whether or not they were then called, so that
// binding can be tested apart from calling.
std::vector<std::string> Lookups(const Host& host) {
  std::vector<std::string> out;
  for (const auto& e : host.Events())
    if (e.kind == HostEvent::Kind::kLookup) out.push_back(e.routine);
  return out;
}

TEST_F(WaveEffects, RegistersWaveThenPixelateFrom55OnlyAndNeverTheInterface) {
  EXPECT_EQ(Registrations(host()),
            (std::vector<std::string>{
                "PluginRegisterMethod Wave(src as Picture,waves as Double,backColor as Color,mask "
                "as Picture,progress as IProgressHandler) as Picture",
                "PluginRegisterMethod Pixelate(src as Picture,pixelSize as Integer,renderGrid as "
                "Boolean,gridColor as Color,mask as Picture,progress as IProgressHandler) as "
                "Picture"}));
  // Even looking the routine up, without calling it, counts as a failure.
  for (const auto& name : Lookups(host())) EXPECT_NE(name, "PluginRegisterInterface");
  for (double version : {5.4, 4.5, 3.0, std::nan("")}) {  // NaN is not >= 5.5
    Load({.version = version});
    EXPECT_EQ(host().CalledRoutines(),
              (std::vector<std::string>{"RegisterPluginVersion", "ZELKGetZKVersion"}))
        << version;
    EXPECT_EQ(Lookups(host()),
              (std::vector<std::string>{"RegisterPluginVersion", "ZELKGetZKVersion"}))
        << version << ": nothing bound eagerly";
    EXPECT_TRUE(host().GlobalMethods().empty());
  }
  Load({.version = std::nullopt});
  EXPECT_TRUE(host().GlobalMethods().empty());
}

TEST_F(WaveEffects, ResultsAreAskedFor32Bits) {
  for (const char* method : kMethods) {
    ObjectRef src = Numbered(5, 3);
    host().ClearEvents();
    const Value out = Either(method, src);
    ASSERT_FALSE(out.IsNil());
    EXPECT_EQ(ViewOf(host(), out).depth(), 32);
    int made = 0;
    for (const auto& e : host().Events())
      if (e.kind == HostEvent::Kind::kCall && e.routine == "newPicture") {
        EXPECT_EQ(e.detail, "5x3x32");
        ++made;
      }
    EXPECT_EQ(made, 1);
  }
}

TEST_F(WaveEffects, WaveOfNothingCopiesTheColours) {
  ObjectRef src = Numbered(40, 30);
  const Value out = Wave(src, 0);
  EXPECT_EQ(Colours(ViewOf(host(), out)), Colours(View(src)));
  EXPECT_EQ(FourthBytes(ViewOf(host(), out)), std::vector<uint8_t>(1200, kUntouchedFourth));
}

TEST_F(WaveEffects, WaveShiftsRowsBySinesAndColumnsByCosines) {
  // Amplitude 10 on 64 x 64. Row 0 keeps every column (sine 0) but takes the
  // row 10 cos(x / 128 turns), inside the picture for columns 0 to 34 only.
  // Row 32, a quarter period, takes column x + 10. Column 0 takes row y + 10.
  const int32_t n = 64;
  ObjectRef src = Numbered(n, n);
  const Value out = Wave(src, 10);
  PictureView view = ViewOf(host(), out);
  for (int32_t x = 0; x < n; ++x) {
    const uint32_t pixel = ColourAt(view, x, 0);
    // Column 34 stands at 95.6 degrees, where 10 cos is -0.98; less than one row above the edge
    // still counts as row 0. Column 35 gives -1.47, which is outside. Only red is compared,
    // because green follows the cosine.
    if (x <= 34)
      EXPECT_EQ(pixel & 0xFF0000, uint32_t(x) << 16) << "row 0, column " << x;
    else
      EXPECT_EQ(pixel, kBackgroundColour) << "row 0, column " << x;
    // The rows taken here, 32 + 10 cos, lie between 22 and 42 and so inside the picture. The
    // column alone decides, and x + 10 leaves the picture from column 54 on.
    const uint32_t quarter = ColourAt(view, x, 32);
    if (x + 10 < n)
      EXPECT_EQ(quarter & 0xFF0000, uint32_t(x + 10) << 16) << "row 32, column " << x;
    else
      EXPECT_EQ(quarter, kBackgroundColour) << "row 32, column " << x;
  }
  // The sine moves column 0 by 0 to 10 columns to the right, which stays inside, so the background
  // can come only from the row, from row 54 on.
  for (int32_t y = 0; y < n; ++y) {
    const uint32_t pixel = ColourAt(view, 0, y);
    if (y + 10 < n)
      EXPECT_EQ(pixel & 0x00FF00, uint32_t(y + 10) << 8) << "column 0, row " << y;
    else
      EXPECT_EQ(pixel, kBackgroundColour) << "column 0, row " << y;
  }
  EXPECT_EQ(FourthBytes(view), std::vector<uint8_t>(n * n, kUntouchedFourth));
}

TEST_F(WaveEffects, WaveOfNoFiniteOrHugeAmplitudeIsAllBackground) {
  ObjectRef src = Numbered(9, 9);
  // These give source positions that are NaN, infinite or far beyond the int32_t range, and all
  // must count as outside. At 1e300 row 0 has sine 0 and keeps its column, but the cosine still
  // carries it out.
  for (double waves : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
    const Value out = Wave(src, waves);
    ASSERT_FALSE(out.IsNil());
    int background = 0;
    for (uint32_t c : Colours(ViewOf(host(), out))) background += c == kBackgroundColour;
    EXPECT_EQ(background, 81) << waves;
  }
}

struct BlockCase {
  // A negative size gives blocks of its absolute value without grid lines, even when a grid is
  // asked for: -4 with a grid expects the same as 4 without.
  int32_t size;
  // The line takes the last column and row of a block. At size 4 those are 3 and 7; the cut block
  // at 8 and 9 has none, as its line would fall on 11. At size 1 each pixel is the last of its
  // block, so the grid covers everything.
  bool grid;
  const char* columns;  // per column: the block's first column, or '#' for a grid line
};

TEST_F(WaveEffects, PixelatePaintsBlocksFromTheirFirstPixel) {
  // 10 x 10; digits name the column (and, the same way, the row) a pixel takes.
  const BlockCase cases[] = {
      {1, false, "0123456789"}, {1, true, "##########"},  {4, false, "0000444488"},
      {4, true, "000#444#88"},  {-4, true, "0000444488"}, {-4, false, "0000444488"},
      {3, true, "00#33#66#9"},  {12, true, "0000000000"}, {10, true, "000000000#"},
  };
  ObjectRef src = Numbered(10, 10);
  for (const auto& c : cases) {
    const Value out = Pixelate(src, c.size, c.grid);
    PictureView view = ViewOf(host(), out);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        // Picture and blocks are square, so one string serves both axes. At size 4 with a grid,
        // (5, 9) reads '4' and '8' and takes the colour of source pixel (4, 8), while (3, 9) lies
        // on a line.
        const char col = c.columns[x], row = c.columns[y];
        const uint32_t expected = col == '#' || row == '#'
                                      ? kGridPixel
                                      : Bgr(uint8_t(col - '0'), uint8_t(row - '0'), 0x55);
        ASSERT_EQ(ColourAt(view, x, y), expected)
            << "size " << c.size << (c.grid ? " with" : " without") << " grid at " << x << "," << y;
      }
    EXPECT_EQ(FourthBytes(view), std::vector<uint8_t>(100, kUntouchedFourth));
  }
}

TEST_F(WaveEffects, PixelateOfSizeZeroIsNilAndTouchesNothing) {
  ObjectRef src = Numbered(4, 4);
  host().ClearEvents();
  EXPECT_TRUE(Pixelate(src, 0, true).IsNil());
  EXPECT_TRUE(Pixelate(ObjectRef(), 3, true).IsNil());
  EXPECT_TRUE(Wave(ObjectRef(), 3).IsNil());
  // All three refusals come before the first host routine is called.
  EXPECT_TRUE(host().CalledRoutines().empty());
  // The least int32_t has no positive counterpart in its type, so plain negation cannot give its
  // block size. One block is expected over the whole picture, in the colour of pixel (0, 0).
  const Value huge = Pixelate(src, std::numeric_limits<int32_t>::min(), true);
  EXPECT_EQ(Colours(ViewOf(host(), huge)), std::vector<uint32_t>(16, Bgr(0, 0, 0x55)))
      << "one block, no grid";
}

TEST_F(WaveEffects, MasksChooseThePixelsAndAClearBitCopies) {
  ObjectRef src = Numbered(12, 10);
  ObjectRef clear = MakePicture(host(), {12, 10, 1});
  for (const char* method : kMethods) {
    SCOPED_TRACE(method);
    const Value copied = Either(method, src, Value(clear));
    EXPECT_EQ(Colours(ViewOf(host(), copied)), Colours(View(src)));
    // One column and one row larger than the source: a mask may exceed it, and the two pair up
    // from (0, 0).
    ObjectRef diagonal = MaskPicture(host(), 13, 11, [](int32_t x, int32_t y) { return x > y; });
    const Value all = Either(method, src);
    const Value some = Either(method, src, Value(diagonal));
    const PictureView a = ViewOf(host(), all), s = ViewOf(host(), some), in = View(src);
    // Without a visible effect the loop below could not tell chosen pixels from the others.
    EXPECT_NE(Colours(a), Colours(in));
    // Chosen pixels equal those of the unmasked run, so the mask decides what is painted and not
    // what is read: a chosen pixel may take its colour from one the mask leaves out.
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 12; ++x)
        EXPECT_EQ(ColourAt(s, x, y), x > y ? ColourAt(a, x, y) : ColourAt(in, x, y))
            << x << "," << y;
  }
}

TEST_F(WaveEffects, AnUnusableMaskGivesNilWithEverythingReleased) {
  ObjectRef src = Numbered(6, 5);
  // Each differs from a usable 6 x 5 mask in one respect: a column short, a row short, 32 bits
  // deep, or stored as a DIB section.
  const PictureShape unusable[] = {
      {5, 5, 1}, {6, 4, 1}, {6, 5, 32}, {6, 5, 1, false, PixelStorage::kDibSection}};
  std::vector<ObjectRef> masks = {MaskWithEmptyRows(host(), 6, 5)};
  for (const auto& shape : unusable) masks.push_back(MakePicture(host(), shape));
  for (const ObjectRef& mask : masks) {
    EXPECT_TRUE(Wave(src, 2, Value(mask)).IsNil());
    EXPECT_TRUE(Pixelate(src, 2, false, Value(mask)).IsNil());
  }
}

TEST_F(WaveEffects, ReportsProgressEvery20Rows) {
  // 45 is no multiple of 20, so the closing report at 45 stands apart from the periodic ones.
  ObjectRef src = Numbered(3, 45);
  for (const char* method : kMethods) {
    ProgressRecorder recorder(host());
    EXPECT_FALSE(Either(method, src, Nil{}, recorder.value()).IsNil());
    EXPECT_EQ(recorder.log(), (ProgressLog{{0, 45}, {20, 45}, {40, 45}, {45, 45}})) << method;
  }
}

struct RowOrderCase {
  const char* what;
  std::function<Value(const ObjectRef&)> run;
};

// Both effects work in the source's storage rows (masks pair with them), so a
// top-down and a bottom-up source with the same memory rows give the same
// rows of result; each result shows them the way its source does, so the
// two results show upside down to each other exactly as the sources do.
TEST_F(WaveEffects, ResultsShowTheWayTheirSourcesDo) {
  const int32_t w = 12, h = 10;
  ObjectRef mask = MaskPicture(host(), w + 1, h, [](int32_t x, int32_t y) { return x > y; });
  const RowOrderCase cases[] = {
      {"Wave", [&](const ObjectRef& s) { return Wave(s, 5); }},
      {"Wave through a mask", [&](const ObjectRef& s) { return Wave(s, 5, Value(mask)); }},
      {"Pixelate with a grid", [&](const ObjectRef& s) { return Pixelate(s, 3, true); }},
      {"Pixelate through a mask",
       [&](const ObjectRef& s) { return Pixelate(s, 4, false, Value(mask)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectRef top = Numbered(w, h, true), bottom = Numbered(w, h, false);
    const Value fromTop = c.run(top), fromBottom = c.run(bottom);
    const PictureView a = ViewOf(host(), fromTop), b = ViewOf(host(), fromBottom);
    // If a result looked the same upside down, the row comparison would pass even with the wrong
    // row order, so such a case fails.
    bool symmetric = true;
    for (int32_t y = 0; y < h; ++y) {
      EXPECT_EQ(ShownRow(a, y), ShownRow(b, h - 1 - y)) << "screen row " << y;
      symmetric = symmetric && ShownRow(a, y) == ShownRow(a, h - 1 - y);
    }
    EXPECT_FALSE(symmetric) << "this case cannot show a flipped result";
  }
}

TEST_F(WaveEffects, OnlyPacked32BitPicturesAreAccepted) {
  // The last two are 32 bits deep, so depth alone does not qualify a picture. A failure message
  // names just the depth and reads 32 for both.
  const PictureShape refused[] = {{8, 8, 24},
                                  {8, 8, 8},
                                  {8, 8, 1},
                                  {8, 8, 32, false, PixelStorage::kDibSection},
                                  {8, 8, 32, false, PixelStorage::kUnreachable}};
  for (const auto& shape : refused) {
    ObjectRef src = MakePicture(host(), shape);
    EXPECT_TRUE(Wave(src, 2).IsNil()) << shape.depth;
    EXPECT_TRUE(Pixelate(src, 2, true).IsNil()) << shape.depth;
  }
}

}  // namespace
}  // namespace zelktest
