// Effects: atom containers holding effect descriptions, and decompression
// sequences rendering a cross-fade or a wipe between two graphics worlds
// frame by frame, driven by a time base and frame times.
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

// Checks effect descriptions stored as atoms, the time bases that drive effects, and the frames
// that effects render. `Description` builds the atoms and `World` paints a source image from a
// colour function. For a rendered frame, a sequence is begun with an image description and the
// atoms, given its two sources and a stopped time base, and asked for one frame. The destination
// is then compared pixel by pixel with colours computed again from `ColourA` and `ColourB`. The
// last test makes sequences fail at the start, or at the frame when the sources are left out.
constexpr int kWidth = 40, kHeight = 30;

// Atom data is stored with the high byte first, so a four-character code reads as its letters in
// memory and a wipe of 7 ends up in byte 3.
std::array<uint8_t, 4> BigEndian(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

class EffectTest : public QuickTimeTest {
 protected:
  // An effect description as the plugin builds it.
  QTAtomContainer Description(OSType type, int32_t wipe) {
    QTAtomContainer c = nullptr;
    EXPECT_EQ(QTNewAtomContainer(qt, &c), noErr);
    const std::pair<OSType, std::pair<QTAtomID, uint32_t>> atoms[] = {
        {kEffectWhatAtom, {1, type}},
        {kEffectSourceAtom, {1, FourCC("srcA")}},
        {kEffectSourceAtom, {2, FourCC("srcB")}},
        {kWipeIDAtom, {1, uint32_t(wipe)}},
    };
    for (const auto& [atomType, idAndValue] : atoms) {
      // A wipe of 0 means the effect has none, as with the cross-fade, and the atom is left out
      // rather than stored as 0.
      if (atomType == kWipeIDAtom && wipe == 0) continue;
      auto data = BigEndian(idAndValue.second);
      EXPECT_EQ(QTInsertChild(qt, c, kParentAtomIsContainer, atomType, idAndValue.first, 0, 4,
                              data.data(), nullptr),
                noErr);
    }
    return c;
  }

  // A 32-bit world filled by `colour(x, y)` (A, R, G, B).
  GWorldPtr World(const std::function<std::array<uint8_t, 4>(int, int)>& colour) {
    GWorldPtr world = nullptr;
    QDRect bounds{0, 0, kHeight, kWidth};
    EXPECT_EQ(NewGWorld(qt, &world, 32, &bounds, nullptr, nullptr, 0), noErr);
    PixMapHandle pixels = GetGWorldPixMap(qt, world);
    EXPECT_TRUE(LockPixels(qt, pixels));
    // Rows are found through `rowBytes`, which can be larger than kWidth * 4. The array returned
    // by `colour` lives until the end of the memcpy statement, so taking its data there is valid.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        memcpy((*pixels)->baseAddr + y * (*pixels)->rowBytes + x * 4, colour(x, y).data(), 4);
    return world;
  }
};

// Red runs from 200 to 239 here and stays at 20 in `ColourB`, so a pixel from the wrong source
// always shows. No channel wraps at this size: the largest green is 29 * 4 = 116.
std::array<uint8_t, 4> ColourA(int x, int y) {
  return {0xFF, uint8_t(200 + x), uint8_t(y * 4), 10};
}
std::array<uint8_t, 4> ColourB(int x, int y) {
  return {0xFF, 20, uint8_t(100 + x), uint8_t(250 - y)};
}

TEST_F(EffectTest, AtomContainersHoldAtomsInOrder) {
  QTAtomContainer c = Description(FourCC("smpt"), 7);
  // Type 0 counts children of every type: one effect type, two sources and one wipe.
  EXPECT_EQ(QTCountChildrenOfType(qt, c, kParentAtomIsContainer, 0), 4);
  EXPECT_EQ(QTCountChildrenOfType(qt, c, kParentAtomIsContainer, kEffectSourceAtom), 2);
  QTAtomID id = 0;
  QTAtom second = QTFindChildByIndex(qt, c, kParentAtomIsContainer, kEffectSourceAtom, 2, &id);
  EXPECT_NE(second, 0);
  EXPECT_EQ(id, 2);
  uint8_t data[8] = {};
  int32_t actual = 0;
  EXPECT_EQ(QTCopyAtomDataToPtr(qt, c, second, false, sizeof data, data, &actual), noErr);
  EXPECT_EQ(actual, 4);
  EXPECT_EQ(memcmp(data, "srcB", 4), 0);
  EXPECT_EQ(QTCopyAtomDataToPtr(qt, c, second, false, 2, data, &actual), paramErr)
      << "too little room";
  int16_t index = 0;
  QTAtom wipe = QTFindChildByID(qt, c, kParentAtomIsContainer, kWipeIDAtom, 1, &index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(QTCopyAtomDataToPtr(qt, c, wipe, true, sizeof data, data, &actual), noErr);
  EXPECT_EQ(data[3], 7);
  EXPECT_EQ(QTFindChildByIndex(qt, c, kParentAtomIsContainer, kEffectSourceAtom, 3, &id), 0);
  EXPECT_EQ(QTInsertChild(qt, c, kParentAtomIsContainer, kWipeIDAtom, 1, 0, 0, nullptr, nullptr),
            paramErr)
      << "IDs are unique among atoms of a type";
  EXPECT_EQ(QTInsertChild(qt, c, wipe, kWipeIDAtom, 1, 0, 0, nullptr, nullptr), paramErr)
      << "an atom with data takes no children";

  // The stored form: a 12-byte header, then the root holding the atoms.
  std::vector<uint8_t> bytes = BytesOf(qt, c);
  // The root has a 20-byte header and each atom has 20 bytes of header plus 4 of data, so the
  // total is 128. The type sits 4 bytes into a header: the root's at 12 + 4 = 16, the fourth
  // atom's at 32 + 72 + 4 = 108.
  ASSERT_EQ(bytes.size(), 12u + 20 + 4 * 24);
  EXPECT_EQ(memcmp(&bytes[16], "sean", 4), 0);
  EXPECT_EQ(memcmp(&bytes[32 + 4], "what", 4), 0);
  EXPECT_EQ(memcmp(&bytes[32 + 3 * 24 + 4], "wpID", 4), 0);

  QTAtomContainer copy = nullptr;
  EXPECT_EQ(QTCopyAtom(qt, c, kParentAtomIsContainer, &copy), noErr);
  EXPECT_EQ(BytesOf(qt, copy), bytes);
  EXPECT_EQ(QTDisposeAtomContainer(qt, copy), noErr);
  EXPECT_EQ(QTDisposeAtomContainer(qt, c), noErr);
  // Three bytes can't hold even the 12-byte header. The count comes back as 0, and the reason is
  // only found through GetMoviesError.
  Handle junk = HandleOf(qt, {1, 2, 3});
  EXPECT_EQ(QTCountChildrenOfType(qt, junk, kParentAtomIsContainer, 0), 0);
  EXPECT_EQ(GetMoviesError(qt), nilHandleErr);
  DisposeHandle(qt, junk);
}

TEST_F(EffectTest, TimeBasesKeepTheirTime) {
  TimeBase tb = NewTimeBase(qt);
  ASSERT_NE(tb, nullptr);
  SetTimeBaseValue(qt, tb, 5, 10);
  // Rate 0 stops the clock, so the reading is exact: 5 at scale 10 is half a second, or 300 at
  // scale 600.
  SetTimeBaseRate(qt, tb, 0);
  TimeRecord r{};
  EXPECT_EQ(GetTimeBaseTime(qt, tb, 600, &r), 300);
  EXPECT_EQ(r.scale, 600);
  EXPECT_EQ(GetTimeBaseRate(qt, tb), 0);
  DisposeTimeBase(qt, tb);
  // The second call is deliberate: a time base that is already disposed must be reported as an
  // error.
  DisposeTimeBase(qt, tb);
  EXPECT_EQ(GetMoviesError(qt), paramErr);
}

// `showsB` also sets the tolerance. When it is null, each channel may be 1 away from the average
// of the sources; otherwise the match must be exact, which covers the first and last frames of the
// cross-fade.
struct Case {
  const char* what;
  OSType type;
  int32_t wipe;
  int frame;  // of 10
  // Whether (x, y) shows source B; null for a cross-fade.
  std::function<bool(int, int)> showsB;
};

TEST_F(EffectTest, RendersTransitionsFrameByFrame) {
  const auto all = [](int, int) { return true; };
  const auto none = [](int, int) { return false; };
  // Frame 5 of 10 is halfway, so the left wipe shows 40 * 5 / 10 = 20 columns of B and the top
  // wipe 15 rows. The box grows from the centre (20, 15) by 10 columns and 7 rows to each side,
  // 7.5 being cut to 7. Frame 12 has to look like frame 10.
  const Case cases[] = {
      {"cross-fade, first", kCrossFadeTransitionType, 0, 0, none},
      {"cross-fade, middle", kCrossFadeTransitionType, 0, 5, nullptr},
      {"cross-fade, last", kCrossFadeTransitionType, 0, 10, all},
      {"wipe from the left, first", FourCC("smpt"), 1, 0, none},
      {"wipe from the left, middle", FourCC("smpt"), 1, 5, [](int x, int) { return x < 20; }},
      {"wipe from the left, last", FourCC("smpt"), 1, 10, all},
      {"wipe from the top, middle", FourCC("smpt"), 2, 5, [](int, int y) { return y < 15; }},
      {"box from the centre, first", FourCC("smp2"), 101, 0, none},
      {"box from the centre, middle", FourCC("smp2"), 101, 5,
       [](int x, int y) { return x >= 10 && x < 30 && y >= 8 && y < 22; }},
      {"box from the centre, last", FourCC("smp2"), 101, 10, all},
      {"barn door, middle", FourCC("smpt"), 21, 5, [](int x, int) { return x >= 10 && x < 30; }},
      {"a frame past the end", FourCC("smpt"), 1, 12, all},
  };
  GWorldPtr a = World(ColourA), b = World(ColourB);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTAtomContainer description = Description(c.type, c.wipe);
    // The effect's image description, as the plugin makes it.
    ImageDescription d{};
    d.idSize = sizeof d;
    d.cType = c.type;
    d.vendor = FourCC("appl");
    d.temporalQuality = d.spatialQuality = 512;
    d.width = kWidth;
    d.height = kHeight;
    d.hRes = d.vRes = 0x00480000;
    d.frameCount = 1;
    d.clutID = -1;
    std::vector<uint8_t> dBytes(sizeof d);
    memcpy(dBytes.data(), &d, sizeof d);
    Handle effectDescription = HandleOf(qt, dBytes);

    GWorldPtr destination = nullptr;
    QDRect r{0, 0, kHeight, kWidth};
    ASSERT_EQ(QTNewGWorld(qt, &destination, k24BGRPixelFormat, &r, nullptr, nullptr, 0), noErr);
    // The call gets `*description`, a bare pointer into the handle's block, so the block is locked
    // to keep it from moving meanwhile. The same holds for the frame call below.
    HLock(qt, description);
    ImageSequence sequence = 0;
    ASSERT_EQ(DecompressSequenceBeginS(qt, &sequence, effectDescription, *description,
                                       GetHandleSize(qt, description), destination, nullptr,
                                       nullptr, nullptr, 0x40, nullptr, 0, 0x200, nullptr),
              noErr);
    HUnlock(qt, description);
    ImageDescriptionHandle sourceDescriptions[2] = {};
    GWorldPtr worlds[2] = {a, b};
    const OSType names[2] = {FourCC("srcA"), FourCC("srcB")};
    // The names match the source atoms written by `Description`, which is how the effect tells A
    // from B. Each source's byte count comes from the image description just made for its pixels,
    // and those descriptions are disposed at the end of the case.
    for (int i = 0; i < 2; ++i) {
      PixMapHandle pixels = GetGWorldPixMap(qt, worlds[i]);
      ASSERT_EQ(MakeImageDescriptionForPixMap(qt, pixels, &sourceDescriptions[i]), noErr);
      ImageSequenceDataSource source = 0;
      ASSERT_EQ(
          CDSequenceNewDataSource(qt, sequence, &source, names[i], i + 1, sourceDescriptions[i]),
          noErr);
      auto* sd = reinterpret_cast<ImageDescription*>(*sourceDescriptions[i]);
      ASSERT_EQ(CDSequenceSetSourceData(qt, source, (*pixels)->baseAddr, sd->dataSize), noErr);
    }
    TimeBase tb = NewTimeBase(qt);
    // A stopped time base stays at the value set below, so the result doesn't depend on how fast
    // the test runs. The frame record gives the same position, `frame` out of a virtual duration
    // of 10.
    SetTimeBaseRate(qt, tb, 0);
    ASSERT_EQ(CDSequenceSetTimeBase(qt, sequence, tb), noErr);

    SetTimeBaseValue(qt, tb, c.frame, 10);
    ICMFrameTimeRecord when{};
    when.valueLow = uint32_t(c.frame);
    when.scale = 10;
    when.duration = 10;
    when.recordSize = sizeof when;
    when.frameNumber = 1;
    when.flags = icmFrameTimeHasVirtualStartTimeAndDuration;
    when.virtualDuration = 10;
    HLock(qt, description);
    EXPECT_EQ(DecompressSequenceFrameWhen(qt, sequence, *description,
                                          GetHandleSize(qt, description), 0, nullptr, &when),
              noErr);
    HUnlock(qt, description);

    PixMapHandle out = GetGWorldPixMap(qt, destination);
    // Mismatches are counted and checked once, so a bad frame gives one failure instead of up to
    // 40 * 30 * 3 = 3600.
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const auto* p =
            reinterpret_cast<const uint8_t*>((*out)->baseAddr + y * (*out)->rowBytes + x * 4);
        auto pa = ColourA(x, y), pb = ColourB(x, y);
        // Channel 0 is alpha and is not compared. At (0, 0) the middle of the cross-fade expects a
        // red of (200 + 20) / 2 = 110 and accepts 109 to 111.
        for (int ch = 1; ch < 4; ++ch) {
          int expected = c.showsB ? (c.showsB(x, y) ? pb[ch] : pa[ch]) : (pa[ch] + pb[ch]) / 2;
          if (std::abs(int(p[ch]) - expected) > (c.showsB ? 0 : 1)) ++wrong;
        }
      }
    EXPECT_EQ(wrong, 0);

    // The sequence ends before the time base, source descriptions and destination it was given are
    // disposed.
    EXPECT_EQ(CDSequenceEnd(qt, sequence), noErr);
    DisposeTimeBase(qt, tb);
    for (Handle h : sourceDescriptions) DisposeHandle(qt, h);
    DisposeHandle(qt, effectDescription);
    QTDisposeAtomContainer(qt, description);
    DisposeGWorld(qt, destination);
  }
  DisposeGWorld(qt, a);
  DisposeGWorld(qt, b);
}

TEST_F(EffectTest, BadSequencesAreRefused) {
  GWorldPtr destination = World(ColourA);
  ImageDescription d{};
  d.idSize = sizeof d;
  d.width = kWidth;
  d.height = kHeight;
  std::vector<uint8_t> dBytes(sizeof d);
  struct Bad {
    const char* what;
    OSType descriptionType;
    OSType whatAtom;
    OSErr status;
  };
  // The first row fails because its type has no effect codec, although both types agree. In the
  // second each type is an effect, but the image description and the atoms name different ones.
  const Bad cases[] = {
      {"a codec that is no effect", FourCC("png "), FourCC("png "), noCodecErr},
      {"a description of another effect", FourCC("dslv"), FourCC("smpt"), codecBadDataErr},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.what);
    d.cType = b.descriptionType;
    memcpy(dBytes.data(), &d, sizeof d);
    Handle effectDescription = HandleOf(qt, dBytes);
    QTAtomContainer description = Description(b.whatAtom, 0);
    // Starting from 5 shows that a failed begin resets the sequence to 0 and doesn't just leave it
    // alone.
    ImageSequence sequence = 5;
    EXPECT_EQ(DecompressSequenceBeginS(qt, &sequence, effectDescription, *description,
                                       GetHandleSize(qt, description), destination, nullptr,
                                       nullptr, nullptr, 0x40, nullptr, 0, 0x200, nullptr),
              b.status);
    EXPECT_EQ(sequence, 0u);
    QTDisposeAtomContainer(qt, description);
    DisposeHandle(qt, effectDescription);
  }
  // A sequence without its sources renders nothing.
  d.cType = kCrossFadeTransitionType;
  memcpy(dBytes.data(), &d, sizeof d);
  Handle effectDescription = HandleOf(qt, dBytes);
  QTAtomContainer description = Description(kCrossFadeTransitionType, 0);
  ImageSequence sequence = 0;
  ASSERT_EQ(DecompressSequenceBeginS(qt, &sequence, effectDescription, *description,
                                     GetHandleSize(qt, description), destination, nullptr, nullptr,
                                     nullptr, 0x40, nullptr, 0, 0x200, nullptr),
            noErr);
  // The begin succeeds without sources, so the lack of them is first reported here, and the
  // sequence must still end normally afterwards.
  EXPECT_EQ(DecompressSequenceFrameWhen(qt, sequence, *description, GetHandleSize(qt, description),
                                        0, nullptr, nullptr),
            paramErr);
  EXPECT_EQ(CDSequenceEnd(qt, sequence), noErr);
  QTDisposeAtomContainer(qt, description);
  DisposeHandle(qt, effectDescription);
  DisposeGWorld(qt, destination);
}

}  // namespace
}  // namespace zelkqt::test
