// The QuickTime stand-in's model: handles, movies, tracks, media, samples,
// edit lists and user data, all in memory. Sample bytes stay where they are
// (in a file a movie came from, or in memory when added) until a movie file
// is written.
#pragma once

#include <zelkqt/quicktime_types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zelkqt::standin {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- status

// Every model operation reports through one status type that callers must
// look at.
struct [[nodiscard]] Status {
  OSErr code = noErr;
  constexpr Status() = default;
  constexpr Status(OSErr c) : code(c) {}  // NOLINT: statuses convert from codes
  bool ok() const { return code == noErr; }
};

// ---------------------------------------------------------------- handles

struct HandleRecord {
  char* bytes = nullptr;  // the master pointer: Handle points at this field
  uint32_t size = 0;
  int locks = 0;
};
static_assert(offsetof(HandleRecord, bytes) == 0);

Handle NewHandle(uint32_t size, bool clear);
// Whether the test controls fail this allocation of a handle (or growth of one).
bool HeapAllocationFails();
HandleRecord* FindHandle(Handle h);  // null for a handle that is not alive
Status SetHandleSize(Handle h, uint32_t size);
Status DisposeHandle(Handle h);
Status HandleFromBytes(Handle h, const uint8_t* data, size_t size);  // resize and fill
size_t LiveHandles();
size_t LockedHandles();

// ---------------------------------------------------------------- sample bytes

// Where sample bytes live: a movie file or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // False when [offset, offset + size) is not inside the source.
  virtual bool Read(uint64_t offset, uint32_t size, uint8_t* out) const = 0;
};

class MemorySource : public ByteSource {
 public:
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, uint32_t size, uint8_t* out) const override;
  uint64_t Append(const uint8_t* data, size_t size);  // offset of the appended bytes

 private:
  Bytes bytes_;
};

// Whether `path` may be written, decided alike for every user (root too), as
// the read-only attribute is on the product's platform: a file whose mode
// has no write bit is read-only, and so is one the process may not write. A
// file not there yet asks the same of its folder. noErr, wrPermErr (read-only
// file or folder) or fnfErr (no such folder). Every write of a movie or an
// exported file asks here first.
OSErr WriteAccess(const std::string& path);

class FileSource : public ByteSource {
 public:
  static std::shared_ptr<FileSource> Open(const std::string& path);
  ~FileSource() override;
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, uint32_t size, uint8_t* out) const override;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The movie file new samples are written into as they are added: a media
// data atom reaching to the end of the file grows with every sample.
class AppendFileSource : public ByteSource {
 public:
  // Null when the file cannot be opened for writing.
  static std::shared_ptr<AppendFileSource> Open(const std::string& path);
  ~AppendFileSource() override;
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, uint32_t size, uint8_t* out) const override;
  bool Append(const uint8_t* data, size_t size, uint64_t* offset);

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Consecutive samples alike in size, duration, description and sync state,
// stored one after another in one source.
struct SampleRun {
  std::shared_ptr<ByteSource> source;
  uint64_t offset = 0;       // bytes, of the first sample
  uint32_t count = 0;        // samples
  uint32_t size = 0;         // bytes per sample
  TimeValue duration = 0;    // media units per sample
  uint32_t description = 1;  // 1-based sample description index
  bool sync = true;
  uint32_t chunk = 0;  // runs with the same chunk number were added together
};

// ---------------------------------------------------------------- user data

struct UserDataList {
  // Items in order; international text items hold records of
  // (16-bit length, 16-bit region, text), big-endian as in files.
  std::vector<std::pair<OSType, Bytes>> items;

  int Count(OSType type) const;
  Bytes* Find(OSType type, int index);  // 1-based index among that type
  OSType NextType(OSType after) const;
};

// ---------------------------------------------------------------- media, tracks, movies

struct MovieState;
struct TrackState;

struct MediaState {
  TrackState* track = nullptr;
  OSType type = 0;
  TimeScale timeScale = 600;
  std::vector<SampleRun> runs;
  std::vector<Bytes> descriptions;  // little-endian, as callers read them
  uint32_t nextChunk = 1;
  bool editing = false;
  int16_t language = 0;
  int16_t quality = 0;
  uint32_t creationTime = 0;
  uint32_t modificationTime = 0;
  std::string handlerName;
  OSType dataRefType = AliasDataHandlerSubType;
  Bytes dataRef;                        // empty: the movie's own file
  std::shared_ptr<MemorySource> added;  // bytes of samples added in memory
  UserDataList userData;
  // Media handler settings.
  int16_t balance = 0;
  int16_t bass = 0;
  int16_t treble = 0;
  int32_t graphicsMode = 0x40;  // ditherCopy
  RGBColor opColor{0x8000, 0x8000, 0x8000};
  std::vector<UnsignedFixed> equalizerBands;  // Hz, 16.16
  uint32_t soundOutput = 0;                   // a component instance, as given
  bool levelMetering = false;
  // Time code handler settings: flags (show the time code) and text options.
  int32_t timeCodeFlags = 0;
  TCTextOptions timeCodeText{kSystemFontNumber, 0, 12, 0, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}};

  TimeValue Duration() const;
  uint64_t SampleCount() const;
  // Run holding media time t, or -1; start of that run in media time.
  int RunAt(TimeValue t, TimeValue* runStart) const;
  // Byte count of the samples that overlap [start, start + duration).
  uint64_t DataSize(TimeValue start, TimeValue duration) const;
};

struct Edit {
  TimeValue duration = 0;       // movie time units
  TimeValue mediaTime = -1;     // media units; -1 is empty time
  TimeValue mediaDuration = 0;  // media units covered (0 for empty time)
  bool empty() const { return mediaTime < 0; }
};

struct TrackState {
  MovieState* movie = nullptr;
  uint32_t id = 0;
  std::vector<Edit> edits;
  std::unique_ptr<MediaState> media;
  bool enabled = true;
  int16_t volume = 0;
  int16_t layer = 0;
  int16_t alternateGroup = 0;
  Fixed width = 0;
  Fixed height = 0;
  MatrixRecord matrix{};
  uint32_t creationTime = 0;
  uint32_t modificationTime = 0;
  UserDataList userData;
  std::vector<std::pair<OSType, std::vector<uint32_t>>> references;  // by type, track IDs
  Bytes clipRegion;                                                  // empty: none
  SSpLocalizationData localization{};
  bool hasLocalization = false;
  std::vector<std::pair<OSType, Bytes>>
      otherAtoms;  // atoms of the track's file of other types, kept

  TimeValue Duration() const;
  TimeValue Offset() const;  // leading empty time
  void SetOffset(TimeValue offset);
};

struct MovieState {
  TimeScale timeScale = 600;
  TimeValue currentTime = 0;
  TimeValue selectionStart = 0;
  TimeValue selectionDuration = 0;
  TimeValue activeStart = -1;  // -1: the whole movie
  TimeValue activeDuration = 0;
  TimeValue posterTime = 0;
  TimeValue previewTime = 0;
  TimeValue previewDuration = 0;
  MatrixRecord matrix{};
  Fixed rate = 0;
  Fixed preferredRate = 0x10000;
  int16_t volume = 256;
  int16_t preferredVolume = 256;
  uint32_t playHints = 0;
  bool active = true;
  bool changed = false;
  uint32_t creationTime = 0;
  uint32_t modificationTime = 0;
  uint32_t nextTrackID = 1;
  std::vector<std::unique_ptr<TrackState>> tracks;
  UserDataList userData;
  std::string filePath;       // the movie file new media data belongs to
  bool fileWritable = false;  // opened or created for writing: samples may go into it
  std::shared_ptr<AppendFileSource> dataFile;  // that file, open for appending samples
  std::vector<std::pair<OSType, Bytes>>
      otherAtoms;            // atoms of the movie's file of other types, kept
  bool boxSet = false;       // box given by SetMovieBox; else natural bounds
  int32_t progressProc = 0;  // SetMovieProgressProc: 0 none, -1 the default dialog
  QDRect box{0, 0, 0, 0};

  TimeValue Duration() const;
  QDRect NaturalBounds() const;
  TrackState* TrackByID(uint32_t id) const;
};

MatrixRecord IdentityMatrix();
uint32_t MacTimeNow();  // seconds since 1904

// Deep copies: media sample bytes are shared, everything else copied.
std::unique_ptr<MediaState> CopyMedia(const MediaState& media);
std::unique_ptr<TrackState> CopyTrack(const TrackState& track, MovieState* movie);
std::unique_ptr<MovieState> CopyMovie(const MovieState& movie);

}  // namespace zelkqt::standin
