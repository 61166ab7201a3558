// QTSampleDescriptionXKT and its seven subclasses, which share its instance
// data, and the track methods that fill them from a media's sample
// descriptions.
#include <algorithm>
#include <cstring>

#include "conversions.h"
#include "track.h"
#include "zelk/declared.h"

namespace movieinfo {
namespace {

using zelk::DirectProperty;
using zelk::PropertyDefinition;
namespace qt = zelkqt;

// The instance data, in the order the class lays it out: strings are host
// references the object owns, Booleans one byte.
struct SampleDescriptionData {
  HostString codecType;
  // A one-byte field is followed by three bytes of padding here: italic sits at 4 and
  // decompressorType at 8. Reordering or regrouping the fields would move the offsets that the
  // property records carry.
  uint8_t italic;
  HostString decompressorType;
  uint8_t outline;
  HostString codecVendor;
  uint8_t bold;
  HostString defaultFontName;
  uint8_t underline;
  HostString codecName;
  uint8_t condense;
  HostString rendererType;
  uint8_t extend;
  int32_t channelCount;
  uint8_t shadow;
  int32_t sampleSize;
  // sampleSize ends at byte 60, so the 8-byte alignment puts this field at 64.
  alignas(8) double sampleRate;
  int32_t displayFlags;
  int32_t textJustification;
  uint32_t backgroundColor;
  int32_t left;
  int32_t top;
  int32_t textHeight;
  int32_t textAscent;
  int32_t textFontID;
  int32_t textSize;
  uint32_t textColor;
  int32_t textFace;
  int32_t temporalQuality;
  int32_t spatialQuality;
  int32_t width;
  int32_t height;
  alignas(8) double horizontalResolution;
  alignas(8) double verticalResolution;
  int32_t size;
  int32_t frameCount;
  int32_t depth;
};
// This has to equal the instance data size given for the class in kClassTable. It holds with
// 4-byte string references: depth ends at byte 164, and the 8-byte alignment rounds the whole up
// to 168.
static_assert(sizeof(SampleDescriptionData) == 168);
static_assert(offsetof(SampleDescriptionData, codecType) == 0);

using Data = SampleDescriptionData;
// The destructor walks this list, so a new string field has to be added here too, or its reference
// would not be dropped.
constexpr uint32_t kStringFields[] = {offsetof(Data, codecType),   offsetof(Data, decompressorType),
                                      offsetof(Data, codecVendor), offsetof(Data, defaultFontName),
                                      offsetof(Data, codecName),   offsetof(Data, rendererType)};

// Works for objects of the subclasses as well, because they have no data block of their own and
// use the base class's.
Data& DescriptionOf(HostObject self) { return DataOf<Data>(self, ClassId::kSampleDescription); }
char* FieldAt(HostObject self, int32_t offset) {
  return reinterpret_cast<char*>(&DescriptionOf(self)) + offset;
}

// Every accessor reads or writes the field at the byte offset its property
// record carries, so properties of one name in several classes share a field.
template <class T>
T Get(HostObject self, int32_t offset) {
  T value;
  // T decides how many bytes are copied, so it has to have exactly the width of the field at
  // `offset`. That is why the Booleans go through Get<uint8_t>.
  std::memcpy(&value, FieldAt(self, offset), sizeof value);
  return value;
}
template <class T>
void Set(HostObject self, int32_t offset, T value) {
  std::memcpy(FieldAt(self, offset), &value, sizeof value);
}
bool GetBoolean(HostObject self, int32_t offset) { return Get<uint8_t>(self, offset) != 0; }
void SetBoolean(HostObject self, int32_t offset, bool value) {
  Set<uint8_t>(self, offset, value ? 1 : 0);
}
HostString GetString(HostObject self, int32_t offset) {
  HostString string = Get<HostString>(self, offset);
  // The caller receives a reference of its own, apart from the one the field keeps; null stands
  // for an unset string and needs none.
  if (string != nullptr) Host<abi::LockString>(string);
  return string;
}
void SetString(HostObject self, int32_t offset, HostString value) {
  if (HostString old = Get<HostString>(self, offset)) Host<abi::UnlockString>(old);
  // The field holds its own reference to the new string, which the destructor drops later. Setting
  // null leaves the field empty.
  if (value != nullptr) Host<abi::LockString>(value);
  Set<HostString>(self, offset, value);
}

// The destructor of all eight classes: the six strings dropped and cleared.
void Destructor(HostObject self) {
  for (uint32_t offset : kStringFields)
    ReleaseStringField(self, ClassId::kSampleDescription, offset);
}

template <class T>
PropertyDefinition P(const char* name, zelk::declared::Exactly<zelk::declared::TypeName<T>> type,
                     uint32_t offset) {
  // The offset travels in the property record and comes back as the accessor's second argument, so
  // one Get and Set pair per value type serves many properties.
  return zelk::Property<T>(name, type, &Get<T>, &Set<T>, int32_t(offset));
}
PropertyDefinition B(const char* name, uint32_t offset) {
  return zelk::Property<bool>(name, "Boolean", &GetBoolean, &SetBoolean, int32_t(offset));
}
// Strings need their own accessors because the plain Get and Set would copy the reference without
// counting it.
PropertyDefinition S(const char* name, uint32_t offset) {
  return zelk::Property<HostString>(name, "String", &GetString, &SetString, int32_t(offset));
}

// ---------------------------------------------------------------- reading descriptions

// The bytes of a description as QuickTime handed them over. A field is read
// only when all its bytes are there: a damaged file can give a description
// shorter than its kind's fields, and those fields then stay empty.
class DescriptionBytes {
 public:
  DescriptionBytes(const char* bytes, int32_t size) : bytes_(bytes), size_(size) {}
  // With a size of 40, a 4-byte field at 36 is present (36 + 4 = 40), while one at 40 is not.
  bool Has(int32_t offset, int32_t width) const { return offset + width <= size_; }
  template <class T>
  bool Read(int32_t offset, T* value) const {
    // A field that is not there leaves `value` untouched, so what the caller put in it beforehand
    // is the answer: 0 in Int16 and Int32, black in ColorAt.
    if (!Has(offset, int32_t(sizeof(T)))) return false;
    std::memcpy(value, bytes_ + offset, sizeof(T));
    return true;
  }
  // Widens with the sign, so the bytes of -1 come out as -1 and not 65535.
  int32_t Int16(int32_t offset) const {
    int16_t value = 0;
    Read(offset, &value);
    return value;
  }
  int32_t Int32(int32_t offset) const {
    int32_t value = 0;
    Read(offset, &value);
    return value;
  }
  // A length byte and that many characters, cut to `limit` and to the bytes present.
  std::string_view Pascal(int32_t offset, int32_t limit) const {
    uint8_t length = 0;
    if (!Read(offset, &length)) return {};
    // At least 0, since the length byte itself was read. With a size of 60, an offset of 50 and a
    // length byte of 20, 9 bytes are present and the text is cut to 9 characters. The view points
    // into the description, so it has to be turned into a string before the handle is unlocked.
    const int32_t present = size_ - offset - 1;
    return {bytes_ + offset + 1, size_t(std::min(std::min(int32_t(length), limit), present))};
  }

 private:
  const char* bytes_;
  int32_t size_;
};

// Stores the new string without dropping an earlier one, so it suits a freshly made object. The
// object takes over the reference, and its destructor drops it.
void SetCode(HostString* field, const DescriptionBytes& d, int32_t offset) {
  qt::OSType code = 0;
  if (d.Read(offset, &code)) *field = StringFromCode(code);
}
HostString TextString(std::string_view text, abi::TextEncoding encoding) {
  return StringFromBytes(text.data(), int32_t(text.size()), encoding);
}
uint32_t ColorAt(const DescriptionBytes& d, int32_t offset) {
  qt::RGBColor rgb{0, 0, 0};
  d.Read(offset, &rgb);
  return ColorFromRGB(rgb);
}
// Signed 16.16 fixed point: 4718592 / 65536 is 72.0.
double Fixed16(int32_t value) { return double(value) / 65536.0; }

// Offsets here and in the other fill functions count from the start of the description, header
// included.
void FillVideo(Data& o, const DescriptionBytes& d) {
  SetCode(&o.codecVendor, d, 20);
  o.temporalQuality = d.Int32(24);
  o.spatialQuality = d.Int32(28);
  o.width = d.Int16(32);
  o.height = d.Int16(34);
  o.horizontalResolution = Fixed16(d.Int32(36));
  o.verticalResolution = Fixed16(d.Int32(40));
  o.size = d.Int32(44);
  o.frameCount = d.Int16(48);
  // The name takes 32 bytes, a length byte and up to 31 characters, from 50 to 81, so the depth
  // follows at 82.
  o.codecName = TextString(d.Pascal(50, 31), kAscii);
  o.depth = d.Int16(82);
}
void FillSound(Data& o, const DescriptionBytes& d) {
  SetCode(&o.codecVendor, d, 20);
  o.channelCount = d.Int16(24);
  o.sampleSize = d.Int16(26);
  // Rates of 32768 and more set the top bit: 48000 is stored as 3145728000, which read as signed
  // would give -17536.
  o.sampleRate = double(uint32_t(d.Int32(32))) / 65536.0;  // unsigned 16.16
}
void FillText(Data& o, const DescriptionBytes& d) {
  o.displayFlags = d.Int32(16);
  o.textJustification = d.Int32(20);
  o.backgroundColor = ColorAt(d, 24);
  // The text box is stored as top, left, bottom, right, but the object shows a position and a
  // size: left 10 and right 330 become a width of 320.
  const int32_t top = d.Int16(30), left = d.Int16(32), bottom = d.Int16(34), right = d.Int16(36);
  o.left = left;
  o.top = top;
  o.width = right - left;
  o.height = bottom - top;
  o.textHeight = d.Int16(42);
  o.textAscent = d.Int16(44);
  o.textFontID = d.Int16(46);
  uint8_t face = 0;
  d.Read(48, &face);
  o.textFace = face;
  // The order of this list is the order of the style bits, from bit 0 up. A face of 5 has bits 0
  // and 2 set, which makes the text bold and underlined.
  uint8_t* const styles[] = {&o.bold,   &o.italic,   &o.underline, &o.outline,
                             &o.shadow, &o.condense, &o.extend};
  for (int bit = 0; bit < 7; ++bit) *styles[bit] = (face >> bit) & 1;
  o.textSize = d.Int16(50);
  o.textColor = ColorAt(d, 52);
  // A length byte cannot exceed 255, so here the name is cut only by the end of the description.
  o.defaultFontName = TextString(d.Pascal(58, 255), kMacRoman);
}

// Expects a new object and at least the header's bytes, both of which Fetch sees to. The data
// format at byte 4 lies within the header, so codecType is read for every kind; the rest depends
// on the kind.
void Fill(Data& o, ClassId kind, const DescriptionBytes& d) {
  SetCode(&o.codecType, d, 4);
  switch (kind) {
    case ClassId::kVideoSampleDescription:
      return FillVideo(o, d);
    case ClassId::kSoundSampleDescription:
      return FillSound(o, d);
    case ClassId::kTextSampleDescription:
      return FillText(o, d);
    case ClassId::kThreeDeeSampleDescription:
      // The renderer comes first in this kind, which moves the decompressor to byte 24; the Flash
      // and sprite kinds have theirs at 20.
      SetCode(&o.rendererType, d, 20);
      SetCode(&o.decompressorType, d, 24);
      return;
    case ClassId::kFlashSampleDescription:
    case ClassId::kSpriteSampleDescription:
      SetCode(&o.decompressorType, d, 20);
      return;
    default:
      return;  // music and the plain class: the data format only
  }
}

struct Kind {
  qt::OSType mediaType;
  ClassId id;
  const char* className;
};
// Searched in two ways: by media type in MediaSampleDescription and by class in
// SampleDescriptionOfKind. A media type without a row here gets the plain class.
constexpr Kind kKinds[] = {
    {qt::VideoMediaType, ClassId::kVideoSampleDescription, "QTVideoSampleDescriptionXKT"},
    {qt::SoundMediaType, ClassId::kSoundSampleDescription, "QTSoundSampleDescriptionXKT"},
    {qt::TextMediaType, ClassId::kTextSampleDescription, "QTTextSampleDescriptionXKT"},
    {qt::ThreeDeeMediaType, ClassId::kThreeDeeSampleDescription, "QTThreeDeeSampleDescriptionXKT"},
    {qt::FlashMediaType, ClassId::kFlashSampleDescription, "QTFlashSampleDescriptionXKT"},
    {qt::SpriteMediaType, ClassId::kSpriteSampleDescription, "QTSpriteSampleDescriptionXKT"},
    {qt::MusicMediaType, ClassId::kMusicSampleDescription, "QTMusicSampleDescriptionXKT"},
};
// The part shared by all kinds. Fields of the single kinds start behind it, the earliest being the
// text display flags at byte 16.
constexpr int32_t kHeaderBytes = 16;

qt::OSType MediaTypeOf(qt::Media media) {
  // Stays 0 if the call does not fill it in, and 0 matches no row of kKinds.
  qt::OSType type = 0;
  qt::GetMediaHandlerDescription(QT(), media, &type, nullptr, nullptr);
  return type;
}

// Description `index` of the track's media as `kind`; nil when the media is
// not of `kind`'s type (unless `anyType`), or the description is shorter
// than its header.
HostObject Fetch(HostObject self, int32_t index, const Kind& kind, bool anyType) {
  // Stands as the answer for the early returns below: no media, a media of another type, or no
  // handle. Once QuickTime has been asked, its own error replaces it.
  TrackDataOf(self).lastError = -1;
  qt::Media media = MediaOf(TrackOf(self));
  if (media == nullptr) return nullptr;
  if (!anyType && MediaTypeOf(media) != kind.mediaType) return nullptr;
  // Starts empty; QuickTime sizes it to the description. If it stays below the header's 16 bytes,
  // the size test further down yields nil.
  qt::Handle handle = qt::NewHandle(QT(), 0);
  if (handle == nullptr) return nullptr;
  qt::GetMediaSampleDescription(QT(), media, index, handle);
  // Read directly after the call it reports on, before other QuickTime calls can change it.
  TrackDataOf(self).lastError = int16_t(qt::GetMoviesError(QT()));
  HostObject object = nullptr;
  const int32_t size = qt::GetHandleSize(QT(), handle);
  if (size >= kHeaderBytes) {
    // DescriptionBytes keeps a plain pointer into the handle's block, so the block must not move
    // while the object is being made and filled.
    qt::HLock(QT(), handle);
    object = Host<abi::NewInstance>(kind.className);
    // Everything the object keeps is copied out as numbers or new strings here, so it does not
    // depend on the handle afterwards.
    if (object != nullptr) Fill(DescriptionOf(object), kind.id, DescriptionBytes(*handle, size));
    qt::HUnlock(QT(), handle);
  }
  qt::DisposeHandle(QT(), handle);
  return object;
}

// A getter has room for the object and the index but not for the kind. The template parameter
// carries it, giving each kind a function of its own whose address can be handed out.
template <ClassId K>
HostObject SampleDescriptionOfKind(HostObject self, int32_t index) {
  for (const Kind& kind : kKinds)
    if (kind.id == K) return Fetch(self, index, kind, false);
  return nullptr;
}

}  // namespace

// Leaves the track's lastError as it was, unlike the getters; a track without media counts as 0.
int32_t MediaSampleDescriptionCount(HostObject self) {
  qt::Media media = MediaOf(TrackOf(self));
  return media != nullptr ? qt::GetMediaSampleDescriptionCount(QT(), media) : 0;
}

HostObject MediaSampleDescription(HostObject self, int32_t index) {
  qt::Media media = MediaOf(TrackOf(self));
  if (media == nullptr) {
    // Set here because Fetch, which otherwise sets it, is not reached without a media.
    TrackDataOf(self).lastError = -1;
    return nullptr;
  }
  const qt::OSType type = MediaTypeOf(media);
  for (const Kind& kind : kKinds)
    if (kind.mediaType == type) return Fetch(self, index, kind, false);
  // Its media type of 0 is a filler, so Fetch is told to accept whatever type the media has. The
  // object then carries codecType alone.
  static constexpr Kind kPlain{0, ClassId::kSampleDescription, "QTSampleDescriptionXKT"};
  return Fetch(self, index, kPlain, true);
}

SampleDescriptionGetter SampleDescriptionGetterOf(ClassId kind) {
  switch (kind) {
    case ClassId::kVideoSampleDescription:
      return &SampleDescriptionOfKind<ClassId::kVideoSampleDescription>;
    case ClassId::kSoundSampleDescription:
      return &SampleDescriptionOfKind<ClassId::kSoundSampleDescription>;
    case ClassId::kTextSampleDescription:
      return &SampleDescriptionOfKind<ClassId::kTextSampleDescription>;
    case ClassId::kThreeDeeSampleDescription:
      return &SampleDescriptionOfKind<ClassId::kThreeDeeSampleDescription>;
    case ClassId::kFlashSampleDescription:
      return &SampleDescriptionOfKind<ClassId::kFlashSampleDescription>;
    case ClassId::kSpriteSampleDescription:
      return &SampleDescriptionOfKind<ClassId::kSpriteSampleDescription>;
    case ClassId::kMusicSampleDescription:
      return &SampleDescriptionOfKind<ClassId::kMusicSampleDescription>;
    default:
      // The plain class has no fixed kind, so its getter picks the class by the media's type on
      // each call.
      return &MediaSampleDescription;
  }
}

// The property tables are static because the result holds spans that point into them, and these
// have to stay valid after the return.
ClassMembers SampleDescriptionMembers(ClassId id) {
  static const PropertyDefinition base[] = {
      DirectProperty("CodecType", "String", offsetof(Data, codecType))};
  // Width and Height here name the same fields as in the text table; the two classes differ in how
  // FillVideo and FillText compute them.
  static const PropertyDefinition video[] = {
      S("CodecVendor", offsetof(Data, codecVendor)),
      P<int32_t>("TemporalQuality", "Integer", offsetof(Data, temporalQuality)),
      P<int32_t>("SpatialQuality", "Integer", offsetof(Data, spatialQuality)),
      P<int32_t>("Width", "Integer", offsetof(Data, width)),
      P<int32_t>("Height", "Integer", offsetof(Data, height)),
      P<int32_t>("Size", "Integer", offsetof(Data, size)),
      P<int32_t>("FrameCount", "Integer", offsetof(Data, frameCount)),
      S("CodecName", offsetof(Data, codecName)),
      P<int32_t>("Depth", "Integer", offsetof(Data, depth)),
      P<double>("HorizontalResolution", "Double", offsetof(Data, horizontalResolution)),
      P<double>("VerticalResolution", "Double", offsetof(Data, verticalResolution)),
  };
  static const PropertyDefinition sound[] = {
      S("CodecVendor", offsetof(Data, codecVendor)),
      P<int32_t>("ChannelCount", "Integer", offsetof(Data, channelCount)),
      P<int32_t>("SampleSize", "Integer", offsetof(Data, sampleSize)),
      P<double>("SampleRate", "Double", offsetof(Data, sampleRate)),
  };
  static const PropertyDefinition sprite[] = {
      S("DecompressorType", offsetof(Data, decompressorType))};
  static const PropertyDefinition threeDee[] = {
      S("RendererType", offsetof(Data, rendererType)),
      S("DecompressorType", offsetof(Data, decompressorType))};
  static const PropertyDefinition flash[] = {
      S("DecompressorType", offsetof(Data, decompressorType))};
  static const PropertyDefinition text[] = {
      S("DefaultFontName", offsetof(Data, defaultFontName)),
      P<int32_t>("DisplayFlags", "Integer", offsetof(Data, displayFlags)),
      P<int32_t>("TextJustification", "Integer", offsetof(Data, textJustification)),
      P<uint32_t>("BackgroundColor", "Color", offsetof(Data, backgroundColor)),
      P<int32_t>("Left", "Integer", offsetof(Data, left)),
      P<int32_t>("Top", "Integer", offsetof(Data, top)),
      P<int32_t>("Width", "Integer", offsetof(Data, width)),
      P<int32_t>("Height", "Integer", offsetof(Data, height)),
      P<int32_t>("TextHeight", "Integer", offsetof(Data, textHeight)),
      P<int32_t>("TextAscent", "Integer", offsetof(Data, textAscent)),
      P<int32_t>("TextFontID", "Integer", offsetof(Data, textFontID)),
      P<int32_t>("TextSize", "Integer", offsetof(Data, textSize)),
      P<uint32_t>("TextColor", "Color", offsetof(Data, textColor)),
      P<int32_t>("TextFace", "Integer", offsetof(Data, textFace)),
      B("Bold", offsetof(Data, bold)),
      B("Italic", offsetof(Data, italic)),
      B("Underline", offsetof(Data, underline)),
      B("Outline", offsetof(Data, outline)),
      B("Shadow", offsetof(Data, shadow)),
      B("Condense", offsetof(Data, condense)),
      B("Extend", offsetof(Data, extend)),
  };
  switch (id) {
    case ClassId::kSampleDescription:
      // In order: properties, no methods, no constructor, and the destructor. The subclasses below
      // give properties alone and leave the release of strings to this class.
      return {base, {}, nullptr, &Destructor};
    case ClassId::kVideoSampleDescription:
      return {.properties = video};
    case ClassId::kSoundSampleDescription:
      return {.properties = sound};
    case ClassId::kSpriteSampleDescription:
      return {.properties = sprite};
    case ClassId::kThreeDeeSampleDescription:
      return {.properties = threeDee};
    case ClassId::kFlashSampleDescription:
      return {.properties = flash};
    case ClassId::kTextSampleDescription:
      return {.properties = text};
    default:
      return {};  // the music description has no members of its own
  }
}

}  // namespace movieinfo
