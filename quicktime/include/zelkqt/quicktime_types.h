// The QuickTime contract of this project: types, records, selector numbers
// and status codes shared by the plugins' binding (QuickTimeLibrary) and the
// QuickTime stand-in. Values QuickTime leaves to us are chosen here, once.
//
// Every call reaches QuickTime as theQuickTimeDispatcher(selector, args...)
// (cdecl, each argument one 32-bit word) and returns one 32-bit word: the
// call's value, or 0 for calls without one. The status of the last call is
// kept for GetMoviesError. Component calls use selector kComponentCall with
// (instance, ComponentParameters*) and return the component's status.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define ZELKQT_CDECL __cdecl
#else
#define ZELKQT_CDECL
#endif

namespace zelkqt {

using OSErr = int16_t;
using OSType = uint32_t;
using Fixed = int32_t;  // 16.16 fixed point
using UnsignedFixed = uint32_t;
using TimeValue = int32_t;  // units of a time scale
using TimeScale = int32_t;  // units per second
using Handle = char**;      // pointer to a master pointer to the bytes

// Opaque QuickTime objects: the plugins only pass them back.
struct MovieObject;
struct TrackObject;
struct MediaObject;
struct TimeBaseObject;
struct EditStateObject;
struct UserDataObject;
struct ComponentObject;
using Movie = MovieObject*;
using Track = TrackObject*;
using Media = MediaObject*;
using TimeBase = TimeBaseObject*;
using MovieEditState = EditStateObject*;
using UserData = UserDataObject*;
using ComponentInstance = ComponentObject*;
using MediaHandler = ComponentInstance;

constexpr OSType FourCC(const char (&code)[5]) {
  return (OSType(uint8_t(code[0])) << 24) | (OSType(uint8_t(code[1])) << 16) |
         (OSType(uint8_t(code[2])) << 8) | OSType(uint8_t(code[3]));
}

// ------------------------------------------------------------- status codes

enum : OSErr {
  noErr = 0,
  paramErr = -50,
  memFullErr = -108,
  nilHandleErr = -109,
  fnfErr = -43,  // file not found
  ioErr = -36,
  dupFNErr = -48,         // file exists and may not be replaced
  bdNamErr = -37,         // path empty or too long
  fnOpnErr = -38,         // file not open
  rfNumErr = -51,         // no open movie file with this reference
  wrPermErr = -61,        // open read-only, or the file (a new file: its folder) is read-only
  scrapNoTypeErr = -102,  // no movie on the clipboard
  gestaltUndefSelectorErr = -5551,
  invalidMedia = -2008,
  invalidTrack = -2009,
  invalidMovie = -2010,
  invalidSampleDescIndex = -2011,
  invalidDataRefIndex = -2012,
  invalidTime = -2015,
  invalidDuration = -2016,
  invalidRect = -2017,
  badEditList = -2024,
  mediaTypesDontMatch = -2025,
  noMediaHandler = -2028,  // media has no handler of this kind
  noMovieFound = -2048,
  invalidDataRef = -2049,
  badTrackIndex = -2050,
  userDataItemNotFound = -2026,
  invalidEditState = -2071,
  movieFileCorrupt = -2045,   // the file is not a readable movie file
  movieFileTooLarge = -2046,  // a count or size is larger than the file can hold
  notEnoughDataErr = -2042,
  badComponentSelector = -2092,
  quickTimeUnbound = -2095,  // the QuickTime library or an entry point is missing
};

// Status codes the movie editing plugin meets (kept apart for merging).
enum : OSErr {
  dskFulErr = -34,  // the disk is full
};

// ------------------------------------------------------------- constants

// Version query ('qtim' answers the QuickTime version, 0x0MMmbb00).
constexpr OSType kGestaltQuickTime = FourCC("qtim");
constexpr int32_t kQuickTime21Version = 0x02100000;
constexpr int32_t kQuickTime3Version = 0x03000000;

// CreateMovieFile creation flags.
constexpr uint32_t createMovieFileDeleteCurFile = 0x80000000u;  // replace an existing file
constexpr uint32_t createMovieFileDontCreateMovie = 0x40000000u;
constexpr uint32_t createMovieFileDontOpenFile = 0x20000000u;
constexpr uint32_t createMovieFileDontCreateResFile = 0x10000000u;
constexpr uint32_t newMovieActive = 0x00000001u;

// OpenMovieFile permissions.
constexpr int8_t fsRdPerm = 1;
constexpr int8_t fsWrPerm = 2;
constexpr int8_t fsRdWrPerm = 3;

// FlattenMovieData flags.
constexpr uint32_t flattenAddMovieToDataFork = 1;
constexpr uint32_t flattenActiveTracksOnly = 4;
constexpr uint32_t flattenForceMovieResourceBeforeMovieData = 64;

// Resource numbers for AddMovieResource / UpdateMovieResource.
constexpr int16_t movieInDataForkResID = -1;

// GetMovieNextInterestingTime / GetTrackNextInterestingTime flags.
constexpr int16_t nextTimeMediaSample = 1 << 0;
constexpr int16_t nextTimeMediaEdit = 1 << 1;
constexpr int16_t nextTimeTrackEdit = 1 << 2;
constexpr int16_t nextTimeSyncSample = 1 << 3;
constexpr int16_t nextTimeStep = 1 << 4;
constexpr int16_t nextTimeEdgeOK = 1 << 14;

// AddMediaSample flags.
constexpr int16_t mediaSampleNotSync = 1;

// Movie load states.
constexpr int32_t kMovieLoadStateComplete = 100000;

// Media types and data reference types.
constexpr OSType VideoMediaType = FourCC("vide");
constexpr OSType SoundMediaType = FourCC("soun");
constexpr OSType TextMediaType = FourCC("text");
constexpr OSType TimeCodeMediaType = FourCC("tmcd");
constexpr OSType MediaHandlerType = FourCC("mhlr");
constexpr OSType DataHandlerType = FourCC("dhlr");
constexpr OSType AliasDataHandlerSubType = FourCC("alis");
constexpr OSType kUserDataTextRegionAny = 0;

// ------------------------------------------------------------- records

// QuickDraw rectangle: four 16-bit fields, top, left, bottom, right.
struct QDRect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
static_assert(sizeof(QDRect) == 8);
static_assert(offsetof(QDRect, left) == 2 && offsetof(QDRect, bottom) == 4 &&
              offsetof(QDRect, right) == 6);

// A 3x3 matrix of 16.16 values, except the last column (2.30).
struct MatrixRecord {
  Fixed matrix[3][3];
};
static_assert(sizeof(MatrixRecord) == 36);

// A time with its scale and base, as GetMovieTime fills it.
struct TimeRecord {
  uint32_t valueLow;  // 64-bit value, low word first
  int32_t valueHigh;
  TimeScale scale;
  TimeBase base;
};
static_assert(sizeof(TimeRecord) == 16);

// Where a file is, as QuickTime locates it: this platform names files by native path.
struct FSSpec {
  int16_t vRefNum;  // always 0
  int16_t reserved;
  int32_t parID;   // always 0
  char path[264];  // zero-terminated native path, at most 259 bytes
};
static_assert(sizeof(FSSpec) == 272);
static_assert(offsetof(FSSpec, path) == 8);
constexpr size_t kMaxPathBytes = 259;

// The part every sample description starts with. Sample descriptions are
// kept in memory with little-endian numbers and stored big-endian in files.
struct SampleDescription {
  int32_t descSize;   // bytes, including this header
  OSType dataFormat;  // codec or data format
  int32_t resvd1;
  int16_t resvd2;
  int16_t dataRefIndex;  // 1-based data reference
};
static_assert(sizeof(SampleDescription) == 16);
static_assert(offsetof(SampleDescription, dataFormat) == 4);
static_assert(offsetof(SampleDescription, dataRefIndex) == 14);

// Video sample description, 86 bytes.
#pragma pack(push, 2)
struct ImageDescription {
  int32_t idSize;  // 86 plus any extension atoms
  OSType cType;    // codec type, 'raw ', 'png ', 'jpeg', ...
  int32_t resvd1;
  int16_t resvd2;
  int16_t dataRefIndex;
  int16_t version;
  int16_t revisionLevel;
  OSType vendor;
  uint32_t temporalQuality;
  uint32_t spatialQuality;
  int16_t width;   // pixels
  int16_t height;  // pixels
  Fixed hRes;      // pixels per inch
  Fixed vRes;
  int32_t dataSize;        // 0 unless known
  int16_t frameCount;      // frames per sample
  unsigned char name[32];  // length byte, then up to 31 characters
  int16_t depth;           // bits per pixel
  int16_t clutID;          // -1: no colour table
};
#pragma pack(pop)
static_assert(sizeof(ImageDescription) == 86);
static_assert(offsetof(ImageDescription, vendor) == 20);
static_assert(offsetof(ImageDescription, temporalQuality) == 24);
static_assert(offsetof(ImageDescription, spatialQuality) == 28);
static_assert(offsetof(ImageDescription, width) == 32);
static_assert(offsetof(ImageDescription, height) == 34);
static_assert(offsetof(ImageDescription, hRes) == 36);
static_assert(offsetof(ImageDescription, vRes) == 40);
static_assert(offsetof(ImageDescription, dataSize) == 44);
static_assert(offsetof(ImageDescription, frameCount) == 48);
static_assert(offsetof(ImageDescription, name) == 50);
static_assert(offsetof(ImageDescription, depth) == 82);

// Sound sample description (version 0), 36 bytes.
struct SoundDescription {
  int32_t descSize;
  OSType dataFormat;  // 'NONE', 'raw ', 'twos', 'sowt', ...
  int32_t resvd1;
  int16_t resvd2;
  int16_t dataRefIndex;
  int16_t version;
  int16_t revlevel;
  OSType vendor;
  int16_t numChannels;
  int16_t sampleSize;  // bits per channel sample
  int16_t compressionID;
  int16_t packetSize;
  UnsignedFixed sampleRate;  // frames per second, 16.16
};
static_assert(sizeof(SoundDescription) == 36);
static_assert(offsetof(SoundDescription, vendor) == 20);
static_assert(offsetof(SoundDescription, numChannels) == 24);
static_assert(offsetof(SoundDescription, sampleSize) == 26);
static_assert(offsetof(SoundDescription, sampleRate) == 32);

// Text sample description: the fixed part, then the default font name as a
// length byte and its characters.
#pragma pack(push, 2)
struct RGBColor {
  uint16_t red;
  uint16_t green;
  uint16_t blue;
};
struct TextDescription {
  int32_t descSize;
  OSType dataFormat;  // 'text'
  int32_t resvd1;
  int16_t resvd2;
  int16_t dataRefIndex;
  int32_t displayFlags;
  int32_t textJustification;
  RGBColor bgColor;
  QDRect defaultTextBox;  // top, left, bottom, right
  int32_t startChar;      // default style record from here
  int16_t height;
  int16_t ascent;
  int16_t fontID;
  uint8_t face;  // bold 1, italic 2, underline 4, outline 8, ...
  uint8_t pad;
  int16_t size;
  RGBColor foreColor;
  unsigned char defaultFontName[1];  // length byte; characters follow
};
#pragma pack(pop)
static_assert(sizeof(RGBColor) == 6);
static_assert(offsetof(TextDescription, displayFlags) == 16);
static_assert(offsetof(TextDescription, textJustification) == 20);
static_assert(offsetof(TextDescription, bgColor) == 24);
static_assert(offsetof(TextDescription, defaultTextBox) == 30);
static_assert(offsetof(TextDescription, height) == 42);
static_assert(offsetof(TextDescription, ascent) == 44);
static_assert(offsetof(TextDescription, fontID) == 46);
static_assert(offsetof(TextDescription, face) == 48);
static_assert(offsetof(TextDescription, size) == 50);
static_assert(offsetof(TextDescription, foreColor) == 52);
static_assert(offsetof(TextDescription, defaultFontName) == 58);

// Time code definition (14 bytes, no gaps) and record (4 bytes).
#pragma pack(push, 1)
struct TimeCodeDef {
  int32_t flags;  // tcDropFrame 1, tc24HourMax 2, tcNegTimesOK 4, tcCounter 8
  TimeScale fTimeScale;
  TimeValue frameDuration;  // time-scale units per frame
  uint8_t numFrames;        // frames per second
  uint8_t padding;
};
#pragma pack(pop)
static_assert(sizeof(TimeCodeDef) == 14);
static_assert(offsetof(TimeCodeDef, fTimeScale) == 4);
static_assert(offsetof(TimeCodeDef, frameDuration) == 8);
static_assert(offsetof(TimeCodeDef, numFrames) == 12);

struct TimeCodeTime {
  uint8_t hours;
  uint8_t minutes;  // bit 7: negative time code
  uint8_t seconds;
  uint8_t frames;
};
union TimeCodeRecord {
  TimeCodeTime t;
  int32_t counter;
};
static_assert(sizeof(TimeCodeRecord) == 4);

// Time code sample description, 38 bytes: the definition, then the
// reference of the time code's source (a user data list of its name).
#pragma pack(push, 2)
struct TimeCodeDescription {
  int32_t descSize;   // 38
  OSType dataFormat;  // 'tmcd'
  int32_t resvd1;
  int16_t resvd2;
  int16_t dataRefIndex;
  int32_t flags;  // 0
  TimeCodeDef timeCodeDef;
  int32_t srcRef;
};
#pragma pack(pop)
static_assert(sizeof(TimeCodeDescription) == 38);
static_assert(offsetof(TimeCodeDescription, flags) == 16);
static_assert(offsetof(TimeCodeDescription, timeCodeDef) == 20);
static_assert(offsetof(TimeCodeDescription, srcRef) == 34);

// Sound localisation settings, 196 bytes: 21 words, then virtual sources.
struct SSpLocalizationData {
  int32_t cpuLoad;
  int32_t medium;
  float humidity;
  float roomSize;
  float roomReflectivity;
  float reverbAttenuation;
  int32_t sourceMode;
  float referenceDistance;
  float coneAngleCos;
  float coneAttenuation;
  float elevation;
  float azimuth;
  float distance;
  float projectionAngle;
  float sourceVelocity;
  float listenerVelocity;
  int32_t reserved[4];
  int32_t virtualSourceCount;
  uint8_t virtualSources[112];
};
static_assert(sizeof(SSpLocalizationData) == 196);
static_assert(offsetof(SSpLocalizationData, reserved) == 64);
static_assert(offsetof(SSpLocalizationData, virtualSourceCount) == 80);

// Equalizer bands of a sound media handler: a count and the address of
// that many unsigned 16.16 frequencies (Hz).
#pragma pack(push, 2)
struct MediaEQSpectrumBandsRecord {
  int16_t count;
  UnsignedFixed* frequency;
};
#pragma pack(pop)
static_assert(sizeof(MediaEQSpectrumBandsRecord) == 6);
static_assert(offsetof(MediaEQSpectrumBandsRecord, frequency) == 2);

// Sound level meter reading.
struct LevelMeterInfo {
  int16_t numChannels;
  uint8_t leftMeter;
  uint8_t rightMeter;
};
static_assert(sizeof(LevelMeterInfo) == 4);

// The parameter block of a component call: flags, parameter bytes, the
// call's 16-bit selector, then the arguments as 32-bit words in order.
struct ComponentParameters {
  uint8_t flags;
  uint8_t paramSize;  // bytes of params in use
  int16_t what;       // component selector
  int32_t params[8];
};
static_assert(offsetof(ComponentParameters, what) == 2);
static_assert(offsetof(ComponentParameters, params) == 4);

// ------------------------------------------------------------- movie inspection: images,
// pictures and regions (layouts of this platform's own choosing)

// An offscreen graphics world (also a port: GetGWorld and SetGWorld take one).
struct GWorldObject;
using GWorldPtr = GWorldObject*;
using CGrafPtr = GWorldPtr;
using GDHandle = void*;  // graphics devices: always none here

// The pixels of a graphics world. 32-bit pixels are four bytes A, R, G, B in
// memory order; 1-bit pixels are packed most significant bit first, 1 black.
struct PixMap {
  char* baseAddr;
  int32_t rowBytes;  // bytes per row: width * 4 at 32 bits, whole 16-bit words at 1 bit, whole
                     // 32-bit words at 16 (big-endian x1R5G5B5) and 24 (R, G, B) bits
  QDRect bounds;
  int16_t pixelSize;  // 32, 24, 16 or 1
  int16_t reserved;
};
static_assert(sizeof(PixMap) == 20);
using PixMapHandle = PixMap**;

struct Pattern {
  uint8_t pat[8];  // rows of eight pixels, most significant bit left; 1 paints the fore colour
};

// A picture: a handle holding this header, then height rows of width 32-bit
// pixels, top row first, each four bytes B, G, R, A in memory order.
using PicHandle = Handle;
struct PictureHeader {
  int32_t width;  // pixels
  int32_t height;
};
static_assert(sizeof(PictureHeader) == 8);

// A region: a handle holding this header, then one row of (width + 7) / 8
// bytes per pixel row of its bounding box, most significant bit left, 1 inside.
using RgnHandle = Handle;
struct RegionHeader {
  int32_t rgnSize;  // bytes of the whole handle
  QDRect rgnBBox;   // empty (all 0) for an empty region
};
static_assert(sizeof(RegionHeader) == 12);

// UpdateGWorld flags and answers.
constexpr uint32_t clipPix = 0x10000000u;  // bring the pixels to the new depth
constexpr int32_t reallocPix = 1;          // answer: the pixels were remade

// ------------------------------------------------------------- selectors

// Dispatcher selectors, grouped by the object they act on.
enum class Selector : int32_t {
  // system and memory
  Gestalt = 0x02000001,         // (OSType, int32_t* response) -> OSErr
  GetMoviesError = 0x00000002,  // () -> OSErr
  NewHandle = 0x01000010,       // (size) -> Handle
  NewHandleClear = 0x01000011,  // (size) -> Handle
  DisposeHandle = 0x01000012,   // (Handle)
  GetHandleSize = 0x01000013,   // (Handle) -> bytes
  SetHandleSize = 0x02000014,   // (Handle, bytes)
  HLock = 0x01000015,           // (Handle)
  HUnlock = 0x01000016,         // (Handle)
  MemError = 0x00000017,        // () -> OSErr

  // files
  NativePathNameToFSSpec = 0x03000100,  // (const char*, FSSpec*, flags) -> OSErr
  FSSpecToNativePathName = 0x04000101,  // (const FSSpec*, char*, bytes, flags) -> OSErr
  CreateMovieFile = 0x06000102,  // (FSSpec*, creator, script, flags, int16_t* ref, Movie*) -> OSErr
  OpenMovieFile = 0x03000103,    // (FSSpec*, int16_t* ref, permission) -> OSErr
  CloseMovieFile = 0x01000104,   // (ref) -> OSErr
  NewMovieFromFile =
      0x06000105,  // (Movie*, ref, int16_t* resId, name, flags, bool* changed) -> OSErr
  AddMovieResource = 0x04000106,     // (Movie, ref, int16_t* resId, name) -> OSErr
  UpdateMovieResource = 0x04000107,  // (Movie, ref, resId, name) -> OSErr
  FlattenMovieData = 0x06000108,  // (Movie, flags, FSSpec*, creator, script, createFlags) -> Movie
  DeleteMovieFile = 0x01000109,   // (FSSpec*) -> OSErr
  ResolveAlias = 0x0400010A,  // (const FSSpec* base or null, Handle alias, FSSpec* target, uint8_t*
                              // changed) -> OSErr

  // movies
  NewMovie = 0x01000200,      // (flags) -> Movie
  DisposeMovie = 0x01000201,  // (Movie)
  GetMovieTimeScale = 0x01000202,
  SetMovieTimeScale = 0x02000203,
  GetMovieDuration = 0x01000204,
  GetMovieTime = 0x02000205,       // (Movie, TimeRecord*) -> TimeValue
  SetMovieTimeValue = 0x02000206,  // (Movie, TimeValue)
  GetMovieTimeBase = 0x01000207,
  SetMovieTime = 0x04000208,       // (Movie, value, scale, TimeBase)
  GetMovieSelection = 0x03000209,  // (Movie, TimeValue* start, TimeValue* duration)
  SetMovieSelection = 0x0300020A,  // (Movie, start, duration)
  GetMovieActiveSegment = 0x0300020B,
  SetMovieActiveSegment = 0x0300020C,
  GetMoviePosterTime = 0x0100020D,
  SetMoviePosterTime = 0x0200020E,
  GetMovieNaturalBoundsRect = 0x0200020F,  // (Movie, QDRect*)
  GetMovieBox = 0x02000210,                // (Movie, QDRect*)
  SetMovieBox = 0x02000211,                // (Movie, const QDRect*)
  GetMovieMatrix = 0x02000212,             // (Movie, MatrixRecord*)
  SetMovieMatrix = 0x02000213,             // (Movie, const MatrixRecord*)
  GetMovieRate = 0x01000214,
  SetMovieRate = 0x02000215,
  GetMoviePreferredRate = 0x01000216,
  SetMoviePreferredRate = 0x02000217,
  GetMovieVolume = 0x01000218,
  SetMovieVolume = 0x02000219,
  GetMoviePreferredVolume = 0x0100021A,
  SetMoviePreferredVolume = 0x0200021B,
  SetMoviePlayHints = 0x0300021C,  // (Movie, hints, mask)
  GetMoviePlayHints = 0x0100021D,  // ours: (Movie) -> hints
  GetMovieActive = 0x0100021E,
  SetMovieActive = 0x0200021F,
  GetMovieLoadState = 0x01000220,
  HasMovieChanged = 0x01000221,
  ClearMovieChanged = 0x01000222,
  MoviesTask = 0x02000223,   // (Movie, milliseconds)
  UpdateMovie = 0x01000224,  // (Movie) -> OSErr
  StartMovie = 0x01000225,
  StopMovie = 0x01000226,
  GoToBeginningOfMovie = 0x01000227,
  GoToEndOfMovie = 0x01000228,
  IsMovieDone = 0x01000229,
  GetMovieTrackCount = 0x0100022A,
  GetMovieIndTrack = 0x0200022B,  // (Movie, index from 1) -> Track
  GetMovieTrack = 0x0200022C,     // (Movie, track ID) -> Track
  GetMovieDataSize = 0x0300022D,  // (Movie, start, duration) -> bytes
  GetMovieUserData = 0x0100022E,
  GetMovieNextInterestingTime = 0x0800022F,  // (Movie, flags, numTypes, const OSType*, time, rate,
                                             // TimeValue* next, TimeValue* duration)
  SetMovieProgressProc = 0x03000230,         // (Movie, proc, refcon)
  LoadMovieIntoRam = 0x04000231,             // (Movie, start, duration, flags) -> OSErr
  GetMovieCreationTime = 0x01000232,
  GetMovieModificationTime = 0x01000233,

  // movie edits and the clipboard
  CutMovieSelection = 0x01000300,    // (Movie) -> Movie
  CopyMovieSelection = 0x01000301,   // (Movie) -> Movie
  PasteMovieSelection = 0x02000302,  // (Movie, Movie source)
  ClearMovieSelection = 0x01000303,
  AddMovieSelection = 0x02000304,   // (Movie, Movie source)
  InsertMovieSegment = 0x05000305,  // (Movie src, Movie dst, srcIn, srcDuration, dstIn) -> OSErr
  InsertEmptyMovieSegment = 0x03000306,  // (Movie, dstIn, duration) -> OSErr
  ScaleMovieSegment = 0x04000307,        // (Movie, start, oldDuration, newDuration) -> OSErr
  DeleteMovieSegment = 0x03000308,       // (Movie, start, duration) -> OSErr
  NewMovieEditState = 0x01000309,        // (Movie) -> MovieEditState
  UseMovieEditState = 0x0200030A,        // (Movie, MovieEditState) -> OSErr
  DisposeMovieEditState = 0x0100030B,    // (MovieEditState) -> OSErr
  PutMovieOnScrap = 0x0200030C,          // (Movie, flags) -> OSErr
  NewMovieFromScrap = 0x0100030D,        // (flags) -> Movie

  // image compression: codecs, compression sequences, decompression
  // (records in quicktime_image_types.h)
  GetCodecNameList = 0x02001400,       // (CodecNameSpecListPtr* out, showAll) -> OSErr
  DisposeCodecNameList = 0x01001401,   // (CodecNameSpecListPtr) -> OSErr
  GetMaxCompressionSize = 0x07001402,  // (PixelBufferHandle, const QDRect*, depth, CodecQ,
                                       //  CodecType, CodecComponent, long* size) -> OSErr
  CompressSequenceBegin = 0x0E001403,  // (ImageSequence* out, PixelBufferHandle src, prev, const
                                       //  QDRect* srcRect, prevRect, depth, CodecType,
                                       //  CodecComponent, spatial CodecQ, temporal CodecQ,
                                       //  keyFrameRate, CTabHandle, CodecFlags,
                                       //  ImageDescriptionHandle) -> OSErr
  CompressSequenceFrame = 0x08001404,  // (ImageSequence, PixelBufferHandle, const QDRect*,
                                       //  CodecFlags, Ptr data, long* size, uint8_t* similarity,
                                       //  completion proc) -> OSErr
  CDSequenceEnd = 0x01001405,          // (ImageSequence) -> OSErr
  DecompressImage = 0x07001406,        // ours: (Ptr data, long size, ImageDescriptionHandle,
                                 //  PixelBufferHandle dst, const QDRect* dstRect or null for the
                                 //  whole buffer, mode, mask) -> OSErr

  // effects: decompression sequences of two sources rendered into a world
  DecompressSequenceBeginS = 0x0D001410,  // (ImageSequence* out, ImageDescriptionHandle, Ptr data,
                                          //  size, CGrafPtr port, GDHandle, const QDRect* srcRect,
                                          //  matrix, mode, mask, flags, accuracy, codec) -> OSErr
  DecompressSequenceFrameWhen = 0x07001411,  // (ImageSequence, Ptr data, size, inFlags, outFlags*,
                                             //  completion, const ICMFrameTimeRecord*) -> OSErr
  CDSequenceNewDataSource = 0x07001412,      // (ImageSequence, ImageSequenceDataSource* out, type,
                                             //  input number, Handle description, proc, refcon)
  CDSequenceSetSourceData = 0x03001413,      // (ImageSequenceDataSource, Ptr data, size) -> OSErr
  CDSequenceSetTimeBase = 0x02001414,        // (ImageSequence, TimeBase) -> OSErr
  MakeImageDescriptionForPixMap = 0x02001415,  // (PixMapHandle, ImageDescriptionHandle* new) ->
                                               //  OSErr
  QTNewGWorld = 0x06001416,  // (GWorldPtr* out, OSType pixel format or depth 16, 24, 32,
                             //  const QDRect*, ctab, GDHandle, flags) -> OSErr

  // atom containers: handles of atoms, each atom an offset into its container
  QTNewAtomContainer = 0x01001700,      // (QTAtomContainer* out) -> OSErr
  QTDisposeAtomContainer = 0x01001701,  // (QTAtomContainer) -> OSErr
  QTInsertChild = 0x08001702,          // (container, QTAtom parent, type, id, index (0: last), data
                                       //  size, const void* data, QTAtom* newAtom or null) -> OSErr
  QTCopyAtom = 0x03001703,             // (container, QTAtom, QTAtomContainer* new copy) -> OSErr
  QTFindChildByIndex = 0x05001704,     // (container, parent, type, index from 1, QTAtomID* id) ->
                                       //  QTAtom or 0
  QTFindChildByID = 0x05001705,        // (container, parent, type, id, short* index) -> QTAtom or 0
  QTCountChildrenOfType = 0x03001706,  // (container, parent, type, 0 for any) -> count
  QTCopyAtomDataToPtr = 0x06001707,    // (container, QTAtom, sizeOrLessOK, size, void* out,
                                       //  long* actual) -> OSErr

  // time bases of their own (not a movie's)
  NewTimeBase = 0x00001800,       // () -> TimeBase
  DisposeTimeBase = 0x01001801,   // (TimeBase)
  SetTimeBaseValue = 0x03001802,  // (TimeBase, value, scale)
  SetTimeBaseRate = 0x02001803,   // (TimeBase, Fixed)
  GetTimeBaseTime = 0x03001804,   // (TimeBase, scale, TimeRecord* or null) -> value in that scale
  GetTimeBaseRate = 0x01001805,   // (TimeBase) -> Fixed

  // pictures from packed bitmaps, and drawn into the current port
  PackedDibToPicture = 0x02001420,  // ours: (HGLOBAL packed bitmap of 1 to 32 bits, PicHandle*
                                    //  new picture) -> OSErr
  DrawPicture = 0x02001421,         // (PicHandle, const QDRect* destination): scaled into the
                                    //  part of the rectangle inside the current port's world

  // components: the standard compression component, graphics exporters
  OpenDefaultComponent = 0x02001500,  // (type, subtype) -> ComponentInstance or null
  CloseComponent = 0x01001501,        // (ComponentInstance) -> OSErr

  // movie controllers
  NewMovieController = 0x03001600,  // (Movie, const QDRect* or null, flags) -> ComponentInstance
  DisposeMovieController = 0x01001601,  // (ComponentInstance)

  // tracks
  NewMovieTrack = 0x04000400,  // (Movie, Fixed width, Fixed height, volume) -> Track
  DisposeMovieTrack = 0x01000401,
  GetTrackMovie = 0x01000402,
  GetTrackMedia = 0x01000403,
  GetTrackDuration = 0x01000404,
  GetTrackOffset = 0x01000405,
  SetTrackOffset = 0x02000406,
  GetTrackEnabled = 0x01000407,
  SetTrackEnabled = 0x02000408,
  GetTrackVolume = 0x01000409,
  SetTrackVolume = 0x0200040A,
  GetTrackLayer = 0x0100040B,
  SetTrackLayer = 0x0200040C,
  GetTrackDimensions = 0x0300040D,  // (Track, Fixed* width, Fixed* height)
  SetTrackDimensions = 0x0300040E,  // (Track, Fixed width, Fixed height)
  GetTrackID = 0x0100040F,
  GetTrackCreationTime = 0x01000410,
  GetTrackModificationTime = 0x01000411,
  TrackTimeToMediaTime = 0x02000412,  // (TimeValue, Track) -> TimeValue
  GetTrackNextInterestingTime =
      0x06000413,  // (Track, flags, time, rate, TimeValue* next, TimeValue* duration)
  InsertMediaIntoTrack =
      0x05000414,  // (Track, trackStart, mediaTime, mediaDuration, Fixed rate) -> OSErr
  InsertTrackSegment = 0x05000415,  // (Track src, Track dst, srcIn, srcDuration, dstIn) -> OSErr
  InsertEmptyTrackSegment = 0x03000416,  // (Track, dstIn, duration) -> OSErr
  DeleteTrackSegment = 0x03000417,       // (Track, start, duration) -> OSErr
  ScaleTrackSegment = 0x04000418,        // (Track, start, oldDuration, newDuration) -> OSErr
  GetTrackDataSize = 0x03000419,         // (Track, start, duration) -> bytes
  GetTrackUserData = 0x0100041A,
  AddTrackReference = 0x0400041B,          // (Track, Track ref, OSType, long* index) -> OSErr
  DeleteTrackReference = 0x0300041C,       // (Track, OSType, index) -> OSErr
  GetTrackReferenceCount = 0x0200041D,     // (Track, OSType) -> count
  GetNextTrackReferenceType = 0x0200041E,  // (Track, OSType) -> OSType
  GetTrackReference = 0x0300041F,          // (Track, OSType, index) -> Track
  AddClonedTrackToMovie = 0x04000420,      // (Track, Movie dst, flags, Track* result) -> OSErr
  GetTrackMatrix = 0x02000421,
  SetTrackMatrix = 0x02000422,
  GetTrackEditCount = 0x01000423,  // ours: (Track) -> edits
  GetTrackEdit = 0x05000424,       // ours: (Track, index, TimeValue* trackDuration, TimeValue*
                                   // mediaTime, Fixed* rate) -> OSErr
  SetTrackSoundLocalizationSettings =
      0x02000425,  // (Track, Handle of an SSpLocalizationData) -> OSErr
  QuadToQuadMatrix =
      0x03000427,  // (const Fixed source[8], const Fixed dest[8], MatrixRecord*) -> OSErr
  GetTrackSoundLocalizationSettings = 0x02000426,  // (Track, Handle* new handle or null) -> OSErr

  // media
  NewTrackMedia = 0x05000500,  // (Track, type, scale, dataRef Handle, dataRefType) -> Media
  DisposeTrackMedia = 0x01000501,
  GetMediaTrack = 0x01000502,
  BeginMediaEdits = 0x01000503,
  EndMediaEdits = 0x01000504,
  GetMediaTimeScale = 0x01000505,
  SetMediaTimeScale = 0x02000506,
  GetMediaDuration = 0x01000507,
  GetMediaHandlerDescription = 0x04000508,  // (Media, OSType* type, char* name, OSType* creator)
  GetMediaHandler = 0x01000509,             // (Media) -> MediaHandler
  GetMediaSampleDescriptionCount = 0x0100050A,
  GetMediaSampleDescription = 0x0300050B,  // (Media, index, Handle)
  AddMediaSample = 0x0900050C,  // (Media, Handle data, offset, size, durationPerSample, Handle
                                // desc, count, flags, TimeValue* time) -> OSErr
  GetMediaSample = 0x0C00050D,  // (Media, Handle data, maxSize, long* size, time, TimeValue*
                                // sampleTime, TimeValue* duration, Handle desc, long* descIndex,
                                // maxCount, long* count, short* flags) -> OSErr
  GetMediaSampleCount = 0x0100050E,
  GetMediaDataRefCount = 0x0200050F,  // (Media, short* count) -> OSErr
  GetMediaDataRef =
      0x05000510,  // (Media, index, Handle* ref, OSType* type, long* attributes) -> OSErr
  GetMediaUserData = 0x01000511,
  GetMediaLanguage = 0x01000512,
  GetMediaQuality = 0x01000513,

  // user data
  NewUserData = 0x01000600,  // (UserData*) -> OSErr
  DisposeUserData = 0x01000601,
  CountUserDataType = 0x02000602,    // (UserData, type) -> count
  GetUserData = 0x04000603,          // (UserData, Handle, type, index) -> OSErr
  AddUserData = 0x03000604,          // (UserData, Handle, type) -> OSErr
  RemoveUserData = 0x03000605,       // (UserData, type, index) -> OSErr
  GetUserDataText = 0x05000606,      // (UserData, Handle, type, index, region) -> OSErr
  AddUserDataText = 0x05000607,      // (UserData, Handle, type, index, region) -> OSErr
  RemoveUserDataText = 0x04000608,   // (UserData, type, index, region) -> OSErr
  GetNextUserDataType = 0x02000609,  // (UserData, type) -> OSType

  // movie inspection: drawing a movie (movies block)
  GetMovieGWorld = 0x030002C0,  // (Movie, CGrafPtr* port, GDHandle* device)
  SetMovieGWorld = 0x030002C1,  // (Movie, CGrafPtr port or null, GDHandle device)

  // movie inspection: track clip regions (tracks block)
  GetTrackClipRgn = 0x010004C0,  // (Track) -> a new RgnHandle copy, or null for none
  SetTrackClipRgn = 0x020004C1,  // (Track, RgnHandle or null to remove the clip)

  // movie inspection: graphics worlds and ports
  NewGWorld = 0x06000C00,  // (GWorldPtr* out, depth, const QDRect*, ctab, GDHandle, flags) -> OSErr
  DisposeGWorld = 0x01000C01,    // (GWorldPtr)
  GetGWorld = 0x02000C02,        // (CGrafPtr* port, GDHandle* device)
  SetGWorld = 0x02000C03,        // (CGrafPtr port or null for the screen, GDHandle)
  GetPort = 0x01000C04,          // (CGrafPtr* port)
  SetPort = 0x01000C05,          // (CGrafPtr port)
  GetGWorldPixMap = 0x01000C06,  // (GWorldPtr) -> PixMapHandle
  LockPixels = 0x01000C07,       // (PixMapHandle) -> 1 when the pixels can be reached
  UnlockPixels = 0x01000C08,     // (PixMapHandle)
  GetPortBounds = 0x02000C09,    // (CGrafPtr, QDRect*)
  UpdateGWorld = 0x06000C0A,     // (GWorldPtr*, depth, const QDRect*, ctab, GDHandle, flags) ->
                                 // reallocPix or 0, or a negative status
  RGBForeColor = 0x01000C0B,     // (const RGBColor*)
  FillRect = 0x02000C0C,         // (const QDRect*, const Pattern*) in the current port
  FillRgn = 0x02000C0D,          // (RgnHandle, const Pattern*) in the current port

  // movie inspection: pictures
  GetMoviePict = 0x02000C20,        // (Movie, time) -> PicHandle or null
  GetMoviePosterPict = 0x01000C21,  // (Movie) -> PicHandle or null
  KillPicture = 0x01000C22,         // (PicHandle)
  PictureToPackedDib = 0x02000C23,  // (PicHandle, HGLOBAL* out) -> OSErr: a 40-byte header,
                                    // then 32-bit rows bottom-up, in new global memory
  CopyBits = 0x06000C26,   // (PixMapHandle source, PixMapHandle world's destination, const QDRect*
                           // source (the whole map), const QDRect* destination, mode, RgnHandle)
  EraseRect = 0x01000C0E,  // (const QDRect*) white in the current port

  // movie inspection: regions
  NewRgn = 0x00000D00,          // () -> an empty RgnHandle
  DisposeRgn = 0x01000D01,      // (RgnHandle)
  BitMapToRegion = 0x02000D02,  // (RgnHandle, const PixMap* of depth 1) -> OSErr

  // component calls: (ComponentInstance, ComponentParameters*) -> status
  ComponentCall = 0x10000,
};

// Argument words of a call: the top byte of its selector; component calls
// take the instance and the parameter block.
constexpr int ArgumentWords(Selector s) {
  return s == Selector::ComponentCall ? 2 : int(uint32_t(s) >> 24);
}

// Component selectors of media handlers (ComponentParameters::what).
enum class MediaCall : int16_t {
  GetSoundBalance = 0x0101,               // (short* balance)
  SetSoundBalance = 0x0102,               // (balance)
  GetSoundBassAndTreble = 0x0103,         // (short* bass, short* treble)
  SetSoundBassAndTreble = 0x0104,         // (bass, treble)
  GetGraphicsMode = 0x0105,               // (long* mode, RGBColor* opColor)
  SetGraphicsMode = 0x0106,               // (mode, const RGBColor* opColor)
  SetSoundEqualizerBands = 0x0107,        // (const MediaEQSpectrumBandsRecord*)
  GetSoundEqualizerBandLevels = 0x0108,   // (uint8_t* levels, bytes): at most `bytes` written
  GetSoundEffectiveBalance = 0x0109,      // (short* balance)
  GetSoundEffectiveVolume = 0x010A,       // (short* volume)
  GetSoundOutputComponent = 0x010B,       // (ComponentInstance* output)
  SetSoundOutputComponent = 0x010C,       // (ComponentInstance output)
  GetSoundLevelMeteringEnabled = 0x010D,  // (uint8_t* enabled)
  SetSoundLevelMeteringEnabled = 0x010E,  // (enabled)
  GetSoundLevelMeterInfo = 0x010F,        // (LevelMeterInfo*)
};

}  // namespace zelkqt

// ------------------------------------------------------------- time code, fonts, metadata
#include <zelkqt/timecode_text_metadata_types.h>

// Image compression, components, exporters and controllers.
#include <zelkqt/quicktime_image_types.h>  // IWYU pragma: export
