// Sample descriptions of every media kind: in memory at the byte offsets
// the movie plugins read, little-endian, and big-endian in files.
#include <algorithm>
#include <cstring>

#include "saved_movies.h"

namespace zelkqt::test {
namespace {

using Bytes = std::vector<uint8_t>;
using SampleDescriptionTest = QuickTimeTest;

template <typename T>
Bytes BytesOfRecord(const T& record, size_t size = sizeof(T)) {
  Bytes b(size);
  std::memcpy(b.data(), &record, std::min(size, sizeof(T)));
  int32_t declared = int32_t(size);
  std::memcpy(b.data(), &declared, 4);
  return b;
}

Bytes VideoDescription() {
  Bytes b = RawImageDescription(32, 24, FourCC("jpeg"), 24);
  auto* d = reinterpret_cast<ImageDescription*>(b.data());
  d->hRes = 0x00480000;
  d->vRes = 0x00480000;
  d->temporalQuality = 0x100;
  d->dataSize = 1234;
  return b;
}
Bytes SoundDescriptionBytes() { return PcmSoundDescription(2, 44100); }
Bytes TextDescriptionBytes() {
  Bytes b(sizeof(TextDescription) + 6);
  auto* d = reinterpret_cast<TextDescription*>(b.data());
  d->dataFormat = TextMediaType;
  d->dataRefIndex = 1;
  d->displayFlags = 0x20000;
  d->textJustification = 1;
  d->bgColor = {0xFFFF, 0xFFFF, 0};
  d->defaultTextBox = {2, 4, 22, 164};
  d->height = 14;
  d->ascent = 11;
  d->fontID = -3;
  d->face = 3;  // bold, italic
  d->size = 12;
  d->foreColor = {0, 0x8000, 0xFFFF};
  d->defaultFontName[0] = 6;
  std::memcpy(d->defaultFontName + 1, "Monaco", 6);
  int32_t size = int32_t(b.size());
  std::memcpy(b.data(), &size, 4);
  return b;
}
Bytes ThreeDeeDescriptionBytes() {
  ThreeDeeDescription d{};
  d.header.dataFormat = FourCC("qd3d");
  d.header.dataRefIndex = 1;
  d.rendererType = FourCC("ogl ");
  d.decompressorType = FourCC("dc3d");
  return BytesOfRecord(d);
}
Bytes DecompressorDescriptionBytes(OSType format, OSType decompressor) {
  DecompressorDescription d{};
  d.header.dataFormat = format;
  d.header.dataRefIndex = 1;
  d.decompressorType = decompressor;
  return BytesOfRecord(d);
}
Bytes MusicDescriptionBytes() {
  SampleDescription d{};
  d.dataFormat = FourCC("musi");
  d.dataRefIndex = 1;
  Bytes b = BytesOfRecord(d, 24);  // and a reserved word
  b[20] = 0x7F;
  return b;
}
Bytes TimeCodeDescriptionBytes() {
  TimeCodeDescription d{};
  d.dataFormat = TimeCodeMediaType;
  d.dataRefIndex = 1;
  d.timeCodeDef = {tcDropFrame, 2997, 100, 30, 0};
  return BytesOfRecord(d);
}

int32_t Int32At(const Bytes& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint32_t BigEndianAt(const Bytes& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
         b[at + 3];
}

struct Kind {
  const char* what;
  OSType mediaType;
  Bytes description;
  size_t codeAt;  // a four-character code after the header, 0 for none
};
std::vector<Kind> Kinds() {
  return {
      {"video", VideoMediaType, VideoDescription(), 20},
      {"sound", SoundMediaType, SoundDescriptionBytes(), 0},
      {"text", TextMediaType, TextDescriptionBytes(), 0},
      {"3D", ThreeDeeMediaType, ThreeDeeDescriptionBytes(), 24},
      {"Flash", FlashMediaType, DecompressorDescriptionBytes(FourCC("flsh"), FourCC("swfd")), 20},
      {"sprite", SpriteMediaType, DecompressorDescriptionBytes(FourCC("sprt"), FourCC("sprd")), 20},
      {"music", MusicMediaType, MusicDescriptionBytes(), 0},
      {"time code", TimeCodeMediaType, TimeCodeDescriptionBytes(), 0},
  };
}

// Written and read again, each kind says what it said, field by field.
TEST_F(SampleDescriptionTest, EveryKindRoundTripsThroughAFile) {
  std::vector<Kind> kinds = Kinds();
  Movie movie = NewMovie(qt, 0);
  for (const Kind& k : kinds) {
    Track t = NewMovieTrack(qt, movie, 32 << 16, 24 << 16, 0);
    Media m = NewTrackMedia(qt, t, k.mediaType, 600, nullptr, 0);
    Handle desc = HandleOf(qt, k.description);
    Handle sample = HandleOf(qt, {0, 0, 0, 0});
    ASSERT_EQ(AddMediaSample(qt, m, sample, 0, 4, 600, desc, 1, 0, nullptr), noErr) << k.what;
    ASSERT_EQ(InsertMediaIntoTrack(qt, t, 0, 0, 600, 0x10000), noErr) << k.what;
    DisposeHandle(qt, desc);
    DisposeHandle(qt, sample);
  }
  std::string path = dir / "kinds.mov";
  ASSERT_TRUE(SaveMovieAs(qt, movie, path));
  DisposeMovie(qt, movie);

  Bytes file = ReadFileBytes(path);
  movie = OpenMovieAt(qt, path);
  ASSERT_NE(movie, nullptr);
  ASSERT_EQ(GetMovieTrackCount(qt, movie), int32_t(kinds.size()));
  Handle h = NewHandle(qt, 0);
  for (size_t i = 0; i < kinds.size(); ++i) {
    const Kind& k = kinds[i];
    Media m = GetTrackMedia(qt, GetMovieIndTrack(qt, movie, int32_t(i + 1)));
    EXPECT_EQ(GetMediaSampleDescriptionCount(qt, m), 1) << k.what;
    GetMediaSampleDescription(qt, m, 1, h);
    EXPECT_EQ(GetMoviesError(qt), noErr) << k.what;
    EXPECT_EQ(BytesOf(qt, h), k.description) << k.what;
    if (k.codeAt != 0) {
      // The entry stands in the file big-endian: its size, its format, ...
      uint32_t format = 0;
      std::memcpy(&format, k.description.data() + 4, 4);
      uint32_t size = uint32_t(k.description.size());
      Bytes big = {uint8_t(size >> 24),  uint8_t(size >> 16),   uint8_t(size >> 8),
                   uint8_t(size),        uint8_t(format >> 24), uint8_t(format >> 16),
                   uint8_t(format >> 8), uint8_t(format)};
      auto at = std::search(file.begin(), file.end(), big.begin(), big.end());
      ASSERT_NE(at, file.end()) << k.what;
      size_t start = size_t(at - file.begin());
      EXPECT_EQ(BigEndianAt(file, start + k.codeAt), uint32_t(Int32At(k.description, k.codeAt)))
          << k.what;
    }
  }
  DisposeHandle(qt, h);
  DisposeMovie(qt, movie);
}

// The fields the movie plugins read, where they read them.
TEST_F(SampleDescriptionTest, FieldsStandAtTheirOffsets) {
  Bytes video = VideoDescription();
  EXPECT_EQ(Int32At(video, 36), 0x00480000) << "72.0 pixels per inch";
  EXPECT_EQ(BigEndianAt(video, 20), FourCC("klez")) << "vendor 'zelk', little-endian";
  EXPECT_EQ(video[50], 10) << "the codec name's length byte";
  Bytes sound = SoundDescriptionBytes();
  EXPECT_EQ(uint32_t(Int32At(sound, 32)), 0xAC440000u) << "44100 Hz, unsigned 16.16";
  Bytes text = TextDescriptionBytes();
  EXPECT_EQ(text[48], 3) << "face bits";
  EXPECT_EQ(text[58], 6) << "the font name's length byte";
  Bytes timeCode = TimeCodeDescriptionBytes();
  EXPECT_EQ(timeCode.size(), 38u);
  EXPECT_EQ(Int32At(timeCode, 24), 2997) << "the definition's time scale";
}

// Files whose descriptions are shorter than their kind's fields open, and
// the descriptions come back as short as they are.
TEST_F(SampleDescriptionTest, ShortDescriptionsInFilesComeBackShort) {
  std::vector<Kind> kinds = Kinds();
  for (const Kind& k : kinds) {
    Bytes cut(k.description.begin(), k.description.begin() + 18);
    int32_t size = int32_t(cut.size());
    std::memcpy(cut.data(), &size, 4);
    Movie movie = NewMovie(qt, 0);
    Track t = NewMovieTrack(qt, movie, 0, 0, 0);
    Media m = NewTrackMedia(qt, t, k.mediaType, 600, nullptr, 0);
    Handle desc = HandleOf(qt, cut);
    Handle sample = HandleOf(qt, {0, 0, 0, 0});
    ASSERT_EQ(AddMediaSample(qt, m, sample, 0, 4, 600, desc, 1, 0, nullptr), noErr) << k.what;
    ASSERT_EQ(InsertMediaIntoTrack(qt, t, 0, 0, 600, 0x10000), noErr) << k.what;
    DisposeHandle(qt, desc);
    DisposeHandle(qt, sample);
    std::string path = dir / "short.mov";
    ASSERT_TRUE(SaveMovieAs(qt, movie, path)) << k.what;
    DisposeMovie(qt, movie);
    movie = OpenMovieAt(qt, path);
    ASSERT_NE(movie, nullptr) << k.what;
    Handle h = NewHandle(qt, 0);
    GetMediaSampleDescription(qt, GetTrackMedia(qt, GetMovieIndTrack(qt, movie, 1)), 1, h);
    EXPECT_EQ(BytesOf(qt, h), cut) << k.what;
    DisposeHandle(qt, h);
    DisposeMovie(qt, movie);
  }
}

}  // namespace
}  // namespace zelkqt::test
