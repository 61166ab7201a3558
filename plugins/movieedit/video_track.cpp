// QTVideoTrack: a video track built frame by frame. Each appended picture
// is drawn into an offscreen world of the track's size, compressed either by
// a plain compression sequence (settings from the properties) or by the
// standard compression component (settings from its dialog), and added to
// the media as one sample; the new media enters the track when the object
// is destroyed. Also the owner's NewVideoTrack and VideoTrack accessors and
// video segments between movies.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "movieedit.h"

namespace movieedit {
namespace {

constexpr int32_t kImageDescriptionBytes = 86;
constexpr uint32_t kWorldFallbackFlags = 4;
constexpr qt::CodecFlags kCompressionFlags = qt::codecFlagWasCompressed;
// Two defaults stand in for a `codecType` of 0: this one on the plain path and for a nil type, the
// next one before settings are pushed to the dialog.
const qt::OSType kRaw = qt::FourCC("raw ");
const qt::OSType kDialogDefault = qt::FourCC("rpza");

// The installed codecs, shared by every live video track object.
struct SharedCodecs {
  qt::CodecNameSpecListPtr list = nullptr;
  // Raised by ConstructVideoTrack and lowered by DestroyVideoTrack, so the two must run in pairs:
  // the list is freed when the count returns to 0.
  int liveTracks = 0;
};
SharedCodecs& Codecs() {
  static SharedCodecs codecs;
  return codecs;
}

// Without a list no type counts as installed, so SetVideoCompressionType then objects to every
// type.
bool CodecInstalled(qt::CodecType type) {
  const qt::CodecNameSpecList* list = Codecs().list;
  if (list == nullptr) return false;
  for (int16_t i = 0; i < list->count; ++i)
    if (list->list[i].cType == type) return true;
  return false;
}

VideoTrackData& VideoOf(Object self) {
  return *reinterpret_cast<VideoTrackData*>(DataOf(self, ClassId::kVideoTrack));
}
qt::Track TrackIn(Object self) { return TrackOf(self).track; }

void MarkOwnerChanged(Object self) {
  if (Object owner = TrackOf(self).owner) MovieData(owner).changed = 1;
}

// Frames per second as (time scale, frame duration): n/1000 reduced by tens.
struct Timing {
  int32_t timeScale;
  int32_t frameDuration;
};
Timing TimingOfRate(double frameRate) {
  const double scaled = std::trunc(frameRate * 1000.0);
  // A rate of no number or beyond 32 bits has no time scale; 0 is refused
  // by QuickTime when the media is made.
  int32_t n = std::isfinite(scaled) && std::fabs(scaled) < 2147483647.0 ? int32_t(scaled) : 0;
  int32_t d = 1000;
  while (n % 10 == 0 && d > 1) n /= 10, d /= 10;
  return {n, d};
}

// Uses the media's actual time scale rather than the stored one. A scale of 125 with frames of 10
// units gives 12.5; no media or a frame duration of 0 gives 0 instead of a division by zero.
double FrameRateOf(Object self) {
  qt::Media media = TrackMedia(self);
  const int32_t duration = VideoOf(self).frameDuration;
  if (media == nullptr || duration == 0) return 0.0;
  return double(qt::GetMediaTimeScale(QuickTime(), media)) / duration;
}

qt::QDRect FrameRect(Object self) {
  qt::Fixed width = 0, height = 0;
  if (TrackIn(self) != nullptr) qt::GetTrackDimensions(QuickTime(), TrackIn(self), &width, &height);
  // The track's 16.16 dimensions lose their fraction, so 20971520 becomes 320. The fields run top,
  // left, bottom, right, which is why height comes before width. Without a track the rectangle is
  // empty.
  return qt::QDRect{0, 0, int16_t(height >> 16), int16_t(width >> 16)};
}

// An offscreen world of `depth`, first with flags 0, then with flags 4.
void MakeOffscreen(VideoTrackData& video, int16_t depth, const qt::QDRect& rect) {
  // The old pointer is overwritten, not disposed, so the caller must have released any earlier
  // world. After both attempts fail it is null, which AppendPicture tests before drawing.
  video.offscreen = nullptr;
  if (qt::NewGWorld(QuickTime(), &video.offscreen, depth, &rect, nullptr, nullptr, 0) == qt::noErr)
    return;
  video.offscreen = nullptr;
  if (qt::NewGWorld(QuickTime(), &video.offscreen, depth, &rect, nullptr, nullptr,
                    kWorldFallbackFlags) != qt::noErr)
    video.offscreen = nullptr;
  // Records that the second attempt was needed, whether or not it succeeded.
  video.worldFallback = 1;
}

void ReleaseOffscreen(VideoTrackData& video) {
  if (video.offscreen != nullptr) qt::DisposeGWorld(QuickTime(), video.offscreen);
  video.offscreen = nullptr;
}

// Hands the object's properties to the standard compression component, both before its dialog
// opens and before each new sequence.
void PushSettings(Object self) {
  VideoTrackData& video = VideoOf(self);
  if (video.codecType == 0) video.codecType = kDialogDefault;
  const qt::SCSpatialSettings spatial{video.codecType, video.codec, int16_t(video.depth),
                                      video.spatialQuality};
  qt::SCSetInfo(QuickTime(), video.compressionDialog, qt::scSpatialSettingsType, &spatial);
  // Rates beyond 16.16 are held at its largest.
  const double rate = std::clamp(FrameRateOf(self), -32768.0, 32767.0);
  // The rate goes in as 16.16 fixed point and its whole part serves as the key frame interval,
  // roughly one key frame a second: 12.5 gives 819200 and 12.
  const qt::SCTemporalSettings temporal{0, qt::Fixed(rate * 65536.0), int32_t(std::trunc(rate))};
  qt::SCSetInfo(QuickTime(), video.compressionDialog, qt::scTemporalSettingsType, &temporal);
}

// Ends whichever path is in use, judged by whether the component is open. On both paths the
// sequence ends before its world is disposed, because it reads that world's pixels. The flags and
// nulled fields make a repeated call harmless.
void EndCompression(VideoTrackData& video) {
  if (video.compressionDialog != nullptr) {
    if (!video.sequenceNeedsBegin) qt::SCCompressSequenceEnd(QuickTime(), video.compressionDialog);
    video.sequenceNeedsBegin = 1;
    ReleaseOffscreen(video);
    return;
  }
  if (video.sequence != 0) qt::CDSequenceEnd(QuickTime(), video.sequence);
  video.sequence = 0;
  // `buffersReady` stands for the world and both handles together; when it is clear there is
  // nothing further to release.
  if (!video.buffersReady) return;
  qt::DisposeHandle(QuickTime(), video.imageDescription);
  qt::DisposeHandle(QuickTime(), video.compressedData);
  video.imageDescription = video.compressedData = nullptr;
  ReleaseOffscreen(video);
  video.buffersReady = 0;
}

void PrepareDialogPath(VideoTrackData& video, Object self, const qt::QDRect& rect) {
  // The world is rebuilt only when a new sequence is about to begin; frames in the middle of a
  // sequence keep the one they started with.
  if (!video.sequenceNeedsBegin) return;
  PushSettings(self);
  qt::SCSpatialSettings spatial{};
  // Settings are read back after being pushed so the world matches the depth the component really
  // holds. A depth of 0 names no particular depth and gets a 16-bit world.
  qt::SCGetInfo(QuickTime(), video.compressionDialog, qt::scSpatialSettingsType, &spatial);
  ReleaseOffscreen(video);
  MakeOffscreen(video, spatial.depth == 0 ? 16 : spatial.depth, rect);
}

void PreparePlainPath(VideoTrackData& video, const qt::QDRect& rect) {
  if (video.codecType == 0) video.codecType = kRaw;
  if (video.buffersReady) return;
  MakeOffscreen(video, int16_t(video.depth), rect);
  // This is the most one compressed frame can take, so a single buffer allocated here serves each
  // frame of the sequence.
  int32_t size = 0;
  if (video.offscreen != nullptr)
    qt::GetMaxCompressionSize(QuickTime(), qt::GetGWorldPixMap(QuickTime(), video.offscreen), &rect,
                              int16_t(video.depth), video.spatialQuality, video.codecType,
                              video.codec, &size);
  video.maxCompressedSize = size;
  video.compressedData = qt::NewHandle(QuickTime(), size);
  video.imageDescription = qt::NewHandle(QuickTime(), kImageDescriptionBytes);
  // Makes the next Compress call begin a sequence on the new world's pixels.
  video.sequenceNeedsBegin = 1;
  video.buffersReady = 1;
}

// The data handle is borrowed, either from the component or from the object's own buffer, so
// whoever receives the frame must not dispose it.
struct CompressedFrame {
  qt::Handle data = nullptr;
  int32_t size = 0;
  // 0 marks a key frame. The plain path leaves it so, which fits a `temporalQuality` that the
  // constructor and the quality setter both hold at 0: no frame depends on the one before.
  int16_t syncFlag = 0;
};

// Compresses the world's pixels into one frame, beginning the sequence lazily on its first frame.
// AppendPicture must have prepared the matching path first.
CompressedFrame Compress(VideoTrackData& video, qt::PixMapHandle pixels, const qt::QDRect& rect) {
  CompressedFrame frame;
  if (video.compressionDialog != nullptr) {
    if (video.sequenceNeedsBegin) {
      // The component supplies the image description itself, so the address of the field is
      // passed. The plain path below passes a handle it allocated and has it filled in.
      qt::SCCompressSequenceBegin(QuickTime(), video.compressionDialog, pixels, &rect,
                                  &video.imageDescription);
      video.sequenceNeedsBegin = 0;
    }
    qt::SCCompressSequenceFrame(QuickTime(), video.compressionDialog, pixels, &rect, &frame.data,
                                &frame.size, &frame.syncFlag);
    return frame;
  }
  if (video.sequenceNeedsBegin) {
    qt::CompressSequenceBegin(QuickTime(), &video.sequence, pixels, nullptr, &rect, nullptr,
                              int16_t(video.depth), video.codecType, video.codec,
                              video.spatialQuality, video.temporalQuality, video.keyFrameRate,
                              nullptr, kCompressionFlags, video.imageDescription);
    video.sequenceNeedsBegin = 0;
  }
  frame.data = video.compressedData;
  if (frame.data == nullptr) return frame;
  // The compressor writes through the raw pointer in the handle, so the block must not move until
  // the frame is finished.
  qt::HLock(QuickTime(), frame.data);
  qt::CompressSequenceFrame(QuickTime(), video.sequence, pixels, &rect, kCompressionFlags,
                            *frame.data, &frame.size, nullptr);
  qt::HUnlock(QuickTime(), frame.data);
  return frame;
}

// A new video track object of `track` owned by `owner` (no reference taken
// yet); nil when none can be made.
Object NewVideoTrackObject(Object owner, qt::Track track) {
  Object object = CallHost<abi::NewInstance>("QTVideoTrack");
  // As no reference is taken, callers lock the owner only when they hand the object out.
  if (object != nullptr) TrackOf(object) = {track, owner};
  return object;
}

enum class Destination { kAt, kEnd };

void InsertSegment(Object self, Object source, double sourcePosition, double sourceDuration,
                   Destination where, double destinationPosition, bool copyMedia,
                   bool showProgress) {
  // Checks everything both movies must supply before the edit state or the change flag is touched.
  qt::Media media = TrackMedia(self);
  qt::Movie movie = OwnerMovie(self);
  if (source == nullptr || media == nullptr || movie == nullptr) return;
  qt::Movie sourceMovie = OwnerMovie(source);
  if (TrackMedia(source) == nullptr || sourceMovie == nullptr) return;
  VideoTrackData& video = VideoOf(self);
  const bool editsOnEntry = video.editsOpen;
  auto setEdits = [&](bool open) {
    if (open)
      qt::BeginMediaEdits(QuickTime(), media);
    else
      qt::EndMediaEdits(QuickTime(), media);
    video.editsOpen = open;
  };
  // Open edits make the insert copy the source's samples, closed edits make it refer to them;
  // `copyMedia` has no other use.
  setEdits(copyMedia);
  MarkOwnerChanged(self);
  video.mediaStart = qt::GetMediaDuration(QuickTime(), media);
  if (showProgress) ShowDefaultProgress(sourceMovie);
  const qt::TimeScale sourceScale = qt::GetMovieTimeScale(QuickTime(), sourceMovie);
  const qt::TimeValue trackDuration = qt::GetTrackDuration(QuickTime(), TrackIn(self));
  // Each time uses the scale of the movie it belongs to. A source at 600 turns 0.5 s into 300,
  // while a destination at 1000 turns 0.5 s into 500.
  const qt::TimeValue destination =
      where == Destination::kEnd
          ? trackDuration
          : ToUnits(destinationPosition, qt::GetMovieTimeScale(QuickTime(), movie));
  // Empty time before a segment inserted into an empty track; none of
  // length 0, which QuickTime refuses and which would lose the insert.
  if (where == Destination::kAt && trackDuration == 0 && destination > 0 &&
      qt::InsertEmptyTrackSegment(QuickTime(), TrackIn(self), 0, destination) != qt::noErr)
    return;
  if (qt::InsertTrackSegment(QuickTime(), TrackIn(source), TrackIn(self),
                             ToUnits(sourcePosition, sourceScale),
                             ToUnits(sourceDuration, sourceScale), destination) != qt::noErr)
    return;
  setEdits(editsOnEntry);
  // Moves the mark past samples the insert has just copied, so DestroyVideoTrack does not put them
  // into the track a second time.
  video.mediaStart = qt::GetMediaDuration(QuickTime(), media);
  Bump(TrackOf(self).owner);
}

}  // namespace

// ---------------------------------------------------------------- lifetime

void ConstructVideoTrack(Object self) {
  VideoTrackData& video = VideoOf(self);
  video.depth = 24;
  video.spatialQuality = qt::codecHighQuality;
  video.temporalQuality = 0;
  // 0 means no type chosen yet; the plain path and PushSettings each fill in their own default
  // when they first need one.
  video.codecType = 0;
  video.codec = nullptr;
  video.keyFrameRate = 30;
  SharedCodecs& codecs = Codecs();
  // Loaded by the first live object, or by a later one if an earlier attempt produced no list.
  if (codecs.list == nullptr) qt::GetCodecNameList(QuickTime(), &codecs.list, 0);
  ++codecs.liveTracks;
}

void DestroyVideoTrack(Object self) {
  VideoTrackData& video = VideoOf(self);
  // Must come before the component is closed, since ending its sequence is a call to that
  // component.
  EndCompression(video);
  if (video.compressionDialog != nullptr) qt::CloseComponent(QuickTime(), video.compressionDialog);
  video.compressionDialog = nullptr;
  if (video.editsOpen) {
    if (qt::Media media = TrackMedia(self)) {
      // Appended samples sit in the media but not in the track until now. With `mediaStart` at 500
      // and a media duration of 800, the 300 new units are inserted; -1 places them at the end of
      // the track and 0x10000 is normal speed. Nothing is inserted when no frame was added.
      const qt::TimeValue added = qt::GetMediaDuration(QuickTime(), media) - video.mediaStart;
      if (added > 0)
        qt::InsertMediaIntoTrack(QuickTime(), TrackIn(self), -1, video.mediaStart, added, 0x10000);
      qt::EndMediaEdits(QuickTime(), media);
    }
    video.editsOpen = 0;
  }
  SharedCodecs& codecs = Codecs();
  // The last live object frees the list and nulls the pointer, so that the next constructor loads
  // a new one.
  if (--codecs.liveTracks == 0 && codecs.list != nullptr) {
    qt::DisposeCodecNameList(QuickTime(), codecs.list);
    codecs.list = nullptr;
  }
}

// ---------------------------------------------------------------- accessors of EditableMovie

Object NewVideoTrackScaled(Object self, int32_t width, int32_t height, int32_t timeScale,
                           int32_t frameDuration) {
  EditableMovieData& data = MovieData(self);
  // Sides beyond 16 bits have no 16.16 form.
  if (width < 0 || height < 0 || width > 0x7FFF || height > 0x7FFF) return nullptr;
  // Dimensions are 16.16, so the largest side allowed, 32767, becomes 2147418112 and still fits in
  // 32 bits. The volume is 0, as the track carries no sound.
  qt::Track track = qt::NewMovieTrack(QuickTime(), data.movie, width << 16, height << 16, 0);
  if (track == nullptr) return nullptr;
  qt::Media media =
      qt::NewTrackMedia(QuickTime(), track, qt::VideoMediaType, timeScale, nullptr, 0);
  if (media == nullptr) return nullptr;
  // Edits begin here and `editsOpen` is set below to match, so AppendPicture does not begin them
  // again.
  qt::BeginMediaEdits(QuickTime(), media);
  data.changed = 1;
  Object object = NewVideoTrackObject(self, track);
  if (object == nullptr) return nullptr;
  // The owner stays alive as long as this track object; the reference is taken only once the
  // object exists.
  LockObject(self);
  VideoTrackData& video = VideoOf(object);
  video.timeScale = timeScale;
  video.frameDuration = frameDuration;
  video.width = width;
  video.height = height;
  video.editsOpen = 1;
  return object;
}

// Turns the rate into whole numbers first: 12.5 frames a second makes a media of 125 units a
// second whose frames last 10 units each. The limits on the sides are those of
// NewVideoTrackScaled.
Object NewVideoTrackAtRate(Object self, int32_t width, int32_t height, double frameRate) {
  const Timing timing = TimingOfRate(frameRate);
  return NewVideoTrackScaled(self, width, height, timing.timeScale, timing.frameDuration);
}

Object MovieVideoTrack(Object self, int32_t index) {
  // The index counts from 1 over tracks of every type, so a number that names a sound track gives
  // nil rather than the next video track.
  qt::Track track = qt::GetMovieIndTrack(QuickTime(), MovieData(self).movie, index);
  if (track == nullptr) return nullptr;
  Object object = NewVideoTrackObject(self, track);
  if (object == nullptr) return nullptr;
  qt::Media media = TrackMedia(object);
  qt::OSType type = 0;
  if (media != nullptr) qt::GetMediaHandlerDescription(QuickTime(), media, &type, nullptr, nullptr);
  if (type != qt::VideoMediaType) {
    // Not handed out: the object holds no reference to its owner.
    TrackOf(object).owner = nullptr;
    UnlockObject(object);
    return nullptr;
  }
  VideoTrackData& video = VideoOf(object);
  // The object continues the media where it ends, with the plain path's
  // defaults; it makes its own world and buffers on its first frame. Its
  // media edits begin with that frame too: marked open without being
  // begun, its samples would be added outside an edit and lost.
  video.editsOpen = 0;
  // Everything already in the media lies before this mark, so only frames appended through this
  // object are inserted at destruction.
  video.mediaStart = qt::GetMediaDuration(QuickTime(), media);
  video.timeScale = qt::GetMediaTimeScale(QuickTime(), media);
  // New frames last as long as the media's frames do on average; a sample
  // of duration 0 would be refused.
  const int32_t samples = qt::GetMediaSampleCount(QuickTime(), media);
  // A media of 3000 units and 100 samples gives 30. With 5 units and 10 samples the integer
  // division gives 0, which is raised to 1; an empty media also gets 1.
  video.frameDuration = samples > 0 ? std::max(1, video.mediaStart / samples) : 1;
  video.sequence = 0;
  const qt::QDRect rect = FrameRect(object);
  video.width = rect.right;
  video.height = rect.bottom;
  // Taken only after the media type has been confirmed, so the discard path above has no reference
  // to give back.
  LockObject(self);
  return object;
}

// ---------------------------------------------------------------- properties

double VideoFrameRate(Object self, int32_t) { return FrameRateOf(self); }

// The code is 0 until a type is set, a dialog is used or a first frame fills in the default.
HostString VideoCompressionType(Object self, int32_t) {
  return CodeString(VideoOf(self).codecType);
}
void SetVideoCompressionType(Object self, int32_t, HostString type) {
  VideoTrackData& video = VideoOf(self);
  // The type is stored before it is checked, so it stays in place even when the exception is
  // raised. It reaches the compressor when the next sequence begins.
  video.codecType = type == nullptr ? kRaw : CallHost<abi::StringToOSType>(type);
  if (CodecInstalled(video.codecType)) return;
  if (Object exception = CallHost<abi::NewInstance>("UnsupportedFormatException"))
    CallHost<abi::RaiseException>(exception);
}

// Maps the 0 to 1024 scale to percent, so a quality of 768 reads as 75.
double VideoCompressionQuality(Object self, int32_t) {
  return VideoOf(self).spatialQuality / 1024.0 * 100.0;
}
void SetVideoCompressionQuality(Object self, int32_t, double percent) {
  // Adding 0.5 before truncating rounds to the nearest step. 33 percent is 337.92, stored as 338,
  // and therefore reads back as about 33.008.
  const double q = std::trunc(percent * 1024.0 / 100.0 + 0.5);
  VideoTrackData& video = VideoOf(self);
  // Not a number clamps to the least quality, as below 0 does.
  video.spatialQuality = !(q > 0.0) ? 0 : q > 1024.0 ? 1024 : qt::CodecQ(q);
  video.temporalQuality = 0;
}

// ---------------------------------------------------------------- frames

void AppendPicture(Object self, Object picture) {
  qt::Media media = TrackMedia(self);
  if (media == nullptr) return;
  VideoTrackData& video = VideoOf(self);
  // An object from MovieVideoTrack arrives here with edits closed. The mark is taken before the
  // first sample is added, so that sample falls inside the range DestroyVideoTrack inserts.
  if (!video.editsOpen) {
    qt::BeginMediaEdits(QuickTime(), media);
    video.editsOpen = 1;
    video.mediaStart = qt::GetMediaDuration(QuickTime(), media);
    MarkOwnerChanged(self);
  }
  const qt::QDRect rect = FrameRect(self);
  if (video.compressionDialog != nullptr)
    PrepareDialogPath(video, self, rect);
  else
    PreparePlainPath(video, rect);
  if (video.offscreen == nullptr) return;  // no world of that size and depth
  qt::PixMapHandle pixels = qt::GetGWorldPixMap(QuickTime(), video.offscreen);
  // Drawing and compression both work on the pixel memory directly, so it stays locked until the
  // frame has been compressed.
  qt::LockPixels(QuickTime(), pixels);
  qt::CGrafPtr savedPort = nullptr;
  qt::GDHandle savedDevice = nullptr;
  // The caller's port and device are saved because drawing goes to the current port; they are
  // restored as soon as the frame is compressed.
  qt::GetGWorld(QuickTime(), &savedPort, &savedDevice);
  qt::SetGWorld(QuickTime(), video.offscreen, nullptr);
  // The world is reused from frame to frame, so without this the last picture would show through
  // wherever the new one does not draw. A nil picture gives a blank frame.
  qt::EraseRect(QuickTime(), &rect);
  if (picture != nullptr) DrawHostPicture(picture, rect);
  const CompressedFrame frame = Compress(video, pixels, rect);
  qt::SetGWorld(QuickTime(), savedPort, savedDevice);
  qt::UnlockPixels(QuickTime(), pixels);
  // Adds one sample lasting `frameDuration` media units. QuickTime copies the data into the media,
  // so the same buffer can take the next frame.
  qt::AddMediaSample(QuickTime(), media, frame.data, 0, frame.size, video.frameDuration,
                     video.imageDescription, 1, frame.syncFlag, nullptr);
  MarkOwnerChanged(self);
  Bump(TrackOf(self).owner);
}

// Shows the standard compression dialog and, when it is accepted, keeps the component open. That
// open component is what sends later AppendPicture calls down the dialog path.
bool SelectCompressionSettings(Object self, Object testImage) {
  VideoTrackData& video = VideoOf(self);
  if (video.compressionDialog == nullptr) {
    video.compressionDialog = qt::OpenDefaultComponent(QuickTime(), qt::StandardCompressionType,
                                                       qt::StandardCompressionSubType);
    if (video.compressionDialog == nullptr) return false;
  }
  EndCompression(video);
  // The dialog opens with the object's current properties instead of the component's own defaults.
  PushSettings(self);
  qt::GWorldPtr testWorld = nullptr;
  if (testImage != nullptr) {
    zelk::PictureDescription description{};
    // Locked just long enough to read the width and height; DrawHostPicture takes its own lock
    // when it draws.
    CallHost<abi::LockPictureDescription>(testImage, &description);
    CallHost<abi::UnlockPictureDescription>(testImage);
    const qt::QDRect rect{0, 0, int16_t(description.height), int16_t(description.width)};
    if (qt::NewGWorld(QuickTime(), &testWorld, 24, &rect, nullptr, nullptr, kWorldFallbackFlags) ==
        qt::noErr) {
      qt::CGrafPtr savedPort = nullptr;
      qt::GDHandle savedDevice = nullptr;
      qt::GetGWorld(QuickTime(), &savedPort, &savedDevice);
      qt::SetGWorld(QuickTime(), testWorld, nullptr);
      qt::EraseRect(QuickTime(), &rect);
      DrawHostPicture(testImage, rect);
      qt::SetGWorld(QuickTime(), savedPort, savedDevice);
      qt::SCSetTestImagePixMap(QuickTime(), video.compressionDialog,
                               qt::GetGWorldPixMap(QuickTime(), testWorld), nullptr, 0);
    } else {
      testWorld = nullptr;
    }
  }
  const int32_t answer = qt::SCRequestSequenceSettings(QuickTime(), video.compressionDialog);
  // The dialog shows the test image from this world, so it can be disposed only after the request
  // has returned.
  if (testWorld != nullptr) qt::DisposeGWorld(QuickTime(), testWorld);
  // Negative is an error and 1 is the user's cancel. Closing the component in either case sends
  // later frames to the plain path.
  if (answer < 0 || answer == 1) {
    qt::CloseComponent(QuickTime(), video.compressionDialog);
    video.compressionDialog = nullptr;
    return false;
  }
  // The choices are copied into the object because PushSettings sends the object's fields back to
  // the component before the next sequence.
  if (qt::Media media = TrackMedia(self)) {
    qt::SCSpatialSettings spatial{};
    qt::SCGetInfo(QuickTime(), video.compressionDialog, qt::scSpatialSettingsType, &spatial);
    video.codecType = spatial.codecType;
    video.codec = spatial.codec;
    video.depth = spatial.depth;
    video.spatialQuality = spatial.spatialQuality;
    qt::SCTemporalSettings temporal{};
    qt::SCGetInfo(QuickTime(), video.compressionDialog, qt::scTemporalSettingsType, &temporal);
    // The dialog's rate is 16.16 fixed point: 819200 is 12.5, which becomes a scale of 125 and
    // frames of 10 units.
    const Timing timing = TimingOfRate(temporal.frameRate / 65536.0);
    video.timeScale = timing.timeScale;
    video.frameDuration = timing.frameDuration;
    // FrameRateOf divides the media's scale by the stored frame duration, so the two have to
    // change together.
    qt::SetMediaTimeScale(QuickTime(), media, video.timeScale);
    video.keyFrameRate = temporal.keyFrameRate;
  }
  // Makes the next frame build a new world and begin a sequence with the accepted settings.
  video.sequenceNeedsBegin = 1;
  return true;
}

// ---------------------------------------------------------------- segments

void InsertVideoTrackSegment(Object self, Object source, double sourcePosition,
                             double sourceDuration, double destinationPosition, bool copyMedia,
                             bool showProgress) {
  InsertSegment(self, source, sourcePosition, sourceDuration, Destination::kAt, destinationPosition,
                copyMedia, showProgress);
}

// The 0.0 passed on is a filler: with kEnd the segment goes to the track's current end.
void AppendVideoTrackSegment(Object self, Object source, double sourcePosition,
                             double sourceDuration, bool copyMedia, bool showProgress) {
  InsertSegment(self, source, sourcePosition, sourceDuration, Destination::kEnd, 0.0, copyMedia,
                showProgress);
}

}  // namespace movieedit
