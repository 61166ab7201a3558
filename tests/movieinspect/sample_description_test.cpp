// Sample descriptions of every media kind, read through QTTrackXKT from a
// movie file: the fields of each kind, the class chosen by media type,
// Lasterror, copies that change nothing, and descriptions that damaged
// files cut short.
#include <cstring>

#include "movie_inspect_test.h"
#include "saved_movies.h"

namespace zelktest {
namespace {

namespace qt = zelkqt;
using Bytes = std::vector<uint8_t>;

// Turns a fixed-size record into description bytes. The first four bytes are overwritten with the
// record's length, in the machine's own byte order, so T must be plain copyable data that begins
// with a 32-bit size field; whatever the caller put there is lost.
template <class T>
Bytes BytesOfRecord(const T& record) {
  Bytes b(sizeof(T));
  std::memcpy(b.data(), &record, sizeof(T));
  const int32_t size = int32_t(sizeof(T));
  std::memcpy(b.data(), &size, 4);
  return b;
}

Bytes Video() {
  Bytes b = qt::test::RawImageDescription(32, 24, qt::FourCC("jpeg"), 24);
  // The pointer looks into the vector's own storage, so the vector must not grow while it is in
  // use.
  auto* d = reinterpret_cast<qt::ImageDescription*>(b.data());
  d->vendor = qt::FourCC("zelk");
  // Resolutions are 16.16 fixed point: 0x0048 in the upper half is 72 and 0x0090 is 144, which are
  // the 72.0 and 144.0 expected later. Giving the two different values shows up a mix-up of the
  // axes.
  d->hRes = 0x00480000;
  d->vRes = 0x00900000;
  d->temporalQuality = 0x100;
  d->spatialQuality = 0x200;
  d->dataSize = 1234;
  d->frameCount = 1;
  // The name is a Pascal string: a length byte, then the characters without a closing zero.
  d->name[0] = 4;
  std::memcpy(d->name + 1, "JPEG", 4);
  return b;
}
Bytes Sound() {
  Bytes b = qt::test::PcmSoundDescription(2, 44100);
  reinterpret_cast<qt::SoundDescription*>(b.data())->vendor = qt::FourCC("appl");
  return b;
}
Bytes Text() {
  // The six extra bytes leave room for the characters of the font name, which run past the fixed
  // record. The vector starts out zeroed, so fields not assigned below read as 0.
  Bytes b(sizeof(qt::TextDescription) + 6);
  auto* d = reinterpret_cast<qt::TextDescription*>(b.data());
  d->dataFormat = qt::TextMediaType;
  d->dataRefIndex = 1;
  d->displayFlags = 0x20000;
  d->textJustification = -1;
  // Colour parts have 16 bits each, while the property gives 8 bits for each part: FFFF, 8080 and
  // 0000 become 0xFF8000. The text colour below becomes 0x0080FF in the same way.
  d->bgColor = {0xFFFF, 0x8080, 0};
  // Width and height are derived from the edges: 164 - 4 gives 160 and 22 - 2 gives 20.
  d->defaultTextBox = {2, 4, 22, 164};  // top, left, bottom, right
  d->height = 14;
  d->ascent = 11;
  d->fontID = -3;
  d->face = 3;  // bold and italic
  d->size = 12;
  d->foreColor = {0, 0x8000, 0xFFFF};
  d->defaultFontName[0] = 6;
  std::memcpy(d->defaultFontName + 1, "Monaco", 6);
  // The size covers the name's extra bytes too, which is why BytesOfRecord, limited to the fixed
  // record, is not used here.
  const int32_t size = int32_t(b.size());
  std::memcpy(b.data(), &size, 4);
  return b;
}
Bytes ThreeDee() {
  qt::ThreeDeeDescription d{};
  d.header.dataFormat = qt::FourCC("qd3d");
  d.header.dataRefIndex = 1;
  d.rendererType = qt::FourCC("ogl ");
  d.decompressorType = qt::FourCC("dc3d");
  return BytesOfRecord(d);
}
// Flash and sprite descriptions share this layout and differ only in the two codes.
Bytes Decompressor(qt::OSType format, qt::OSType decompressor) {
  qt::DecompressorDescription d{};
  d.header.dataFormat = format;
  d.header.dataRefIndex = 1;
  d.decompressorType = decompressor;
  return BytesOfRecord(d);
}
Bytes Plain(qt::OSType format) {
  qt::SampleDescription d{};
  d.dataFormat = format;
  d.dataRefIndex = 1;
  return BytesOfRecord(d);
}

// One media kind with what a track of it should answer. A null method means that the kind has no
// method of its own and is reached through MediaSampleDescription alone.
struct Kind {
  const char* what;
  qt::OSType mediaType;
  Bytes description;
  const char* method;     // the method of its own kind
  const char* className;  // what MediaSampleDescription gives
};
// The order fixes the track numbers, because Save adds one track per entry: entry 0 is track 1,
// entry 1 is track 2. The tests below rely on it with literal numbers, such as sound as track 2
// and text as cut[2], so a new kind belongs at the end.
std::vector<Kind> Kinds() {
  return {
      {"video", qt::VideoMediaType, Video(), "MediaVideoSampleDescription",
       "QTVideoSampleDescriptionXKT"},
      {"sound", qt::SoundMediaType, Sound(), "MediaSoundSampleDescription",
       "QTSoundSampleDescriptionXKT"},
      {"text", qt::TextMediaType, Text(), "MediaTextSampleDescription",
       "QTTextSampleDescriptionXKT"},
      {"3D", qt::ThreeDeeMediaType, ThreeDee(), "MediaThreeDeeSampleDescription",
       "QTThreeDeeSampleDescriptionXKT"},
      {"Flash", qt::FlashMediaType, Decompressor(qt::FourCC("flsh"), qt::FourCC("swfd")),
       "MediaFlashSampleDescription", "QTFlashSampleDescriptionXKT"},
      {"sprite", qt::SpriteMediaType, Decompressor(qt::FourCC("sprt"), qt::FourCC("sprd")),
       "MediaSpriteSampleDescription", "QTSpriteSampleDescriptionXKT"},
      {"music", qt::MusicMediaType, Plain(qt::FourCC("musi")), "MediaMusicSampleDescription",
       "QTMusicSampleDescriptionXKT"},
      {"time code", qt::TimeCodeMediaType, Plain(qt::TimeCodeMediaType), nullptr,
       "QTSampleDescriptionXKT"},
  };
}

class SampleDescriptionTest : public MovieInspectTest {
 protected:
  // A movie file of one track per description, each with one sample.
  std::string Save(const std::vector<Bytes>& descriptions, const std::vector<qt::OSType>& types) {
    // The movie is built with QuickTime calls rather than through the plugin, so the plugin meets
    // the descriptions only when the saved file is opened. The two vectors are read in step, and
    // types needs at least as many entries as descriptions.
    qt::Movie movie = qt::NewMovie(qt(), 0);
    for (size_t i = 0; i < descriptions.size(); ++i) {
      // Track sizes are 16.16 fixed point, hence the shift by 16.
      qt::Track t = qt::NewMovieTrack(qt(), movie, 32 << 16, 24 << 16, 0);
      qt::Media m = qt::NewTrackMedia(qt(), t, types[i], 600, nullptr, 0);
      qt::Handle desc = qt::test::HandleOf(qt(), descriptions[i]);
      qt::Handle sample = qt::test::HandleOf(qt(), {0, 0, 0, 0});
      // The sample must be in the media before the media is inserted into the track. It lasts 600
      // units at a time scale of 600, so one second, and the insertion below covers that same span
      // at rate 0x10000, which is 1.0.
      EXPECT_EQ(qt::AddMediaSample(qt(), m, sample, 0, 4, 600, desc, 1, 0, nullptr), qt::noErr);
      EXPECT_EQ(qt::InsertMediaIntoTrack(qt(), t, 0, 0, 600, 0x10000), qt::noErr);
      // Both handles still belong to this loop after the sample is added.
      qt::DisposeHandle(qt(), desc);
      qt::DisposeHandle(qt(), sample);
    }
    // The file name is the same on each call, so a test that saves repeatedly has to open one
    // result before it saves the next.
    const std::string path = scratch / "kinds.mov";
    EXPECT_TRUE(qt::test::SaveMovieAs(qt(), movie, path));
    qt::DisposeMovie(qt(), movie);
    return path;
  }
  std::string SaveKinds(const std::vector<Kind>& kinds) {
    std::vector<Bytes> descriptions;
    std::vector<qt::OSType> types;
    for (const Kind& k : kinds) descriptions.push_back(k.description), types.push_back(k.mediaType);
    return Save(descriptions, types);
  }
  // A value that is no object gives "nil", so a missing description shows up as a readable
  // mismatch instead of a lookup on nothing.
  std::string ClassOf(const Value& object) {
    return object.IsObject() ? host().ClassOf(object.Object())->name : "nil";
  }
  int32_t LastError(const ObjectRef& track) { return Get(track, "Lasterror").AsInteger(); }
};

// Each kind through its own method and through MediaSampleDescription.
TEST_F(SampleDescriptionTest, EachKindGivesItsClass) {
  const std::vector<Kind> kinds = Kinds();
  ObjectRef movie = Open(SaveKinds(kinds));
  for (size_t i = 0; i < kinds.size(); ++i) {
    const Kind& k = kinds[i];
    // Tracks count from 1 and the kinds from 0. Description indices count from 1 as well.
    ObjectRef track = Track(movie, int32_t(i + 1));
    EXPECT_EQ(Call(track, "MediaSampleDescriptionCount").AsInteger(), 1) << k.what;
    Value any = Call(track, "MediaSampleDescription", {1});
    EXPECT_EQ(ClassOf(any), k.className) << k.what;
    EXPECT_EQ(LastError(track), 0) << k.what;
    // The format code sits right after the 32-bit size, at offset 4. Taking it apart from the top
    // byte down gives the characters in reading order whatever the machine's byte order, so 'jpeg'
    // yields j first.
    uint32_t format;
    std::memcpy(&format, k.description.data() + 4, 4);
    const char code[4] = {char(format >> 24), char(format >> 16), char(format >> 8), char(format)};
    EXPECT_EQ(Get(any.AsObject(), "CodecType").AsString(), std::string(code, 4)) << k.what;
    if (k.method != nullptr) {
      EXPECT_EQ(ClassOf(Call(track, k.method, {1})), k.className);
    }
  }
}

TEST_F(SampleDescriptionTest, FieldsOfEachKind) {
  const std::vector<Kind> kinds = Kinds();
  ObjectRef movie = Open(SaveKinds(kinds));
  // The track numbers are positions in Kinds() plus 1. Width and Height appear for both video and
  // text, where they come from different fields.
  const struct {
    int32_t track;
    const char* property;
    Value expected;
  } cases[] = {
      {1, "CodecVendor", "zelk"},
      {1, "CodecName", "JPEG"},
      {1, "TemporalQuality", 0x100},
      {1, "SpatialQuality", 0x200},
      {1, "Width", 32},
      {1, "Height", 24},
      {1, "HorizontalResolution", 72.0},
      {1, "VerticalResolution", 144.0},
      {1, "Size", 1234},
      {1, "FrameCount", 1},
      {1, "Depth", 24},
      {2, "CodecVendor", "appl"},
      {2, "ChannelCount", 2},
      {2, "SampleSize", 16},
      {2, "SampleRate", 44100.0},  // 0xAC440000: unsigned, not negative
      {3, "DisplayFlags", 0x20000},
      {3, "TextJustification", -1},
      {3, "BackgroundColor", 0xFF8000},
      {3, "Left", 4},
      {3, "Top", 2},
      {3, "Width", 160},
      {3, "Height", 20},
      {3, "TextHeight", 14},
      {3, "TextAscent", 11},
      {3, "TextFontID", -3},
      {3, "TextSize", 12},
      {3, "TextColor", 0x0080FF},
      {3, "TextFace", 3},
      {3, "Bold", true},
      {3, "Italic", true},
      {3, "Underline", false},
      {3, "Outline", false},
      {3, "Shadow", false},
      {3, "Condense", false},
      {3, "Extend", false},
      {3, "DefaultFontName", "Monaco"},
      {4, "RendererType", "ogl "},
      {4, "DecompressorType", "dc3d"},
      {5, "DecompressorType", "swfd"},
      {6, "DecompressorType", "sprd"},
  };
  // A description is fetched anew for each case, so no case depends on what an earlier one read.
  for (const auto& c : cases) {
    Value description = Call(Track(movie, c.track), "MediaSampleDescription", {1});
    ASSERT_TRUE(description.IsObject()) << c.property;
    EXPECT_TRUE(SameAnswer(Get(description.AsObject(), c.property), c.expected))
        << kinds[c.track - 1].what << " " << c.property << " = "
        << Get(description.AsObject(), c.property).ToString();
  }
  // The two names carry different encodings: 0x600 for the codec name and 0 for the font name.
  Value video = Call(Track(movie, 1), "MediaVideoSampleDescription", {1});
  EXPECT_EQ(Get(video.AsObject(), "CodecName").Encoding(), 0x600u);
  Value text = Call(Track(movie, 3), "MediaTextSampleDescription", {1});
  EXPECT_EQ(Get(text.AsObject(), "DefaultFontName").Encoding(), 0u);
}

// The objects hold copies: assignments change the object only, and the
// name and the vendor are fields of their own.
TEST_F(SampleDescriptionTest, AssignmentsChangeOnlyTheObject) {
  ObjectRef movie = Open(SaveKinds(Kinds()));
  ObjectRef track = Track(movie, 1);
  ObjectRef video = Call(track, "MediaVideoSampleDescription", {1}).AsObject();
  Set(video, "CodecName", "Photo");
  EXPECT_EQ(Get(video, "CodecName").AsString(), "Photo");
  EXPECT_EQ(Get(video, "CodecVendor").AsString(), "zelk");
  Set(video, "Width", 640);
  EXPECT_EQ(Get(video, "Width").AsInteger(), 640);
  // An assigned nil reads back as the nil string.
  Set(video, "CodecVendor", Value(Nil{}));
  EXPECT_TRUE(SameAnswer(Get(video, "CodecVendor"), kNilString));
  // A second object from the same track still has the file's values, which shows that the
  // assignments above reached neither the track nor a shared record.
  ObjectRef again = Call(track, "MediaVideoSampleDescription", {1}).AsObject();
  EXPECT_EQ(Get(again, "CodecName").AsString(), "JPEG");
  EXPECT_EQ(Get(again, "Width").AsInteger(), 32);
  // An object made without any track has to answer too: its fields read as empty or false.
  ObjectRef fresh = host().New("QTTextSampleDescriptionXKT");
  EXPECT_TRUE(SameAnswer(Get(fresh, "DefaultFontName"), kNilString));
  EXPECT_FALSE(Get(fresh, "Bold").AsBoolean());
}

// A kind other than the method's, an index outside the descriptions, and
// Lasterror for each: -1 when QuickTime was not asked.
TEST_F(SampleDescriptionTest, WrongKindsAndIndices) {
  ObjectRef movie = Open(SaveKinds(Kinds()));
  ObjectRef sound = Track(movie, 2);
  const struct {
    const char* method;
    int32_t index;
    bool lastErrorIsQuickTimes;
  } cases[] = {
      {"MediaVideoSampleDescription", 1, false}, {"MediaTextSampleDescription", 1, false},
      {"MediaSoundSampleDescription", 0, true},  {"MediaSoundSampleDescription", 2, true},
      {"MediaSoundSampleDescription", -5, true}, {"MediaSampleDescription", 9, true},
  };
  // Lasterror is set to 7 first, so a value left over from an earlier call cannot pass for an
  // answer. A wrong kind is turned down before QuickTime is asked and gives exactly -1; for a bad
  // index the code comes from QuickTime and only its sign is checked.
  for (const auto& c : cases) {
    Set(sound, "Lasterror", 7);
    EXPECT_TRUE(Call(sound, c.method, {c.index}).IsNil()) << c.method << " " << c.index;
    if (c.lastErrorIsQuickTimes)
      EXPECT_LT(LastError(sound), 0) << c.method << " " << c.index;
    else
      EXPECT_EQ(LastError(sound), -1) << c.method;
  }
  // A track object that belongs to no movie counts zero descriptions and takes the same -1 path.
  ObjectRef none = host().New("QTTrackXKT");
  EXPECT_EQ(Call(none, "MediaSampleDescriptionCount").AsInteger(), 0);
  EXPECT_TRUE(Call(none, "MediaSampleDescription", {1}).IsNil());
  EXPECT_EQ(LastError(none), -1);
}

// Descriptions that stop after the header, or within a kind's fields: the
// fields present are read, the others stay empty, nothing past the end.
TEST_F(SampleDescriptionTest, ShortDescriptionsFromDamagedFiles) {
  const std::vector<Kind> kinds = Kinds();
  // The cuts fall at telling places in the video record: 16 is the bare header, 18 is two bytes
  // into its fields, 38 lies just past the width and height, 51 ends with the name's length byte
  // and 60 leaves nine bytes of name.
  const size_t lengths[] = {16, 18, 38, 51, 60};
  for (size_t length : lengths) {
    std::vector<Bytes> cut;
    std::vector<qt::OSType> types;
    for (const Kind& k : kinds) {
      // A description that is already shorter than the cut is kept whole, as with the header-only
      // music one.
      Bytes b(k.description.begin(),
              k.description.begin() + std::min(length, k.description.size()));
      // The stored size is made to agree with the cut, so what is tested is absent fields and not
      // a size that disagrees with the data.
      const int32_t size = int32_t(b.size());
      std::memcpy(b.data(), &size, 4);
      cut.push_back(b);
      types.push_back(k.mediaType);
    }
    // A name length byte that claims more than the description holds.
    if (length >= 51) cut[0][50] = 200;
    // Offset 58 is the font name's length byte. At a cut of 60 only one character follows it, so a
    // claim of 255 must yield just "M".
    if (length >= 60) cut[2][58] = 255;
    ObjectRef movie = Open(Save(cut, types));
    for (size_t i = 0; i < kinds.size(); ++i) {
      Value d = Call(Track(movie, int32_t(i + 1)), "MediaSampleDescription", {1});
      ASSERT_TRUE(d.IsObject()) << kinds[i].what << " cut to " << length;
      EXPECT_EQ(ClassOf(d), kinds[i].className);
    }
    ObjectRef video = Call(Track(movie, 1), "MediaSampleDescription", {1}).AsObject();
    EXPECT_EQ(Get(video, "Depth").AsInteger(), 0) << "depth lies past " << length;
    // The width takes up bytes 32 and 33, so it is present from a length of 34 on: the cuts at 16
    // and 18 give 0, the others 32.
    EXPECT_EQ(Get(video, "Width").AsInteger(), length >= 34 ? 32 : 0);
    const std::string name = Get(video, "CodecName").AsString();
    // Characters begin at offset 51. A length of 60 therefore allows at most 9 of the 200 claimed,
    // and 51 allows none.
    EXPECT_LE(name.size(), length > 51 ? length - 51 : 0) << "no name byte beyond the end";
    ObjectRef text = Call(Track(movie, 3), "MediaSampleDescription", {1}).AsObject();
    const std::string font = Get(text, "DefaultFontName").AsString();
    EXPECT_EQ(font, std::string("Monaco").substr(0, length > 59 ? length - 59 : 0)) << length;
    // The face is the single byte at offset 48, so the cuts at 51 and 60 still hold it and 38 does
    // not.
    EXPECT_EQ(Get(text, "TextFace").AsInteger(), length > 48 ? 3 : 0);
  }
}

}  // namespace
}  // namespace zelktest
