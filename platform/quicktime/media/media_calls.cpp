// Calls on media: samples, descriptions, data references, media handlers.
#include "media_calls.h"

#include <algorithm>
#include <cstring>

#include "images/compression_calls.h"
#include "objects.h"
#include "timecode/timecode_calls.h"

namespace zelkqt::standin {
namespace {

// DoGetMediaHandlerDescription hands this name out; a type not listed gets the general one.
std::string HandlerNameFor(OSType type) {
  switch (type) {
    case VideoMediaType:
      return "Video Media Handler";
    case SoundMediaType:
      return "Sound Media Handler";
    case TextMediaType:
      return "Text Media Handler";
    case TimeCodeMediaType:
      return "Time Code Media Handler";
    default:
      return "Media Handler";
  }
}

// A track holds at most one media, so a second is refused. The media is filled in completely
// before it is attached, and a failure leaves the track as it was.
int32_t DoNewTrackMedia(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  if (t->media) return FailAnswering(paramErr, 0);
  // The scale must be positive because DoSetMediaTimeScale divides by it.
  if (a.UInt32At(1) == 0 || a.Int32At(2) <= 0) return FailAnswering(paramErr, 0);
  auto media = std::make_unique<MediaState>();
  media->track = t;
  media->type = a.UInt32At(1);
  media->timeScale = a.Int32At(2);
  media->handlerName = HandlerNameFor(media->type);
  media->creationTime = media->modificationTime = MacTimeNow();
  if (Handle ref = a.HandleAt(3)) {
    HandleRecord* r = FindHandle(ref);
    if (r == nullptr) return FailAnswering(nilHandleErr, 0);
    // The bytes are copied, so the caller keeps its handle. An empty dataRef stands for the
    // movie's own file, which decides where DoAddMediaSample stores data.
    media->dataRef.assign(r->bytes, r->bytes + r->size);
    media->dataRefType = a.UInt32At(4);
  }
  t->media = std::move(media);
  Touch(*t->movie);
  return int32_t(IdOf(Kind::Media, t->media.get()));
}
int32_t DoDisposeTrackMedia(const Args& a) {
  MediaState* media = a.MediaAt(0);
  if (media == nullptr) return Fail(invalidMedia);
  TrackState* t = media->track;
  // Must run while the media still exists, and `t` is read before that too, since the reset
  // destroys the object both come from. The edits go as well, because they point at times in this
  // media.
  ForgetMedia(media);
  t->media.reset();
  t->edits.clear();
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetMediaTrack(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return FailAnswering(invalidMedia, 0);
  return int32_t(IdOf(Kind::Track, d->track));
}
// Only marks the media as being edited; DoAddMediaSample takes samples either way. It is a flag
// and not a count, so one end call undoes any number of begins.
int32_t DoBeginMediaEdits(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return Fail(invalidMedia);
  d->editing = true;
  return noErr;
}
int32_t DoEndMediaEdits(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return Fail(invalidMedia);
  d->editing = false;
  return noErr;
}
int32_t DoGetMediaTimeScale(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return FailAnswering(invalidMedia, 0);
  return d->timeScale;
}
// Converts the edits' media times and the sample durations to the new scale, rounding down. From
// 600 to 1200 a media time of 300 becomes 600.
int32_t DoSetMediaTimeScale(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return Fail(invalidMedia);
  if (a.Int32At(1) <= 0) return Fail(paramErr);
  TimeScale scale = a.Int32At(1);
  if (scale == d->timeScale) return noErr;
  // Sample durations keep their unit count; edits keep their movie time.
  for (Edit& e : d->track->edits) {
    // An empty edit shows no media, so it has no media time to convert.
    if (e.empty()) continue;
    e.mediaTime = TimeValue(int64_t(e.mediaTime) * scale / d->timeScale);
    e.mediaDuration = TimeValue(int64_t(e.mediaDuration) * scale / d->timeScale);
  }
  for (SampleRun& run : d->runs) {
    // At least 1, because DoGetMediaSample divides by the duration: 10 units going from 600 to 30
    // would otherwise become 0.
    run.duration = std::max<TimeValue>(1, TimeValue(int64_t(run.duration) * scale / d->timeScale));
  }
  // Set last, as both loops divide by the old scale.
  d->timeScale = scale;
  Touch(*d->track->movie);
  return noErr;
}
int32_t DoGetMediaDuration(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return FailAnswering(invalidMedia, 0);
  return d->Duration();
}
int32_t DoGetMediaHandlerDescription(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return Fail(invalidMedia);
  Put(a.PointerAt<OSType>(1), d->type);
  // A Pascal string: a length byte, then the characters without a closing zero. The caller's
  // buffer needs room for the name and that byte, 256 bytes at most.
  if (unsigned char* name = a.PointerAt<unsigned char>(2)) {
    size_t length = std::min<size_t>(d->handlerName.size(), 255);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, d->handlerName.data(), length);
  }
  Put(a.PointerAt<OSType>(3), FourCC("appl"));
  return noErr;
}
int32_t DoGetMediaHandler(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return FailAnswering(invalidMedia, 0);
  // The handler is no object of its own: its id leads back to the same MediaState, which
  // DoComponentCall looks up.
  return int32_t(IdOf(Kind::Handler, d));
}
int32_t DoGetMediaSampleDescriptionCount(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return FailAnswering(invalidMedia, 0);
  return int32_t(d->descriptions.size());
}
// Indexes start at 1. A null handle is allowed and only tests whether the index exists.
int32_t DoGetMediaSampleDescription(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return Fail(invalidMedia);
  Handle h = a.HandleAt(2);
  if (h != nullptr && FindHandle(h) == nullptr) return Fail(nilHandleErr);
  int32_t index = a.Int32At(1);
  if (index < 1 || size_t(index) > d->descriptions.size()) {
    // A bad index also empties the caller's handle, so old contents are not taken for a
    // description.
    if (h != nullptr) (void)SetHandleSize(h, 0);
    return Fail(invalidSampleDescIndex);
  }
  if (h == nullptr) return noErr;
  const Bytes& desc = d->descriptions[size_t(index - 1)];
  return Fail(HandleFromBytes(h, desc.data(), desc.size()).code);
}

// Appends `count` samples of equal size and duration as one run at the end of the media. The
// description is settled first, then the bytes are stored, and the run is added last.
int32_t DoAddMediaSample(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return Fail(invalidMedia);
  HandleRecord* data = FindHandle(a.HandleAt(1));
  HandleRecord* desc = a.HandleAt(5) ? FindHandle(a.HandleAt(5)) : nullptr;
  if (data == nullptr) return Fail(nilHandleErr);
  int32_t offset = a.Int32At(2), size = a.Int32At(3), count = a.Int32At(6);
  TimeValue duration = a.Int32At(4);
  // The sum is taken in 64 bits, so a large offset and size cannot wrap past the check.
  if (offset < 0 || size < 0 || uint64_t(offset) + uint64_t(size) > data->size)
    return Fail(paramErr);
  // A sample holds at least one byte (a codec that refused a frame hands
  // back none, and that adds no sample).
  if (count < 1 || size == 0 || size % count != 0) return Fail(paramErr);
  if (duration <= 0) return Fail(invalidDuration);
  uint32_t descIndex;
  if (desc != nullptr) {
    if (desc->size < sizeof(SampleDescription)) return Fail(paramErr);
    // Works on a copy, because it may be cut and then kept in the media.
    Bytes bytes(desc->bytes, desc->bytes + desc->size);
    int32_t declared = 0;
    std::memcpy(&declared, bytes.data(), 4);
    // A description declares its own size, at least that of its header
    // (one never filled in, all zeros, is refused).
    if (declared < int32_t(sizeof(SampleDescription))) return Fail(paramErr);
    // Bytes beyond the declared size are cut off, so they cannot make equal descriptions differ: a
    // 100-byte handle declaring 86 is compared by its first 86.
    if (uint32_t(declared) < bytes.size()) bytes.resize(size_t(declared));
    // An identical description is shared, not added again; indexes count from 1, hence the + 1
    // below.
    auto found = std::find(d->descriptions.begin(), d->descriptions.end(), bytes);
    if (found == d->descriptions.end()) {
      d->descriptions.push_back(std::move(bytes));
      descIndex = uint32_t(d->descriptions.size());
    } else {
      descIndex = uint32_t(found - d->descriptions.begin() + 1);
    }
  } else {
    if (d->descriptions.empty()) return Fail(paramErr);
    // Without a description the samples take that of the last run, or the first one when there are
    // no runs yet.
    descIndex = d->runs.empty() ? 1 : d->runs.back().description;
  }
  // Media times are 32-bit, so the new end must fit; tested before any sample bytes are stored.
  if (int64_t(d->Duration()) + int64_t(duration) * count > INT32_MAX) return Fail(invalidDuration);
  // The old end of the media is where the new samples start, so it must be read before the run is
  // added.
  TimeValue at = d->Duration();
  SampleRun run;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data->bytes) + offset;
  // By default the bytes go into the movie's own file; without one, or
  // when it cannot be written, they stay in memory.
  MovieState& movie = *d->track->movie;
  if (d->dataRef.empty() && !movie.filePath.empty() && movie.fileWritable) {
    // Opened at the first sample and kept by the movie for later ones.
    if (!movie.dataFile) movie.dataFile = AppendFileSource::Open(movie.filePath);
    // The run gets its source only after the append succeeds; otherwise it stays null and the
    // memory branch below takes the bytes.
    if (movie.dataFile && movie.dataFile->Append(bytes, size_t(size), &run.offset))
      run.source = movie.dataFile;
  }
  if (!run.source) {
    // One memory source serves all such runs of this media, each at its own offset.
    if (!d->added) d->added = std::make_shared<MemorySource>();
    run.source = d->added;
    run.offset = d->added->Append(bytes, size_t(size));
  }
  run.count = uint32_t(count);
  // The division is exact, as checked above: 1000 bytes for 10 samples give 100 each.
  run.size = uint32_t(size / count);
  run.duration = duration;
  run.description = descIndex;
  // The flag says "not sync", so it is inverted here, and turned back in DoGetMediaSample.
  run.sync = (a.Int16At(7) & mediaSampleNotSync) == 0;
  // Each call gets a chunk number of its own.
  run.chunk = d->nextChunk++;
  d->runs.push_back(run);
  d->modificationTime = MacTimeNow();
  Put(a.PointerAt<TimeValue>(8), at);
  Touch(*d->track->movie);
  return noErr;
}

// Reads one or more samples from the run that covers the given time. Null handles are skipped, so
// a caller can first ask for size and times alone. A failure part of the way can leave earlier
// outputs already written.
int32_t DoGetMediaSample(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return Fail(invalidMedia);
  TimeValue runStart = 0;
  int index = d->RunAt(a.Int32At(4), &runStart);
  if (index < 0) return Fail(invalidTime);
  const SampleRun& run = d->runs[size_t(index)];
  // Index of the sample within its run: for a run from 100 with duration 10, time 135 gives 3.
  uint32_t k = uint32_t((a.Int32At(4) - runStart) / run.duration);
  uint32_t count = std::max<int32_t>(1, a.Int32At(9));
  // One call never crosses the end of a run, so size, duration and description hold for all
  // samples returned.
  count = std::min(count, run.count - k);
  int32_t maxSize = a.Int32At(2);
  // Limits the count to what fits, but to no less than one sample: with 100-byte samples a limit
  // of 250 gives 2, and 50 still gives 1. A limit of 0 or less is no limit.
  if (maxSize > 0 && run.size > 0)
    count = std::min<uint32_t>(count, std::max<uint32_t>(1, uint32_t(maxSize) / run.size));
  uint64_t bytes = uint64_t(count) * run.size;
  // The size is reported as a signed 32-bit number.
  if (bytes > 0x7FFFFFFF) return Fail(memFullErr);
  if (Handle h = a.HandleAt(1)) {
    if (FindHandle(h) == nullptr) return Fail(nilHandleErr);
    Status status = SetHandleSize(h, uint32_t(bytes));
    if (!status.ok()) return Fail(status.code);
    // `*h` is read only after the resize, which may move the block.
    if (!run.source->Read(run.offset + uint64_t(k) * run.size, uint32_t(bytes),
                          reinterpret_cast<uint8_t*>(*h))) {
      return Fail(ioErr);
    }
  }
  Put(a.PointerAt<int32_t>(3), int32_t(bytes));
  // The start of the first sample returned, not the time asked for: 130 in the example above.
  Put(a.PointerAt<TimeValue>(5), TimeValue(runStart + TimeValue(k) * run.duration));
  Put(a.PointerAt<TimeValue>(6), run.duration);
  if (Handle h = a.HandleAt(7)) {
    if (FindHandle(h) == nullptr) return Fail(nilHandleErr);
    const Bytes& desc = d->descriptions[run.description - 1];
    Status status = HandleFromBytes(h, desc.data(), desc.size());
    if (!status.ok()) return Fail(status.code);
  }
  Put(a.PointerAt<int32_t>(8), int32_t(run.description));
  Put(a.PointerAt<int32_t>(10), int32_t(count));
  Put(a.PointerAt<int16_t>(11), int16_t(run.sync ? 0 : mediaSampleNotSync));
  return noErr;
}
// The answer is 32-bit, so the sample count is clamped to fit.
int32_t DoGetMediaSampleCount(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return FailAnswering(invalidMedia, 0);
  return Clamp32(d->SampleCount());
}
// A media has exactly one data reference here, so index 1 is the only one DoGetMediaDataRef
// accepts.
int32_t DoGetMediaDataRefCount(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return Fail(invalidMedia);
  Put(a.PointerAt<int16_t>(1), int16_t(1));
  return noErr;
}
// Returns the reference in a new handle that the caller owns. With a null output pointer only the
// type and the attributes are written.
int32_t DoGetMediaDataRef(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return Fail(invalidMedia);
  Handle* refOut = a.PointerAt<Handle>(2);
  Put(refOut, Handle(nullptr));
  if (a.Int16At(1) != 1) return Fail(invalidDataRefIndex);
  Put(a.PointerAt<OSType>(3), d->dataRefType);
  Put(a.PointerAt<int32_t>(4), int32_t(0));
  if (refOut != nullptr) {
    // The default reference names the movie's own file by its native path.
    std::string path = d->track->movie->filePath;
    Bytes bytes = d->dataRef.empty() ? Bytes(path.begin(), path.end()) : d->dataRef;
    // The path is stored with a closing zero, so a movie without a file gives one zero byte, not
    // an empty handle.
    if (d->dataRef.empty()) bytes.push_back(0);
    Handle h = NewHandle(uint32_t(bytes.size()), false);
    if (h == nullptr) return Fail(memFullErr);
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    *refOut = h;
  }
  return noErr;
}
int32_t DoGetMediaUserData(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return FailAnswering(invalidMedia, 0);
  // The user data is a member of the media and goes away with it.
  return int32_t(IdOf(Kind::UserData, &d->userData));
}
int32_t DoGetMediaLanguage(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return FailAnswering(invalidMedia, 0);
  return d->language;
}
int32_t DoGetMediaQuality(const Args& a) {
  MediaState* d = a.MediaAt(0);
  if (d == nullptr) return FailAnswering(invalidMedia, 0);
  return d->quality;
}

// ---------------------------------------------------------------- media handler calls

constexpr int kMaxEqualizerBands = 64;

// Takes a component id and a parameter block. An id that is no media handler is passed on to the
// image components, and time code calls are recognised before the switch. A case that does not
// suit the media's type leaves the switch and answers badComponentSelector, just as an unknown
// selector does.
int32_t DoComponentCall(const Args& a) {
  MediaState* d = Borrowed<MediaState>(Kind::Handler, a.UInt32At(0));
  const ComponentParameters* block = a.PointerAt<const ComponentParameters>(1);
  if (d == nullptr) return CallImageComponent(a);  // not a media handler
  // The size the caller declares may not exceed the parameter array.
  if (block == nullptr || block->paramSize > sizeof block->params) return Fail(paramErr);
  auto param = [block](int i) { return block->params[i]; };
  auto ptr = [block](int i) {
    // Parameters are 32-bit words; the cast through uint32_t keeps a high address from being
    // sign-extended.
    return reinterpret_cast<void*>(uintptr_t(uint32_t(block->params[i])));
  };
  if (IsTimeCodeCall(block->what)) return TimeCodeCall(*d, *block);
  bool sound = d->type == SoundMediaType;
  switch (MediaCall(block->what)) {
    case MediaCall::GetSoundBalance:
      if (!sound) break;
      Put(static_cast<int16_t*>(ptr(0)), d->balance);
      return noErr;
    case MediaCall::SetSoundBalance:
      if (!sound) break;
      d->balance = int16_t(param(0));
      return noErr;
    case MediaCall::GetSoundBassAndTreble:
      if (!sound) break;
      Put(static_cast<int16_t*>(ptr(0)), d->bass);
      Put(static_cast<int16_t*>(ptr(1)), d->treble);
      return noErr;
    case MediaCall::SetSoundBassAndTreble:
      if (!sound) break;
      d->bass = int16_t(param(0));
      d->treble = int16_t(param(1));
      return noErr;
    case MediaCall::GetGraphicsMode:
      if (d->type != VideoMediaType) break;
      Put(static_cast<int32_t*>(ptr(0)), d->graphicsMode);
      if (auto* color = static_cast<RGBColor*>(ptr(1))) *color = d->opColor;
      return noErr;
    case MediaCall::SetGraphicsMode:
      if (d->type != VideoMediaType) break;
      d->graphicsMode = param(0);
      // The colour is optional: with a null pointer only the mode changes and the old colour
      // stays.
      if (auto* color = static_cast<const RGBColor*>(ptr(1))) d->opColor = *color;
      return noErr;
    case MediaCall::SetSoundEqualizerBands: {
      if (!sound) break;
      auto* bands = static_cast<const MediaEQSpectrumBandsRecord*>(ptr(0));
      // No bands at all is valid, even with a null array, and clears the list; above 64 the call
      // is refused.
      if (bands == nullptr || bands->count < 0 || bands->count > kMaxEqualizerBands ||
          (bands->count > 0 && bands->frequency == nullptr)) {
        return Fail(paramErr);
      }
      d->equalizerBands.assign(bands->frequency, bands->frequency + bands->count);
      return noErr;
    }
    case MediaCall::GetSoundEqualizerBandLevels: {
      if (!sound) break;
      auto* levels = static_cast<uint8_t*>(ptr(0));
      if (levels == nullptr || param(1) < 0) return Fail(paramErr);
      // Nothing plays here: every band reads silent, written within the buffer.
      size_t n = std::min<size_t>(d->equalizerBands.size(), size_t(param(1)));
      std::memset(levels, 0, n);
      return noErr;
    }
    case MediaCall::GetSoundEffectiveBalance:
      if (!sound) break;
      // Nothing else alters the balance, so the effective value is the one that was set.
      Put(static_cast<int16_t*>(ptr(0)), d->balance);
      return noErr;
    case MediaCall::GetSoundEffectiveVolume:
      if (!sound) break;
      // Multiplies track and movie volume with 256 as full: 128 and 256 give 32768 >> 8 = 128. The
      // product is taken in 32 bits, as it can exceed 16.
      Put(static_cast<int16_t*>(ptr(0)),
          int16_t((int32_t(d->track->volume) * d->track->movie->volume) >> 8));
      return noErr;
    case MediaCall::GetSoundOutputComponent:
      if (!sound) break;
      Put(static_cast<uint32_t*>(ptr(0)), d->soundOutput);
      return noErr;
    case MediaCall::SetSoundOutputComponent:
      if (!sound) break;
      d->soundOutput = uint32_t(param(0));
      return noErr;
    case MediaCall::GetSoundLevelMeteringEnabled:
      if (!sound) break;
      Put(static_cast<uint8_t*>(ptr(0)), uint8_t(d->levelMetering ? 1 : 0));
      return noErr;
    case MediaCall::SetSoundLevelMeteringEnabled:
      if (!sound) break;
      // Only the low byte counts, as the parameter is a one-byte truth value in a 32-bit word.
      d->levelMetering = (param(0) & 0xFF) != 0;
      return noErr;
    case MediaCall::GetSoundLevelMeterInfo: {
      if (!sound) break;
      auto* info = static_cast<LevelMeterInfo*>(ptr(0));
      if (info == nullptr) return Fail(paramErr);
      int16_t channels = 0;
      // The channel count comes from the first description, and stays 0 when there is none or it
      // is too short to hold the field. Both levels are reported as 0.
      if (!d->descriptions.empty() && d->descriptions[0].size() >= sizeof(SoundDescription)) {
        std::memcpy(&channels, d->descriptions[0].data() + offsetof(SoundDescription, numChannels),
                    2);
      }
      *info = LevelMeterInfo{channels, 0, 0};
      return noErr;
    }
  }
  return Fail(badComponentSelector);
}

}  // namespace

// Pairs each selector with its function; the table is static because the returned span points into
// it.
std::span<const Call> MediaCalls() {
  static const Call calls[] = {
      {Selector::NewTrackMedia, DoNewTrackMedia},
      {Selector::DisposeTrackMedia, DoDisposeTrackMedia},
      {Selector::GetMediaTrack, DoGetMediaTrack},
      {Selector::BeginMediaEdits, DoBeginMediaEdits},
      {Selector::EndMediaEdits, DoEndMediaEdits},
      {Selector::GetMediaTimeScale, DoGetMediaTimeScale},
      {Selector::SetMediaTimeScale, DoSetMediaTimeScale},
      {Selector::GetMediaDuration, DoGetMediaDuration},
      {Selector::GetMediaHandlerDescription, DoGetMediaHandlerDescription},
      {Selector::GetMediaHandler, DoGetMediaHandler},
      {Selector::GetMediaSampleDescriptionCount, DoGetMediaSampleDescriptionCount},
      {Selector::GetMediaSampleDescription, DoGetMediaSampleDescription},
      {Selector::AddMediaSample, DoAddMediaSample},
      {Selector::GetMediaSample, DoGetMediaSample},
      {Selector::GetMediaSampleCount, DoGetMediaSampleCount},
      {Selector::GetMediaDataRefCount, DoGetMediaDataRefCount},
      {Selector::GetMediaDataRef, DoGetMediaDataRef},
      {Selector::GetMediaUserData, DoGetMediaUserData},
      {Selector::GetMediaLanguage, DoGetMediaLanguage},
      {Selector::GetMediaQuality, DoGetMediaQuality},
      {Selector::ComponentCall, DoComponentCall},
  };
  return calls;
}

}  // namespace zelkqt::standin
