// The movieedit plugin: editable QuickTime movies, their tracks, sound
// settings, effects, still-image export and movie user data.
//
// One file per class; the records the host reads are all in
// registration.cpp, in registration order. This header gives the instance
// data of every class, the routines each class file supplies to that table,
// and the few helpers the classes share.
#pragma once

#include <zelkqt/quicktime_calls.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zelk/binding.h"
#include "zelk/host_abi.h"
#include "zelk/records.h"

namespace movieedit {

namespace abi = zelk::abi;
using zelk::CallHost;
using zelk::HostString;
using Object = zelk::HostObject;
namespace qt = zelkqt;

// The plugin's own binding of QuickTime (Bind() at entry sets the version flags).
inline qt::QuickTimeLibrary& QuickTime() { return qt::QuickTimeLibrary::Process(); }

// ---------------------------------------------------------------- instance data

// EditableMovie: a host Movie subclass owning a QuickTime movie and its file.
struct EditableMovieData {
  qt::Movie movie;               // owned
  int16_t fileRef;               // 0: none; closed by the destructor
  uint8_t changed;               // edits not yet written to the file
  uint8_t newMovie;              // the file has no movie resource yet
  uint8_t saveOnClose;           // the destructor saves
  qt::TimeValue currentTime;     // movie time units
  qt::TimeValue selectionStart;  // movie time units
  qt::TimeValue selectionDuration;
  qt::MovieEditState undoState;  // owned, or 0
  qt::MovieEditState redoState;  // owned, or 0
};
static_assert(sizeof(EditableMovieData) == 32);
static_assert(offsetof(EditableMovieData, fileRef) == 4);
static_assert(offsetof(EditableMovieData, currentTime) == 12);
static_assert(offsetof(EditableMovieData, undoState) == 24);

// QTUserData: the user data list of a movie; neither owned nor referenced.
struct UserDataData {
  qt::UserData list;
};
static_assert(sizeof(UserDataData) == 4);

// QTTrack, the first part of every track object.
struct TrackData {
  qt::Track track;  // not owned
  Object owner;     // the EditableMovie, one reference held
};
static_assert(sizeof(TrackData) == 8);

// QTSoundTrack: what the sound track last knew of its media.
struct SoundTrackData {
  uint8_t editsOpen;             // media edits are open on the track's media
  qt::TimeValue mediaDuration;   // media units, after the last edit
  qt::UnsignedFixed sampleRate;  // 16.16 Hz
  int16_t sampleSize;            // bits per sample
  int16_t channels;
  qt::OSType compressor;  // sound format
  int32_t volume;         // 256 = full
  int16_t balance;
  int16_t bass;
  int16_t treble;
};
static_assert(sizeof(SoundTrackData) <= 36);

// QT3DAudio: the first 84 bytes (21 words) of the 196-byte localisation record.
inline constexpr size_t kThreeDAudioBytes = 84;
static_assert(offsetof(qt::SSpLocalizationData, virtualSources) == kThreeDAudioBytes);

// QTVideoTrack: the track's compression state. The host reads Width,
// Height, Depth and FrameDuration in place and writes Depth.
struct VideoTrackData {
  uint8_t editsOpen;                            // media edits are open on the track's media
  qt::TimeValue mediaStart;                     // media duration when editing began
  qt::TimeScale timeScale;                      // media units per second
  int32_t frameDuration;                        // media units per frame
  int32_t width;                                // pixels, as the track was made
  int32_t height;                               // pixels
  int32_t depth;                                // bits per pixel for compression
  qt::CodecQ spatialQuality;                    // 0 to 1024
  qt::CodecQ temporalQuality;                   // 0 to 1024
  qt::CodecType codecType;                      // 0: none chosen yet
  qt::CodecComponent codec;                     // 0: any codec of the type
  int32_t keyFrameRate;                         // frames between key frames
  qt::ComponentInstance compressionDialog;      // standard compression, owned, or 0
  uint8_t buffersReady;                         // the plain path's world and buffers exist
  int32_t maxCompressedSize;                    // bytes of compressedData
  qt::Handle compressedData;                    // the plain path's output, owned
  uint8_t worldFallback;                        // the world needed flags 4
  qt::GWorldPtr offscreen;                      // pictures are drawn here, owned
  qt::ImageSequence sequence;                   // the plain path's compression sequence
  qt::ImageDescriptionHandle imageDescription;  // owned
  uint8_t sequenceNeedsBegin;                   // the next frame begins a sequence
};
static_assert(sizeof(VideoTrackData) == 84);
static_assert(offsetof(VideoTrackData, frameDuration) == 12);
static_assert(offsetof(VideoTrackData, width) == 16);
static_assert(offsetof(VideoTrackData, height) == 20);
static_assert(offsetof(VideoTrackData, depth) == 24);
static_assert(offsetof(VideoTrackData, compressionDialog) == 48);
static_assert(offsetof(VideoTrackData, offscreen) == 68);
static_assert(offsetof(VideoTrackData, sequenceNeedsBegin) == 80);
inline constexpr int32_t kEffectSequenceFrameOffset = 56;
inline constexpr uint32_t kEffectSequenceDataBytes = 68;
inline constexpr uint32_t kEffectDataBytes = 8;
inline constexpr uint32_t kGraphicsExporterDataBytes = 4;

// Sizes registered for each class.
inline constexpr uint32_t kEditableMovieDataBytes = 32;
inline constexpr uint32_t kTrackDataBytes = 8;
inline constexpr uint32_t kSoundTrackDataBytes = 36;
inline constexpr uint32_t kUserDataDataBytes = 4;

// ---------------------------------------------------------------- records and data

// The records of registration.cpp whose instance-data offsets the classes read.
enum class ClassId {
  kThreeDAudio,
  kEffect,
  kEffectSequence,
  kUserData,
  kTrack,
  kVideoTrack,
  kGraphicsExporter,
  kSoundTrack,
  kEditableMovie
};
uint8_t* DataOf(Object self, ClassId id);

inline EditableMovieData& MovieData(Object self) {
  return *reinterpret_cast<EditableMovieData*>(DataOf(self, ClassId::kEditableMovie));
}
inline TrackData& TrackOf(Object self) {
  return *reinterpret_cast<TrackData*>(DataOf(self, ClassId::kTrack));
}
inline SoundTrackData& SoundOf(Object self) {
  return *reinterpret_cast<SoundTrackData*>(DataOf(self, ClassId::kSoundTrack));
}
inline UserDataData& UserDataOf(Object self) {
  return *reinterpret_cast<UserDataData*>(DataOf(self, ClassId::kUserData));
}
inline qt::SSpLocalizationData& ThreeDAudioOf(Object self) {
  // Only the first 84 bytes exist in the object.
  return *reinterpret_cast<qt::SSpLocalizationData*>(DataOf(self, ClassId::kThreeDAudio));
}

// ---------------------------------------------------------------- shared helpers

// One reference more / less on a host object. The movie plugins look every
// host routine up lazily, these two included.
inline void LockObject(Object object) { CallHost<abi::LockObject, abi::Binding::kLazy>(object); }
inline void UnlockObject(Object object) {
  CallHost<abi::UnlockObject, abi::Binding::kLazy>(object);
}

// The host Movie's change counter, 16 bytes before EditableMovieData.
void Bump(Object movie);
// Seconds to units of `scale`, truncated toward zero; units to seconds.
qt::TimeValue ToUnits(double seconds, qt::TimeScale scale);
double ToSeconds(qt::TimeValue units, qt::TimeScale scale);
// A four-character code as a new host string in reading order.
HostString CodeString(qt::OSType code);
// The bytes of a host string as the plugin reads them in place; nil is empty.
struct StringBytes {
  const char* bytes;
  uint32_t length;
};
StringBytes BytesOf(HostString string);
// A new QuickTime handle holding exactly those bytes, or null.
qt::Handle HandleOf(StringBytes bytes);
// A new host string of a handle's bytes (locked while read).
HostString StringOfHandle(qt::Handle handle);
// Draws a host picture scaled into `rect` of the current port, whatever its
// description holds: a QuickTime picture, a graphics world or a packed
// bitmap (made a QuickTime picture for the drawing).
void DrawHostPicture(Object picture, const qt::QDRect& rect);
// The file a folder item names, as QuickTime locates files, from the path
// the host gives; false when it names none.
bool FileLocationOf(Object item, qt::FSSpec* location);
// QuickTime's default progress dialog for `movie`.
void ShowDefaultProgress(qt::Movie movie);

// Whether the version query at entry found QuickTime 2.1 / 3.
bool HasQuickTime21();

// ---------------------------------------------------------------- routines by class

// EditableMovie
void DestroyEditableMovie(Object self);
int32_t MovieTrackCount(Object self, int32_t);
double MoviePosition(Object self, int32_t);
void SetMoviePosition(Object self, int32_t, double seconds);
double MovieDuration(Object self, int32_t);
bool MovieEOF(Object self, int32_t);
Object MoviePicture(Object self, int32_t);
Object MoviePoster(Object self, int32_t);
Object MovieUserData(Object self, int32_t);
int32_t MovieTimeScale(Object self, int32_t);
void SetMovieTimeScale(Object self, int32_t, int32_t scale);
int32_t MovieTimeValue(Object self, int32_t);
void SetMovieTimeValue(Object self, int32_t, int32_t units);
int32_t MovieTimeDuration(Object self, int32_t);
int32_t MovieHandle(Object self, int32_t);
double MovieSelStart(Object self, int32_t);
void SetMovieSelStart(Object self, int32_t, double seconds);
double MovieSelLength(Object self, int32_t);
void SetMovieSelLength(Object self, int32_t, double seconds);
bool MovieSaveOnClose(Object self, int32_t);
void SetMovieSaveOnClose(Object self, int32_t, bool save);
int32_t MovieDataSize(Object self, int32_t start, int32_t duration);
void InsertMovieSegment(Object self, Object source, double sourcePosition, double sourceDuration,
                        double destinationPosition, bool showProgress);
void AppendMovieSegment(Object self, Object source, double sourcePosition, double sourceDuration,
                        bool showProgress);
void ScaleMovieSegment(Object self, double start, double oldDuration, double newDuration,
                       bool showProgress);
void ClearMovie(Object self);
void CopyMovie(Object self);
void CutMovie(Object self);
void PasteMovie(Object self);
void SetUndoEditState(Object self);
void SetRedoEditState(Object self);
void RestoreUndoEditState(Object self);
void RestoreRedoEditState(Object self);
bool CommitChanges(Object self);
void FlattenMovie(Object self, Object destination, bool resourceFork, bool fastStart,
                  bool showProgress);

// FolderItem extension
Object CreateMovie(Object item);
Object OpenEditableMovie(Object item);

// QTUserData
int32_t UserDataCount(Object self, HostString type);
bool GetUserDataItem(Object self, HostString type, int32_t index, HostString* value);
void AddUserDataItem(Object self, HostString type, HostString value);
void RemoveUserDataItem(Object self, HostString type, int32_t index);
bool GetUserDataText(Object self, HostString type, int32_t index, HostString* value,
                     int32_t region);
void SetUserDataText(Object self, HostString type, int32_t index, HostString value, int32_t region);

// Track accessors of EditableMovie and QTTrack
Object MovieTrack(Object self, int32_t index);
void DestroyTrack(Object self);
double TrackDuration(Object self, int32_t);
bool TrackEnabled(Object self, int32_t);
void SetTrackEnabled(Object self, int32_t, bool enabled);
HostString TrackMediaType(Object self, int32_t);
int32_t TrackOffset(Object self, int32_t);
void SetTrackOffset(Object self, int32_t, int32_t offset);
int32_t TrackTimeScale(Object self, int32_t);
void SetTrackTimeScale(Object self, int32_t, int32_t scale);
int32_t TrackTimeDuration(Object self, int32_t);
int32_t TrackID(Object self, int32_t);
void FindFirstSample(Object self);
void FindNextSample(Object self);
void FindFirstKeyFrame(Object self);
void FindNextKeyFrame(Object self);
int32_t TrackDataSize(Object self, int32_t start, int32_t duration);
void DeleteTrackSegment(Object self, double start, double duration);
void DeleteTrack(Object self);
// The owner's movie and its time scale; null when the track object holds none.
qt::Movie OwnerMovie(Object track);
qt::Media TrackMedia(Object track);

// Sound track accessors of EditableMovie and QTSoundTrack
Object MovieSoundTrack(Object self, int32_t index);
Object NewSoundTrack(Object self);
void DestroySoundTrack(Object self);
int32_t SoundVolume(Object self, int32_t);
void SetSoundVolume(Object self, int32_t, int32_t volume);
int32_t SoundBalance(Object self, int32_t);
void SetSoundBalance(Object self, int32_t, int32_t balance);
int32_t SoundBass(Object self, int32_t);
void SetSoundBass(Object self, int32_t, int32_t bass);
int32_t SoundTreble(Object self, int32_t);
void SetSoundTreble(Object self, int32_t, int32_t treble);
int32_t SoundSampleRate(Object self, int32_t);
int32_t SoundSampleSize(Object self, int32_t);
bool SoundStereo(Object self, int32_t);
HostString SoundCompressor(Object self, int32_t);
void SetSound3D(Object self, Object audio);
Object GetSound3D(Object self);
void InsertSoundTrackSegment(Object self, Object source, double sourcePosition,
                             double sourceDuration, double destinationPosition, bool copyMedia,
                             bool showProgress);
void InsertEmptySoundTrackSegment(Object self, double position, double duration);
void AppendSoundTrackSegment(Object self, Object source, double sourcePosition,
                             double sourceDuration, bool copyMedia, bool showProgress);

// Video track accessors of EditableMovie and QTVideoTrack
Object MovieVideoTrack(Object self, int32_t index);
Object NewVideoTrackAtRate(Object self, int32_t width, int32_t height, double frameRate);
Object NewVideoTrackScaled(Object self, int32_t width, int32_t height, int32_t timeScale,
                           int32_t frameDuration);
void ConstructVideoTrack(Object self);
void DestroyVideoTrack(Object self);
double VideoFrameRate(Object self, int32_t);
HostString VideoCompressionType(Object self, int32_t);
void SetVideoCompressionType(Object self, int32_t, HostString type);
double VideoCompressionQuality(Object self, int32_t);
void SetVideoCompressionQuality(Object self, int32_t, double percent);
void AppendPicture(Object self, Object picture);
bool SelectCompressionSettings(Object self, Object testImage);
void InsertVideoTrackSegment(Object self, Object source, double sourcePosition,
                             double sourceDuration, double destinationPosition, bool copyMedia,
                             bool showProgress);
void AppendVideoTrackSegment(Object self, Object source, double sourcePosition,
                             double sourceDuration, bool copyMedia, bool showProgress);

// QT3DAudio
void ConstructThreeDAudio(Object self);
bool AudioCPULoad(Object self, int32_t);
void SetAudioCPULoad(Object self, int32_t, bool on);
int32_t AudioInteger(Object self, int32_t word);
void SetAudioMedium(Object self, int32_t word, int32_t value);
void SetAudioSourceMode(Object self, int32_t word, int32_t value);
double AudioFloat(Object self, int32_t word);
void SetAudioFloat(Object self, int32_t word, double value);
void SetAudioHumidity(Object self, int32_t word, double value);
void SetAudioRoomReflectivity(Object self, int32_t word, double value);
void SetAudioLocationDistance(Object self, int32_t word, double value);

// Effects, effect sequences and graphics exporters
Object GetQTSMPTEEffect(int32_t id);
Object GetQTCrossFadeEffect();
void DestroyEffect(Object self);
void ConstructEffectSequence(Object self, Object effect, Object image1, Object image2,
                             int32_t frames);
Object EffectSequenceImage(Object self, int32_t);
void DestroyEffectSequence(Object self);
Object GetQTGraphicsExporter(HostString format);
void DestroyGraphicsExporter(Object self);
bool ExporterHasSettingsDialog(Object self, int32_t);
HostString ExporterDefaultExtension(Object self, int32_t);
HostString ExporterSettingsDescription(Object self, int32_t);
int32_t ExporterTargetDataSize(Object self, int32_t);
void SetExporterTargetDataSize(Object self, int32_t, int32_t bytes);
int32_t ExporterCompressionQuality(Object self, int32_t);
void SetExporterCompressionQuality(Object self, int32_t, int32_t quality);
HostString ExporterFileType(Object self, int32_t);
void SetExporterFileType(Object self, int32_t, HostString type);
HostString ExporterFileCreator(Object self, int32_t);
void SetExporterFileCreator(Object self, int32_t, HostString creator);
bool RequestExporterSettings(Object self);
bool SavePicture(Object self, Object location, Object image);

// MoviePlayer extension
double PlayerRate(Object self, int32_t);
void SetPlayerRate(Object self, int32_t, double rate);
bool PlayerEditingEnabled(Object self, int32_t);
void SetPlayerEditingEnabled(Object self, int32_t, bool enabled);
double PlayerSelStart(Object self, int32_t);
void SetPlayerSelStart(Object self, int32_t, double seconds);
double PlayerSelLength(Object self, int32_t);
void SetPlayerSelLength(Object self, int32_t, double seconds);
bool PlayerPlaySelection(Object self, int32_t);
void SetPlayerPlaySelection(Object self, int32_t, bool on);
void PlayerClear(Object self);
void PlayerCopy(Object self);
void PlayerCut(Object self);
void PlayerPaste(Object self);
void PlayerTrim(Object self);
void PlayerUndo(Object self);
void SetPlayerPanTiltSpeed(Object self, int32_t, int32_t speed);
void SetPlayerZoomSpeed(Object self, int32_t, int32_t speed);
void PlayerVrToggleHotSpotNames(Object self);

// The QuickTime VR members: QuickTime VR is never bound, so without its
// instance each gives what a missing QuickTime VR gives (0, 0.0, false, or
// no action) whatever it is passed.
template <class R, class... A>
R WithoutQuickTimeVr(A...) {
  if constexpr (!std::is_void_v<R>) return R{};
}

}  // namespace movieedit
