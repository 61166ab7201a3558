// QTTrackXKT: timing, identity, geometry, media, data files, sound and
// graphics mode of one track, with the status of the last QuickTime call a
// method reports in Lasterror.
#include "track.h"

#include <windows.h>

#include "conversions.h"
#include "pictures.h"
#include "units.h"
#include "zelk/declared.h"
#include "zelk/wrapping.h"

namespace movieinfo {
namespace {

using zelk::AssignableMethod;
using zelk::ClassMethod;
using zelk::DirectProperty;
using zelk::MethodDefinition;
using zelk::PropertyDefinition;
namespace qt = zelkqt;

// Lasterror when a method stopped before reaching QuickTime, for want of a track, a handler or a
// usable argument. It differs from noErr, so a result of 0 or nil can be told from a real one.
constexpr int32_t kNotCalled = -1;
// 1.0 in 16.16, forward at normal speed.
constexpr qt::Fixed kNormalRate = 0x10000;
// A solid pattern: with every bit set, the fills in TrackClipMask paint the foreground colour
// alone.
const qt::Pattern kAllOnes{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
// Equalizer bands set by SoundSetDefaultEqualizerBands, Hz in 16.16.
qt::UnsignedFixed kDefaultBands[] = {200u << 16,  400u << 16,  800u << 16,   1600u << 16,
                                     3200u << 16, 6400u << 16, 12800u << 16, 21000u << 16};

// Returns a reference into the instance data, so assigning to the result sets the Lasterror
// property.
int32_t& LastError(HostObject self) { return TrackDataOf(self).lastError; }
// For toolbox calls that return no status themselves. It reports on the latest Movie Toolbox call,
// so ask before making another one.
int32_t MoviesError() { return int32_t(qt::GetMoviesError(QT())); }

// ---------------------------------------------------------------- the object

void Constructor(HostObject) {}
// Gives back the lock NewTrackObject took on the Movie. Clearing the field keeps a second run from
// unlocking twice. The QuickTime track is not disposed of, because it belongs to its movie and
// outlives this object.
void Destructor(HostObject self) {
  TrackData& data = TrackDataOf(self);
  if (data.movie != nullptr) {
    Host<abi::UnlockObject>(data.movie);
    data.movie = nullptr;
  }
  data.track = nullptr;
}

// ---------------------------------------------------------------- timing and identity

bool NextTime(HostObject self, int32_t* time, int32_t* duration, int16_t edge, qt::Fixed rate) {
  // Set before the track check, so that the early return reports -1.
  LastError(self) = kNotCalled;
  qt::Track track = TrackOf(self);
  if (track == nullptr) return false;
  const int16_t flags = int16_t(qt::nextTimeMediaSample | edge);
  // time is both input and output: its old value is passed as the starting point, then the toolbox
  // overwrites it with the time found. The true returned below says only that the search was made.
  // Whether it succeeded is in Lasterror and the time.
  qt::GetTrackNextInterestingTime(QT(), track, flags, *time, rate, time, duration);
  LastError(self) = MoviesError();
  return true;
}
// The edge flag lets the search return a sample that begins or ends exactly at the start time. It
// is given for any start from 0 up, so starting at 600 can find a sample edge at 600 itself. A
// negative start goes without it.
bool NextInterestingTimeXKT(HostObject self, int32_t* time, int32_t* duration) {
  return NextTime(self, time, duration, *time >= 0 ? qt::nextTimeEdgeOK : 0, kNormalRate);
}
// Differs from the method above in more than the rate: the edge flag is given only at time 0, so a
// start of 600 looks past an edge at 600. The rate becomes 16.16, for example 0.5 to 32768 and
// -1.0 to -65536, and a negative one searches backwards. Scripts see both methods under one name,
// told apart by the rate parameter.
bool NextInterestingTimeAtRateXKT(HostObject self, int32_t* time, int32_t* duration, double rate) {
  return NextTime(self, time, duration, *time == 0 ? qt::nextTimeEdgeOK : 0,
                  TruncatedWord(rate * 65536.0));
}
// In units of the movie's time scale, not the media's. 0 stands for no track as well as for an
// empty one, and Lasterror is not touched.
int32_t Duration(HostObject self) {
  qt::Track track = TrackOf(self);
  return track ? qt::GetTrackDuration(QT(), track) : 0;
}
int32_t TimeOffset(HostObject self) {
  qt::Track track = TrackOf(self);
  return track ? qt::GetTrackOffset(QT(), track) : 0;
}
// Without a track the value is dropped and Lasterror keeps its earlier value. SetLayer,
// SetTrackEnabled and SetTrackDimensions behave the same way.
void SetTimeOffset(HostObject self, int32_t value) {
  if (qt::Track track = TrackOf(self)) qt::SetTrackOffset(QT(), track, value);
}
int32_t Layer(HostObject self) {
  qt::Track track = TrackOf(self);
  return track ? qt::GetTrackLayer(QT(), track) : 0;
}
// QuickTime layers are 16-bit, and lower numbers lie in front. Only the low 16 bits of the value
// are kept, so 40000 arrives as -25536.
void SetLayer(HostObject self, int32_t value) {
  if (qt::Track track = TrackOf(self)) qt::SetTrackLayer(QT(), track, int16_t(value));
}
// The wrapper for the clone is tied to dest and not to this object's movie, because TrackOf
// accepts a track only when QuickTime says it belongs to the wrapper's own Movie. On failure the
// result is nil and Lasterror has the status.
HostObject AddClonedTrackToMovie(HostObject self, HostObject dest, int32_t flags) {
  LastError(self) = kNotCalled;
  qt::Track track = TrackOf(self);
  if (track == nullptr || dest == nullptr) return nullptr;
  qt::Track clone = nullptr;
  LastError(self) = qt::AddClonedTrackToMovie(QT(), track, MovieOf(dest), flags, &clone);
  return LastError(self) == qt::noErr ? NewTrackObject(clone, dest) : nullptr;
}
// QuickTime counts unsigned seconds from the start of 1904. As a signed Integer the value turns
// negative for dates after January 1972, when the count passes 2147483647, so callers have to read
// it as unsigned. The same holds for TrackModificationTime.
int32_t TrackCreationTime(HostObject self) {
  qt::Track track = TrackOf(self);
  return track ? int32_t(qt::GetTrackCreationTime(QT(), track)) : 0;
}
int32_t TrackModificationTime(HostObject self) {
  qt::Track track = TrackOf(self);
  return track ? int32_t(qt::GetTrackModificationTime(QT(), track)) : 0;
}
bool TrackEnabled(HostObject self) {
  qt::Track track = TrackOf(self);
  return track && qt::GetTrackEnabled(QT(), track);
}
void SetTrackEnabled(HostObject self, bool value) {
  if (qt::Track track = TrackOf(self)) qt::SetTrackEnabled(QT(), track, value);
}
int32_t TrackID(HostObject self) {
  qt::Track track = TrackOf(self);
  return track ? qt::GetTrackID(QT(), track) : 0;
}
// Asked even without a track (QuickTime answers for none); Lasterror 0.
int32_t TrackVolume(HostObject self) {
  LastError(self) = 0;
  return qt::GetTrackVolume(QT(), TrackOf(self));
}
// Volume is 8.8 fixed point, so 256 is full and 128 is half. A missing track gives -1 here, unlike
// in the getter. Lasterror 0 means the call was made, as no status is asked for afterwards.
void SetTrackVolume(HostObject self, int32_t value) {
  qt::Track track = TrackOf(self);
  if (track == nullptr) {
    LastError(self) = kNotCalled;
    return;
  }
  qt::SetTrackVolume(QT(), track, int16_t(value));
  LastError(self) = 0;
}
// The pointer's low 32 bits as an Integer, or 0 without a track or media. The value is borrowed
// and stops being valid when the media goes.
int32_t MediaHandle(HostObject self) {
  return int32_t(reinterpret_cast<uintptr_t>(MediaOf(TrackOf(self))));
}
int32_t MediaHandlerHandle(HostObject self) {
  return int32_t(reinterpret_cast<uintptr_t>(HandlerOf(self)));
}
// Gives the media's four-character type, such as 'vide' or 'soun', and nil without media. The null
// arguments decline the handler's name and manufacturer.
HostString MediaType(HostObject self) {
  qt::Media media = MediaOf(TrackOf(self));
  if (media == nullptr) return nullptr;
  qt::OSType type = 0;
  qt::GetMediaHandlerDescription(QT(), media, &type, nullptr, nullptr);
  return StringFromCode(type);
}

// ---------------------------------------------------------------- geometry

struct Dimensions {
  // The zeros stand if the toolbox writes nothing.
  qt::Fixed width = 0, height = 0;  // 16.16
};
// The track must not be null. Callers check it first.
Dimensions DimensionsOf(qt::Track track) {
  Dimensions d;
  qt::GetTrackDimensions(QT(), track, &d.width, &d.height);
  return d;
}
// Takes whole pixels and converts them to 16.16, so 320 becomes 20971520. Multiplying as double
// keeps the product from overflowing an int before TruncatedWord sees it: 40000 * 65536 is already
// past the 32-bit range.
void SetTrackDimensions(HostObject self, int32_t width, int32_t height) {
  if (qt::Track track = TrackOf(self))
    qt::SetTrackDimensions(QT(), track, TruncatedWord(width * 65536.0),
                           TruncatedWord(height * 65536.0));
}
// The shift drops the fraction, so a width of 320.5, stored as 21004288, reads as 320. Height does
// the same.
int32_t Width(HostObject self) {
  qt::Track track = TrackOf(self);
  return track ? DimensionsOf(track).width >> 16 : 0;
}
int32_t Height(HostObject self) {
  qt::Track track = TrackOf(self);
  return track ? DimensionsOf(track).height >> 16 : 0;
}
// A signed 16-bit value as 16.16.
qt::Fixed FixedOf16(int32_t value) { return qt::Fixed(int16_t(value)) * 65536; }
// Finds the matrix that carries the track's own rectangle, from 0,0 to its dimensions, onto the
// rectangle asked for. A 320 by 240 track set to 10, 20, 160, 120 gets the corners 10,20 and
// 170,140, which means half size moved by 10,20. The result replaces any earlier matrix and does
// not build on it.
void SetTrackMatrix(HostObject self, int32_t x, int32_t y, int32_t w, int32_t h) {
  qt::Track track = TrackOf(self);
  if (track == nullptr) {
    LastError(self) = kNotCalled;
    return;
  }
  const Dimensions d = DimensionsOf(track);
  // Corners as x,y pairs: top left, top right, bottom right, bottom left. dest has to list them in
  // the same order, or the picture would come out flipped or twisted.
  const qt::Fixed source[8] = {0, 0, d.width, 0, d.width, d.height, 0, d.height};
  const qt::Fixed left = FixedOf16(x), top = FixedOf16(y);
  // WrapAdd keeps a huge x + w from being signed overflow, and FixedOf16 then keeps the low 16
  // bits. An x of 32767 with a w of 1 therefore gives a right edge of -32768.
  const qt::Fixed right = FixedOf16(zelk::WrapAdd(x, w)), bottom = FixedOf16(zelk::WrapAdd(y, h));
  const qt::Fixed dest[8] = {left, top, right, top, right, bottom, left, bottom};
  qt::MatrixRecord matrix{};
  qt::QuadToQuadMatrix(QT(), source, dest, &matrix);
  qt::SetTrackMatrix(QT(), track, &matrix);
  LastError(self) = MoviesError();
}
// Black where the track shows, white elsewhere; nil without a clip region.
HostObject TrackClipMask(HostObject self) {
  LastError(self) = kNotCalled;
  qt::Track track = TrackOf(self);
  if (track == nullptr) return nullptr;
  // Has to come before SetGWorld below makes the offscreen world current.
  SavedGraphicsWorld saved;
  // The toolbox returns a region of its own making that the caller owns, hence the DisposeRgn at
  // the end. Null means that the track has no clip region or that the call failed, and Lasterror
  // tells which.
  qt::RgnHandle region = qt::GetTrackClipRgn(QT(), track);
  LastError(self) = MoviesError();
  if (region == nullptr) return nullptr;
  const Dimensions d = DimensionsOf(track);
  // QuickDraw rectangles run top, left, bottom, right, so the height comes before the width: a 320
  // by 240 track gives 0, 0, 240, 320.
  const qt::QDRect bounds{0, 0, int16_t(d.height >> 16), int16_t(d.width >> 16)};
  qt::GWorldPtr world = nullptr;
  // Stays nil if no offscreen world can be made. Lasterror then still holds the status of the
  // region call above.
  HostObject picture = nullptr;
  if (qt::NewGWorld(QT(), &world, 32, &bounds, nullptr, nullptr, 0) == qt::noErr &&
      world != nullptr) {
    qt::SetGWorld(QT(), world, nullptr);
    // The order matters: white covers the whole mask first, then black goes over the clip region.
    // The other way round, the white fill would wipe out the region.
    const qt::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
    qt::RGBForeColor(QT(), &white);
    qt::FillRect(QT(), &bounds, &kAllOnes);
    qt::RGBForeColor(QT(), &black);
    qt::FillRgn(QT(), region, &kAllOnes);
    picture = PictureFromOffscreen(world, true);
  }
  qt::DisposeRgn(QT(), region);
  return picture;
}
void SetTrackClipMask(HostObject self, HostObject picture) {
  LastError(self) = kNotCalled;
  qt::Track track = TrackOf(self);
  if (track == nullptr) return;
  SavedGraphicsWorld saved;
  // A null region is passed on as it is, which takes the track's clipping off.
  qt::RgnHandle region = RegionFromPicture(picture);
  qt::SetTrackClipRgn(QT(), track, region);
  LastError(self) = MoviesError();
  // SetTrackClipRgn makes its own copy, so this region is still ours to free.
  if (region != nullptr) qt::DisposeRgn(QT(), region);
}

// ---------------------------------------------------------------- data files

int32_t FileCount(HostObject self) {
  // Counts data references of any kind, while File gives nil for those that are not aliases. A
  // caller looping over the count, from index 1 as QuickTime numbers them, has to expect nil in
  // between. A failed call counts as 0.
  qt::Media media = MediaOf(TrackOf(self));
  if (media == nullptr) return 0;
  int16_t count = 0;
  return qt::GetMediaDataRefCount(QT(), media, &count) == qt::noErr ? count : 0;
}
// The file an alias data reference names; nil for other references.
HostObject File(HostObject self, int32_t index) {
  qt::Media media = MediaOf(TrackOf(self));
  if (media == nullptr) return nullptr;
  // Receives a copy of the reference that this method owns.
  qt::Handle ref = nullptr;
  qt::OSType type = 0;
  int32_t attributes = 0;
  const qt::OSErr status =
      qt::GetMediaDataRef(QT(), media, int16_t(index), &ref, &type, &attributes);
  HostObject item = nullptr;
  if (status == qt::noErr && ref != nullptr && type == qt::AliasDataHandlerSubType) {
    qt::FSSpec location{};
    // ResolveAlias needs somewhere to report that the alias was updated. The answer is not used,
    // and the media's own reference stays as it is.
    uint8_t changed = 0;
    if (qt::ResolveAlias(QT(), nullptr, ref, &location, &changed) == qt::noErr)
      item = FolderItemFromFileLocation(location);
  }
  // Done whatever the type or status, so references that are not aliases are freed too.
  if (ref != nullptr) qt::DisposeHandle(QT(), ref);
  return item;
}

// ---------------------------------------------------------------- sound

int32_t SetBands(qt::MediaHandler handler, int16_t count, qt::UnsignedFixed* frequencies) {
  // The record points at the frequencies and does not copy them, so the array has to last through
  // the call.
  const qt::MediaEQSpectrumBandsRecord bands{count, frequencies};
  return qt::MediaSetSoundEqualizerBands(QT(), handler, &bands);
}
// Reports through its return value alone and leaves Lasterror as it was, while
// SoundSetDefaultEqualizerBands sets both.
int32_t SoundSetEqualizerBands(HostObject self, int32_t count, HostObject values) {
  qt::MediaHandler handler = HandlerOf(self);
  // A positive count is settled before the size check, which multiplies in 64 bits. In 32 bits a
  // count of 0x40000000 times 4 would wrap to 0 and seem to fit any block.
  if (handler == nullptr || count <= 0 || values == nullptr) return kNotCalled;
  // One 16.16 frequency a band, every one inside the block.
  if (!BlockHolds(values, 0, int64_t{count} * int64_t{sizeof(qt::UnsignedFixed)}))
    return kNotCalled;
  // Points into the host's memory block, so QuickTime reads the values in place, in the machine's
  // byte order.
  auto* frequencies = static_cast<qt::UnsignedFixed*>(Host<abi::MemoryBlockGetPtr>(values));
  return SetBands(handler, int16_t(count), frequencies);
}
int32_t SoundSetDefaultEqualizerBands(HostObject self) {
  qt::MediaHandler handler = HandlerOf(self);
  LastError(self) =
      handler ? SetBands(handler, int16_t(std::size(kDefaultBands)), kDefaultBands) : kNotCalled;
  return LastError(self);
}
// A level takes one byte, so count is both the number of bands and the size of the block returned.
// Nil comes with -1 in Lasterror when there is no handler, no positive count or no memory, and
// otherwise with QuickTime's status.
HostObject SoundGetEqualizerBandLevels(HostObject self, int32_t count) {
  LastError(self) = kNotCalled;
  qt::MediaHandler handler = HandlerOf(self);
  if (handler == nullptr || count <= 0) return nullptr;
  // Zeroed, so a band QuickTime leaves unwritten reads as 0.
  HGLOBAL memory = GlobalAlloc(GMEM_ZEROINIT, SIZE_T(count));
  auto* levels = memory != nullptr ? static_cast<uint8_t*>(GlobalLock(memory)) : nullptr;
  HostObject block = nullptr;
  if (levels != nullptr) {
    LastError(self) = qt::MediaGetSoundEqualizerBandLevels(QT(), handler, levels, count);
    // The block has to be made while the memory is still locked, as it is filled from these bytes
    // before they are freed.
    if (LastError(self) == qt::noErr) block = MemoryBlockFromBytes(levels, count);
    GlobalUnlock(memory);
  }
  // Outside the check on levels, so the memory is also freed when locking it failed.
  if (memory != nullptr) GlobalFree(memory);
  return block;
}

// Runs `call` on the track's handler with Lasterror set to its status (-1
// without a handler); false when there was no handler.
template <class Call>
bool OnHandler(HostObject self, Call call) {
  // Looked up anew for each call, so a track that has since left the movie is noticed. Callers
  // mostly ignore the returned bool: they start their result at 0 and let it stand when the call
  // is not made.
  qt::MediaHandler handler = HandlerOf(self);
  LastError(self) = kNotCalled;
  if (handler == nullptr) return false;
  LastError(self) = call(handler);
  return true;
}

// 0 is also what a centred balance reads as, so Lasterror has to be checked to tell it from a
// missing handler or a failed call. The effective balance and volume getters below fall back to 0
// in the same way.
int32_t SoundBalance(HostObject self) {
  int16_t balance = 0;
  OnHandler(self, [&](qt::MediaHandler h) { return qt::MediaGetSoundBalance(QT(), h, &balance); });
  return balance;
}
void SetSoundBalance(HostObject self, int32_t value) {
  OnHandler(self,
            [&](qt::MediaHandler h) { return qt::MediaSetSoundBalance(QT(), h, int16_t(value)); });
}
int32_t SoundGetEffectiveBalance(HostObject self) {
  int16_t balance = 0;
  OnHandler(self, [&](qt::MediaHandler h) {
    return qt::MediaGetSoundEffectiveBalance(QT(), h, &balance);
  });
  return balance;
}
int32_t SoundGetEffectiveVolume(HostObject self) {
  int16_t volume = 0;
  OnHandler(self,
            [&](qt::MediaHandler h) { return qt::MediaGetSoundEffectiveVolume(QT(), h, &volume); });
  return volume;
}
// The component instance as a 32-bit Integer, or 0 if none was read. The setter below takes the
// same form back.
int32_t SoundOutputComponentHandle(HostObject self) {
  qt::ComponentInstance output = nullptr;
  OnHandler(self,
            [&](qt::MediaHandler h) { return qt::MediaGetSoundOutputComponent(QT(), h, &output); });
  return int32_t(reinterpret_cast<uintptr_t>(output));
}
void SetSoundOutputComponentHandle(HostObject self, int32_t value) {
  // Going through uint32_t keeps the sign bit from spreading if pointers are wider: -2147483648
  // becomes 0x80000000 and nothing above it is set.
  const auto output = reinterpret_cast<qt::ComponentInstance>(uintptr_t(uint32_t(value)));
  OnHandler(self,
            [&](qt::MediaHandler h) { return qt::MediaSetSoundOutputComponent(QT(), h, output); });
}
bool SoundLevelMeteringEnabled(HostObject self) {
  uint8_t enabled = 0;
  OnHandler(self, [&](qt::MediaHandler h) {
    return qt::MediaGetSoundLevelMeteringEnabled(QT(), h, &enabled);
  });
  return enabled != 0;
}
void SetSoundLevelMeteringEnabled(HostObject self, bool value) {
  OnHandler(self, [&](qt::MediaHandler h) {
    return qt::MediaSetSoundLevelMeteringEnabled(QT(), h, value);
  });
}
void SoundLevelMeterInfo(HostObject self, int32_t* channels, int32_t* left, int32_t* right) {
  *channels = 0, *left = 0, *right = 0;
  // Filled locally and copied out only on success, so the caller's values are the zeros set above
  // or a complete reading, not a mix.
  qt::LevelMeterInfo info{};
  OnHandler(self,
            [&](qt::MediaHandler h) { return qt::MediaGetSoundLevelMeterInfo(QT(), h, &info); });
  // Covers both ways to fail: -1 from a missing handler and any status other than noErr from
  // QuickTime.
  if (LastError(self) != qt::noErr) return;
  *channels = info.numChannels, *left = info.leftMeter, *right = info.rightMeter;
}
// Kept as a pair because QuickTime reads and writes the two in one call.
struct BassAndTreble {
  int16_t bass = 0, treble = 0;
};
// Leaves the status in Lasterror, which WriteBassAndTreble tests before it trusts the pair. Zeros
// come back if nothing was read.
BassAndTreble ReadBassAndTreble(HostObject self) {
  BassAndTreble read;
  OnHandler(self, [&](qt::MediaHandler h) {
    return qt::MediaGetSoundBassAndTreble(QT(), h, &read.bass, &read.treble);
  });
  return read;
}
int32_t SoundBass(HostObject self) { return ReadBassAndTreble(self).bass; }
int32_t SoundTreble(HostObject self) { return ReadBassAndTreble(self).treble; }
// Reads both, then writes both with one replaced; Lasterror is the status
// of the read, or of the write once the read succeeded.
void WriteBassAndTreble(HostObject self, BassAndTreble (*change)(BassAndTreble, int16_t),
                        int32_t value) {
  const BassAndTreble read = ReadBassAndTreble(self);
  // Stopping here matters: after a failed read the pair may be just its zeros, and writing it
  // would reset the setting the caller did not ask to change.
  if (LastError(self) != qt::noErr) return;
  // With bass 10 and treble -5, setting the bass to 20 yields 20 and -5, and both are written.
  // change is a plain function pointer, so the lambdas passed in cannot capture anything.
  const BassAndTreble next = change(read, int16_t(value));
  OnHandler(self, [&](qt::MediaHandler h) {
    return qt::MediaSetSoundBassAndTreble(QT(), h, next.bass, next.treble);
  });
}
void SetSoundBass(HostObject self, int32_t value) {
  WriteBassAndTreble(
      self,
      [](BassAndTreble b, int16_t v) {
        return BassAndTreble{v, b.treble};
      },
      value);
}
void SetSoundTreble(HostObject self, int32_t value) {
  WriteBassAndTreble(
      self,
      [](BassAndTreble b, int16_t v) {
        return BassAndTreble{b.bass, v};
      },
      value);
}

// ---------------------------------------------------------------- graphics mode

void MediaSetGraphicsMode(HostObject self, int32_t mode, uint32_t color) {
  // The colour matters for modes that take one, such as the transparent mode, where it is the
  // colour left out. The handler gets a pointer to this local, which lasts through the call.
  const qt::RGBColor rgb = RGBFromColor(color);
  OnHandler(self,
            [&](qt::MediaHandler h) { return qt::MediaSetGraphicsMode(QT(), h, mode, &rgb); });
}
void MediaGetGraphicsMode(HostObject self, int32_t* mode, uint32_t* color) {
  *mode = 0, *color = 0;
  // Read into locals first, so a failed call leaves the caller with the zeros set above.
  int32_t read = 0;
  qt::RGBColor rgb{0, 0, 0};
  OnHandler(self,
            [&](qt::MediaHandler h) { return qt::MediaGetGraphicsMode(QT(), h, &read, &rgb); });
  if (LastError(self) != qt::noErr) return;
  *mode = read, *color = ColorFromRGB(rgb);
}

}  // namespace

// Accepts null, so callers can write MediaOf(TrackOf(self)) and check once at the end.
qt::Media MediaOf(qt::Track track) {
  return track != nullptr ? qt::GetTrackMedia(QT(), track) : nullptr;
}
// A missing object, track or media all end in null here, so the sound and graphics methods need a
// single check.
qt::MediaHandler HandlerOf(HostObject self) {
  qt::Media media = MediaOf(TrackOf(self));
  return media != nullptr ? qt::GetMediaHandler(QT(), media) : nullptr;
}

// The gate between a host object and QuickTime: the stored track is returned only while the
// toolbox still places it in the object's Movie. Methods ask again on each use and treat null as
// no track. Do not store the result in place of calling this, since a track can be disposed of
// while its wrapper lives on.
zelkqt::Track TrackOf(HostObject self) {
  if (self == nullptr) return nullptr;
  const TrackData& data = TrackDataOf(self);
  if (data.track == nullptr) return nullptr;
  qt::Movie movie = MovieOf(data.movie);
  // A disposed track, or one of another movie, has no movie of ours.
  if (movie == nullptr || qt::GetTrackMovie(QT(), data.track) != movie) return nullptr;
  return data.track;
}

// className has to name a class whose instance data TrackDataOf can read, as the fields are filled
// through it. Nil is returned for a null track or when no instance could be made, and in both
// cases before the movie is locked, so there is nothing to undo.
HostObject NewTrackObject(zelkqt::Track track, HostObject movie, const char* className) {
  if (track == nullptr) return nullptr;
  HostObject object = Host<abi::NewInstance>(className);
  if (object == nullptr) return nullptr;
  TrackData& data = TrackDataOf(object);
  // The wrapper keeps its Movie alive through this lock, and Destructor gives it back. Storing the
  // movie without it would leave the unlock unmatched.
  Host<abi::LockObject>(movie);
  data.movie = movie;
  data.track = track;
  return object;
}

ClassMembers TrackMembers() {
  static const PropertyDefinition properties[] = {
      DirectProperty("Movie", "Movie", offsetof(TrackData, movie)),
      DirectProperty("TrackHandle", "Integer", offsetof(TrackData, track)),
      DirectProperty("Lasterror", "Integer", offsetof(TrackData, lastError)),
  };
  // The text declares the script signature and has to agree with the C++ parameters: byref stands
  // for a pointer, color for uint32_t and boolean for bool. AssignableMethod pairs a getter with a
  // setter under one name.
  static const MethodDefinition methods[] = {
      ClassMethod(&HasChapterTrack, "HasChapterTrack as boolean"),
      ClassMethod(&IsChapterTrack, "IsChapterTrack as boolean"),
      ClassMethod(&ChapterTrack, "ChapterTrack as QTChapterTrackXKT"),
      ClassMethod(&NextInterestingTimeXKT,
                  "NextInterestingTimeXKT(byref time as integer, byref duration as integer) as "
                  "boolean"),
      ClassMethod(&NextInterestingTimeAtRateXKT,
                  "NextInterestingTimeXKT(byref time as integer, byref duration as integer, rate "
                  "as double) as boolean"),
      ClassMethod(&Duration, "Duration as integer"),
      AssignableMethod(&TimeOffset, &SetTimeOffset, "TimeOffset as integer"),
      AssignableMethod(&Layer, &SetLayer, "Layer as integer"),
      ClassMethod(&AddClonedTrackToMovie,
                  "AddClonedTrackToMovie(dest as movie, flags as integer) as QTTrackXKT"),
      ClassMethod(&TrackCreationTime, "TrackCreationTime as integer"),
      ClassMethod(&TrackModificationTime, "TrackModificationTime as integer"),
      AssignableMethod(&TrackEnabled, &SetTrackEnabled, "TrackEnabled as boolean"),
      ClassMethod(&SetTrackDimensions, "SetTrackDimensions(width as integer, height as integer)"),
      ClassMethod(&TrackID, "TrackID as integer"),
      AssignableMethod(&TrackVolume, &SetTrackVolume, "TrackVolume as integer"),
      ClassMethod(&Width, "Width as integer"),
      ClassMethod(&Height, "Height as integer"),
      ClassMethod(&MediaType, "MediaType as string"),
      ClassMethod(&MediaHandlerHandle, "MediaHandlerHandle as integer"),
      ClassMethod(&MediaHandle, "MediaHandle as integer"),
      ClassMethod(&SoundSetEqualizerBands,
                  "SoundSetEqualizerBands(count as integer, values as memoryblock) as integer"),
      ClassMethod(&SoundSetDefaultEqualizerBands, "SoundSetDefaultEqualizerBands as integer"),
      ClassMethod(&SoundGetEqualizerBandLevels,
                  "SoundGetEqualizerBandLevels(count as integer) as memoryblock"),
      AssignableMethod(&SoundBalance, &SetSoundBalance, "SoundBalance as integer"),
      AssignableMethod(&SoundOutputComponentHandle, &SetSoundOutputComponentHandle,
                       "SoundOutputComponentHandle as integer"),
      ClassMethod(&SoundGetEffectiveBalance, "SoundGetEffectiveBalance as integer"),
      ClassMethod(&SoundLevelMeterInfo,
                  "SoundLevelMeterInfo(byref numChannels as integer, byref leftMeter as integer, "
                  "byref rightMeter as integer)"),
      AssignableMethod(&SoundLevelMeteringEnabled, &SetSoundLevelMeteringEnabled,
                       "SoundLevelMeteringEnabled as boolean"),
      ClassMethod(&SoundGetEffectiveVolume, "SoundGetEffectiveVolume as integer"),
      ClassMethod(&FileCount, "FileCount as integer"),
      ClassMethod(&File, "File(index as integer) as folderitem"),
      ClassMethod(&MediaSampleDescriptionCount, "MediaSampleDescriptionCount as integer"),
      ClassMethod(SampleDescriptionGetterOf(ClassId::kVideoSampleDescription),
                  "MediaVideoSampleDescription(index as integer) as QTVideoSampleDescriptionXKT"),
      ClassMethod(SampleDescriptionGetterOf(ClassId::kSoundSampleDescription),
                  "MediaSoundSampleDescription(index as integer) as QTSoundSampleDescriptionXKT"),
      ClassMethod(SampleDescriptionGetterOf(ClassId::kSpriteSampleDescription),
                  "MediaSpriteSampleDescription(index as integer) as "
                  "QTSpriteSampleDescriptionXKT"),
      ClassMethod(SampleDescriptionGetterOf(ClassId::kTextSampleDescription),
                  "MediaTextSampleDescription(index as integer) as QTTextSampleDescriptionXKT"),
      ClassMethod(SampleDescriptionGetterOf(ClassId::kMusicSampleDescription),
                  "MediaMusicSampleDescription(index as integer) as QTMusicSampleDescriptionXKT"),
      ClassMethod(SampleDescriptionGetterOf(ClassId::kThreeDeeSampleDescription),
                  "MediaThreeDeeSampleDescription(index as integer) as "
                  "QTThreeDeeSampleDescriptionXKT"),
      ClassMethod(SampleDescriptionGetterOf(ClassId::kFlashSampleDescription),
                  "MediaFlashSampleDescription(index as integer) as QTFlashSampleDescriptionXKT"),
      ClassMethod(&MediaSampleDescription,
                  "MediaSampleDescription(index as integer) as QTSampleDescriptionXKT"),
      ClassMethod(&SetTrackMatrix,
                  "SetTrackMatrix(x as integer, y as integer, w as integer, h as integer)"),
      AssignableMethod(&TrackClipMask, &SetTrackClipMask, "TrackClipMask as picture"),
      ClassMethod(&TimeCodeAtTime, "TimeCodeAtTime(MediaTime as integer) as QTTimeCodeXKT"),
      ClassMethod(&CurrentTimeCode, "CurrentTimeCode as QTTimeCodeXKT"),
      ClassMethod(&FrameNumberToTimeCode, "FrameNumberToTimeCode(timecode as QTTimeCodeXKT)"),
      ClassMethod(&TimeCodeToFrameNumber, "TimeCodeToFrameNumber(timecode as QTTimeCodeXKT)"),
      ClassMethod(&TimeCodeToString, "TimeCodeToString(timecode as QTTimeCodeXKT) as string"),
      AssignableMethod(&SoundTreble, &SetSoundTreble, "SoundTreble as integer"),
      AssignableMethod(&SoundBass, &SetSoundBass, "SoundBass as integer"),
      ClassMethod(&MediaSetGraphicsMode,
                  "MediaSetGraphicsMode(Mode as integer, TheColor as color)"),
      ClassMethod(&MediaGetGraphicsMode,
                  "MediaGetGraphicsMode(byref Mode as integer, byref TheColor as color)"),
      ClassMethod(&TrackMetaDataXKT, "MetaDataXKT as QTMetaDataXKT"),
  };
  // Stops the build when a method is added or removed without this count being changed as well.
  static_assert(std::size(methods) == 52);
  return {properties, methods, &Constructor, &Destructor};
}

}  // namespace movieinfo
