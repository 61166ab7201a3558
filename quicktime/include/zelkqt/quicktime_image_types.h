// Image compression, components, graphics exporters and movie controllers:
// the records and component selectors of these families (included at the
// end of quicktime_types.h; their dispatcher selectors are in its own block
// of Selector there). Layouts and numbers not given by the movie plugins are
// this platform's own choice.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zelkqt {

using CodecType = OSType;
using CodecQ = uint32_t;  // 0 (least) to 1024 (lossless)
using CodecFlags = uint16_t;
using ImageSequence = uint32_t;  // 0: none
using ImageDescriptionHandle = Handle;
using CTabHandle = Handle;
struct CodecComponentObject;
using CodecComponent = CodecComponentObject*;  // 0: any codec of the type

constexpr CodecQ codecMinQuality = 0;
constexpr CodecQ codecLowQuality = 0x100;
constexpr CodecQ codecNormalQuality = 0x200;
constexpr CodecQ codecHighQuality = 0x300;
constexpr CodecQ codecMaxQuality = 0x3FF;
constexpr CodecQ codecLosslessQuality = 0x400;

// Compression flags.
constexpr CodecFlags codecFlagUpdatePrevious = 0x0001;
constexpr CodecFlags codecFlagWasCompressed = 0x0040;  // the source is not kept between frames
constexpr CodecFlags codecFlagForceKeyFrame = 0x0200;

// Status codes of the image compression calls.
enum : OSErr {
  codecErr = -8960,         // the codec failed on this frame
  noCodecErr = -8961,       // no codec of that type
  codecUnimpErr = -8962,    // the codec cannot do this (size or depth)
  codecSizeErr = -8963,     // the data does not fit the buffer given
  codecBadDataErr = -8969,  // compressed data that does not decode
  badImageDescription = -8986,
  userCanceledErr = -128,
  invalidComponentID = -3000,
  couldNotResolveDataRef = -2000,
  cantFindHandler = -2003,
};

// The pixels compression reads and decompression writes: a pixel map.
// Besides the 32-bit A, R, G, B pixels of graphics worlds, compression
// reads and decompression writes 24-bit pixels (R, G, B) and 16-bit pixels
// (big-endian x1R5G5B5) in buffers of the caller's own.
using PixelBuffer = PixMap;
using PixelBufferHandle = PixMapHandle;

// One entry of the codec name list: 44 bytes.
#pragma pack(push, 2)
struct CodecNameSpec {
  CodecComponent codec;
  CodecType cType;
  unsigned char typeName[32];  // length byte, then the name
  Handle name;                 // null: the stand-in keeps no component names
};
struct CodecNameSpecList {
  int16_t count;
  CodecNameSpec list[1];  // count entries
};
#pragma pack(pop)
static_assert(sizeof(CodecNameSpec) == 44);
static_assert(offsetof(CodecNameSpecList, list) == 2);
using CodecNameSpecListPtr = CodecNameSpecList*;

// ------------------------------------------------------------- effects

// An atom container is a handle: a 12-byte header (10 bytes 0, a 16-bit lock
// count), then the root atom 'sean' (ID 1), each atom a 20-byte header (size,
// type, ID, 2 reserved bytes, child count, 4 reserved bytes) and then its
// children or its data, numbers big-endian. An atom is its offset in the
// handle; kParentAtomIsContainer is the root.
using QTAtomContainer = Handle;
using QTAtom = int32_t;
using QTAtomType = OSType;
using QTAtomID = int32_t;
constexpr QTAtom kParentAtomIsContainer = 0;
using ImageSequenceDataSource = uint32_t;

// Effect types and the atoms of their descriptions.
constexpr OSType kCrossFadeTransitionType = FourCC("dslv");
constexpr OSType kWipeTransitionTypes[4] = {FourCC("smpt"), FourCC("smp2"), FourCC("smp3"),
                                            FourCC("smp4")};
constexpr OSType kEffectWhatAtom = FourCC("what");
constexpr OSType kEffectSourceAtom = FourCC("src ");
constexpr OSType kWipeIDAtom = FourCC("wpID");
constexpr OSType k24BGRPixelFormat = FourCC("24BG");

// When a frame of a decompression sequence is shown.
struct ICMFrameTimeRecord {
  uint32_t valueLow;  // 64-bit time, low word first
  int32_t valueHigh;
  TimeScale scale;
  TimeBase base;
  int32_t duration;
  Fixed rate;
  int32_t recordSize;  // 48
  int32_t frameNumber;
  int32_t flags;  // icmFrameTimeHasVirtualStartTimeAndDuration
  uint32_t virtualStartLow;
  int32_t virtualStartHigh;
  int32_t virtualDuration;
};
static_assert(sizeof(ICMFrameTimeRecord) == 48);
constexpr int32_t icmFrameTimeHasVirtualStartTimeAndDuration = 1;

// ------------------------------------------------------------- components

constexpr OSType StandardCompressionType = FourCC("scdi");
constexpr OSType StandardCompressionSubType = FourCC("imag");
constexpr OSType GraphicsExporterComponentType = FourCC("grex");
constexpr OSType MovieControllerComponentType = FourCC("play");

// Asked of any component: does it answer `what` (param 0)? 1 or 0.
constexpr int16_t kComponentCanDoSelect = -3;

// Settings of the standard compression component, by SetInfo/GetInfo type.
constexpr OSType scSpatialSettingsType = FourCC("sptl");
constexpr OSType scTemporalSettingsType = FourCC("tprl");

#pragma pack(push, 2)
struct SCSpatialSettings {
  CodecType codecType;
  CodecComponent codec;
  int16_t depth;
  CodecQ spatialQuality;
};
struct SCTemporalSettings {
  CodecQ temporalQuality;
  Fixed frameRate;
  int32_t keyFrameRate;
};
#pragma pack(pop)
static_assert(sizeof(SCSpatialSettings) == 14);
static_assert(sizeof(SCTemporalSettings) == 12);

// Component selectors of the standard compression component.
enum class CompressionCall : int16_t {
  GetInfo = 0x0001,                  // (OSType type, void* info) -> OSErr
  SetInfo = 0x0002,                  // (OSType type, const void* info) -> OSErr
  SetTestImagePixMap = 0x0003,       // (PixelBufferHandle, const QDRect* or null, flags)
  RequestSequenceSettings = 0x0004,  // () -> noErr, 1 when cancelled, or an error
  CompressSequenceBegin = 0x0005,    // (PixelBufferHandle, const QDRect*, ImageDescriptionHandle*)
  CompressSequenceFrame = 0x0006,    // (PixelBufferHandle, const QDRect*, Handle* data,
                                     //  long* size, short* notSyncFlag) -> OSErr
  CompressSequenceEnd = 0x0007,      // () -> OSErr
};

// Component selectors of graphics exporters. Settings requests are 11.
enum class ExportCall : int16_t {
  DoExport = 0x0001,                     // (unsigned long* bytesWritten or null) -> OSErr
  SetInputPicture = 0x0002,              // (PicHandle) -> OSErr
  SetInputGWorld = 0x0003,               // (GWorldPtr) -> OSErr
  SetInputPixels = 0x0004,               // (PixelBufferHandle) -> OSErr
  SetOutputFile = 0x0005,                // (const FSSpec*) -> OSErr
  GetDefaultFileNameExtension = 0x0006,  // (OSType*) -> OSErr
  SetTargetDataSize = 0x0007,            // (bytes) -> OSErr
  GetTargetDataSize = 0x0008,            // (unsigned long*) -> OSErr
  SetCompressionQuality = 0x0009,        // (CodecQ) -> OSErr
  GetCompressionQuality = 0x000A,        // (CodecQ*) -> OSErr
  RequestSettings = 0x000B,              // (filter proc, refcon) -> noErr or userCanceledErr
  SetOutputFileTypeAndCreator = 0x000C,  // (OSType type, OSType creator) -> OSErr
  GetOutputFileTypeAndCreator = 0x000D,  // (OSType* type, OSType* creator) -> OSErr
};

// Component selectors of movie controllers.
enum class ControllerCall : int16_t {
  DoAction = 0x0001,           // (action, void* params) -> status
  GetControllerInfo = 0x0002,  // (long* flags) -> status
  EnableEditing = 0x0003,      // (Boolean) -> status
  GetIndMovie = 0x0004,        // (index) -> Movie (index 0: the controller's movie)
  Clear = 0x0005,              // () -> status
  Copy = 0x0006,               // () -> a new Movie or null
  Cut = 0x0007,                // () -> a new Movie or null
  Paste = 0x0008,              // (Movie source or null for the clipboard) -> status
  Trim = 0x0009,               // () -> status
  Undo = 0x000A,               // () -> status
};

// Controller actions (DoAction).
enum : int16_t {
  mcActionPlay = 8,                   // (Fixed rate)
  mcActionSetSelectionBegin = 29,     // (const TimeRecord*)
  mcActionSetSelectionDuration = 30,  // (const TimeRecord*)
  mcActionSetPlaySelection = 34,      // (Boolean)
  mcActionGetPlaySelection = 35,      // (Boolean*)
  mcActionSetFlags = 38,              // (long flags)
  mcActionGetFlags = 39,              // (long* flags; in: 0x80000000 asks for the extended set)
  mcActionGetSelectionBegin = 53,     // (TimeRecord*)
  mcActionGetSelectionDuration = 54,  // (TimeRecord*)
};

// Controller information flags.
constexpr int32_t mcInfoIsPlaying = 0x40;
constexpr int32_t mcInfoEditingEnabled = 0x200;
constexpr int32_t mcFlagsUseExtendedFlags = int32_t(0x80000000u);

}  // namespace zelkqt
