// Time code media, fonts and metadata: the records, selectors and statuses
// of these QuickTime services. Included from quicktime_types.h; values
// QuickTime leaves to us are chosen here, once.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zelkqt {

// ------------------------------------------------------------- statuses

enum : OSErr {
  timeCodeOutOfRange = -2180,       // a record field or frame number the definition cannot hold
  timeCodeNoSuchDropFrame = -2181,  // a drop-frame record naming a skipped frame number
  metaDataNoMoreItems = -2190,      // a walk reached the end of the items
  metaDataInvalidItem = -2191,      // no item with this identifier
  metaDataInvalidStorage = -2192,   // a storage format other than 'mdta', 'udta', 'itms' (or 0)
  metaDataInvalidKey = -2193,       // a key or key format the storage cannot hold
  metaDataDamaged = -2194,          // the stored metadata cannot be read, so it is not changed
  metaDataBufferTooSmall = -2195,   // the value does not fit in the caller's buffer
  propertyNotSupported = -2196,     // unknown property class or ID
  propertyBadValueSize = -2197,     // the value given is not the property's size
  propertyReadOnly = -2198,
};

// ------------------------------------------------------------- time code media

// Definition flags (TimeCodeDef::flags).
constexpr int32_t tcDropFrame = 1;
constexpr int32_t tc24HourMax = 2;
constexpr int32_t tcNegTimesOK = 4;
constexpr int32_t tcCounter = 8;
// Bit 7 of the minutes byte: a negative time code.
constexpr uint8_t tctNegFlag = 0x80;
// Handler flags (TCSetTimeCodeFlags): show the time code.
constexpr int32_t tcdfShowTimeCode = 1;

// How a time code handler draws its text: font number, face, size,
// foreground and background colours.
struct TCTextOptions {
  int16_t txFont;
  int16_t txFace;
  int16_t txSize;
  int16_t pad;
  RGBColor foreColor;
  RGBColor backColor;
};
static_assert(sizeof(TCTextOptions) == 20);
static_assert(offsetof(TCTextOptions, foreColor) == 8 && offsetof(TCTextOptions, backColor) == 14);

// ------------------------------------------------------------- fonts

// What GetFontInfo reports for the current font, face and size (pixels).
struct FontInfo {
  int16_t ascent;
  int16_t descent;
  int16_t widMax;
  int16_t leading;
};
static_assert(sizeof(FontInfo) == 8);
constexpr int16_t kSystemFontNumber = 0;

// ------------------------------------------------------------- finding tracks

// GetMovieIndTrackType flags: the type is a media type, or a characteristic
// (visual 'eyes', audible 'ears'); only enabled tracks count.
constexpr int32_t movieTrackMediaType = 1 << 0;
constexpr int32_t movieTrackCharacteristic = 1 << 1;
constexpr int32_t movieTrackEnabledOnly = 1 << 2;
constexpr OSType VisualMediaCharacteristic = FourCC("eyes");
constexpr OSType AudioMediaCharacteristic = FourCC("ears");

// ------------------------------------------------------------- sample descriptions of other media

constexpr OSType ThreeDeeMediaType = FourCC("qd3d");
constexpr OSType FlashMediaType = FourCC("flsh");
constexpr OSType SpriteMediaType = FourCC("sprt");
constexpr OSType MusicMediaType = FourCC("musi");

// 3D: the renderer and the decompressor after the header.
struct ThreeDeeDescription {
  SampleDescription header;
  int32_t version;
  OSType rendererType;
  OSType decompressorType;
};
static_assert(offsetof(ThreeDeeDescription, rendererType) == 20);
static_assert(offsetof(ThreeDeeDescription, decompressorType) == 24);

// Flash and sprite: the decompressor after the header.
struct DecompressorDescription {
  SampleDescription header;
  int32_t version;
  OSType decompressorType;
};
static_assert(offsetof(DecompressorDescription, decompressorType) == 20);

// ------------------------------------------------------------- metadata

struct MetaDataObject;
using QTMetaDataRef = MetaDataObject*;
using QTMetaDataItem = uint64_t;  // 0: before the first item
constexpr QTMetaDataItem kQTMetaDataItemUninitialized = 0;

// Storage formats: QuickTime metadata ('meta' with 'mdta' keys), user data
// texts ('\xA9nam' and the like), iTunes items ('meta' of handler 'mdir').
constexpr OSType kQTMetaDataStorageFormatWildcard = 0;
constexpr OSType kQTMetaDataStorageFormatQuickTime = FourCC("mdta");
constexpr OSType kQTMetaDataStorageFormatUserData = FourCC("udta");
constexpr OSType kQTMetaDataStorageFormatiTunes = FourCC("itms");
// Key formats.
constexpr OSType kQTMetaDataKeyFormatWildcard = 0;
constexpr OSType kQTMetaDataKeyFormatQuickTime = FourCC("mdta");        // any bytes
constexpr OSType kQTMetaDataKeyFormatUserData = FourCC("udta");         // four bytes
constexpr OSType kQTMetaDataKeyFormatiTunesShortForm = FourCC("itsk");  // four bytes
// Value data types (the well-known types of the 'data' atom).
constexpr uint32_t kQTMetaDataTypeBinary = 0;
constexpr uint32_t kQTMetaDataTypeUTF8 = 1;
constexpr uint32_t kQTMetaDataTypeUTF16BE = 2;
constexpr uint32_t kQTMetaDataTypeMacEncodedText = 3;
constexpr uint32_t kQTMetaDataTypeSignedIntegerBE = 21;
constexpr uint32_t kQTMetaDataTypeUnsignedIntegerBE = 22;
constexpr uint32_t kQTMetaDataTypeFloat32BE = 23;
constexpr uint32_t kQTMetaDataTypeFloat64BE = 24;
// Properties, all in class 'mdit'.
constexpr OSType kPropertyClass_MetaDataItem = FourCC("mdit");
constexpr OSType kQTMetaDataItemPropertyID_StorageFormat = FourCC("sfmt");  // OSType, read only
constexpr OSType kQTMetaDataItemPropertyID_KeyFormat = FourCC("keyf");      // OSType, read only
constexpr OSType kQTMetaDataItemPropertyID_Key = FourCC("key ");            // the key's bytes
constexpr OSType kQTMetaDataItemPropertyID_DataType = FourCC("dtyp");       // uint32_t
constexpr OSType kQTMetaDataItemPropertyID_Locale = FourCC("loc ");         // uint32_t
// Of a container: the storage formats its items are in (OSTypes), read only.
constexpr OSType kQTMetaDataPropertyID_StorageFormats = FourCC("fmts");

// ------------------------------------------------------------- selectors

// Dispatcher selectors of fonts (block 0x1D00) and metadata (block 0x1E00),
// and the movie and track calls that find and place chapter and time code
// tracks; the top byte is the argument words, as for every selector.
namespace selectors {
// (Movie, index from 1, OSType, flags) -> the index-th track of that media
// type or characteristic, or null
constexpr Selector GetMovieIndTrackType = Selector(0x04000260);
// (MatrixRecord*, Fixed dx, Fixed dy) -> OSErr: the map followed by the move
constexpr Selector TranslateMatrix = Selector(0x03000460);

// fonts
constexpr Selector GetFNum = Selector(0x02001D00);      // (const uint8_t* name, int16_t* number)
constexpr Selector TextFont = Selector(0x01001D01);     // (number)
constexpr Selector TextFace = Selector(0x01001D02);     // (face bits)
constexpr Selector TextSize = Selector(0x01001D03);     // (points; 0: 12)
constexpr Selector GetFontInfo = Selector(0x01001D04);  // (FontInfo*)
constexpr Selector GetFontName = Selector(0x02001D05);  // (number, uint8_t name[256])

// metadata; 64-bit items travel as two words, low word first
constexpr Selector QTCopyMovieMetaData = Selector(0x02001E00);  // (Movie, QTMetaDataRef*) -> OSErr
constexpr Selector QTCopyTrackMetaData = Selector(0x02001E01);  // (Track, QTMetaDataRef*) -> OSErr
constexpr Selector QTMetaDataRetain = Selector(0x01001E02);     // (ref) -> ref
constexpr Selector QTMetaDataRelease = Selector(0x01001E03);    // (ref)
// (ref, storage, keyFormat, const void* key, keySize, int32_t* count) -> OSErr
constexpr Selector QTMetaDataGetItemCountWithKey = Selector(0x06001E04);
// (ref, storage, itemLow, itemHigh, keyFormat, const void* key, keySize, QTMetaDataItem* next)
constexpr Selector QTMetaDataGetNextItem = Selector(0x08001E05);
// (ref, storage, keyFormat, key, keySize, value, valueSize, dataType, QTMetaDataItem* item)
constexpr Selector QTMetaDataAddItem = Selector(0x09001E06);
constexpr Selector QTMetaDataRemoveItem = Selector(0x03001E07);  // (ref, itemLow, itemHigh)
// (ref, storage, keyFormat, key, keySize) -> OSErr
constexpr Selector QTMetaDataRemoveItemsWithKey = Selector(0x05001E08);
// (ref, itemLow, itemHigh, const void* value, valueSize, dataType) -> OSErr
constexpr Selector QTMetaDataSetItem = Selector(0x06001E09);
// (ref, itemLow, itemHigh, void* value or null, bufferSize, uint32_t* size) -> OSErr
constexpr Selector QTMetaDataGetItemValue = Selector(0x06001E0A);
// (ref, class, id, OSType* type, uint32_t* size, uint32_t* flags) -> OSErr
constexpr Selector QTMetaDataGetPropertyInfo = Selector(0x06001E0B);
// (ref, class, id, bufferSize, void* value, uint32_t* size) -> OSErr
constexpr Selector QTMetaDataGetProperty = Selector(0x06001E0C);
// (ref, class, id, size, const void* value) -> OSErr
constexpr Selector QTMetaDataSetProperty = Selector(0x05001E0D);
// (ref, itemLow, itemHigh, class, id, OSType* type, uint32_t* size, uint32_t* flags) -> OSErr
constexpr Selector QTMetaDataGetItemPropertyInfo = Selector(0x08001E0E);
// (ref, itemLow, itemHigh, class, id, bufferSize, void* value, uint32_t* size) -> OSErr
constexpr Selector QTMetaDataGetItemProperty = Selector(0x08001E0F);
// (ref, itemLow, itemHigh, class, id, size, const void* value) -> OSErr
constexpr Selector QTMetaDataSetItemProperty = Selector(0x07001E10);
}  // namespace selectors

// Property flags of the info calls.
constexpr uint32_t kQTPropertyFlagCanGet = 1;
constexpr uint32_t kQTPropertyFlagCanSet = 2;

// Component selectors of the time code media handler (MediaCall).
namespace timecode_calls {
// (long* frame, TimeCodeDef*, TimeCodeRecord*, UserData* source or null)
constexpr int16_t GetCurrentTimeCode = 0x0240;
// (TimeValue mediaTime, long* frame, TimeCodeDef*, TimeCodeRecord*, UserData* source or null)
constexpr int16_t GetTimeCodeAtTime = 0x0241;
// (const TimeCodeDef*, const TimeCodeRecord*, uint8_t text[256]): length byte, text
constexpr int16_t TimeCodeToString = 0x0242;
constexpr int16_t TimeCodeToFrameNumber = 0x0243;  // (const TimeCodeDef*, const TimeCodeRecord*,
                                                   // long* frame)
constexpr int16_t FrameNumberToTimeCode = 0x0244;  // (frame, const TimeCodeDef*, TimeCodeRecord*)
constexpr int16_t GetSourceRef = 0x0245;       // (Handle description, UserData* new list or null)
constexpr int16_t SetSourceRef = 0x0246;       // (Handle description, UserData)
constexpr int16_t SetTimeCodeFlags = 0x0247;   // (flags, mask)
constexpr int16_t GetTimeCodeFlags = 0x0248;   // (long* flags)
constexpr int16_t SetDisplayOptions = 0x0249;  // (const TCTextOptions*)
constexpr int16_t GetDisplayOptions = 0x024A;  // (TCTextOptions*)
}  // namespace timecode_calls

}  // namespace zelkqt
