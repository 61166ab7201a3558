// QTEffect and QTEffectSequence: a transition's description (a cross-fade
// or an SMPTE wipe) and the frames it renders between two host pictures,
// each frame handed back as a host picture of the destination world.
#include <cstring>

#include "movieedit.h"

namespace movieedit {
namespace {

// Serves both as the size of the allocated handle and as the idSize written into it; the two must
// agree.
constexpr int32_t kImageDescriptionBytes = 86;
constexpr int16_t kDitherCopyMode = 0x40;
constexpr qt::CodecQ kNormalAccuracy = qt::codecNormalQuality;

// An effectType of 0 marks an effect that was not set up or was destroyed; ConstructEffectSequence
// refuses it.
struct EffectData {
  qt::OSType effectType;
  qt::QTAtomContainer description;  // owned
};
static_assert(sizeof(EffectData) == kEffectDataBytes);

struct EffectSequenceData {
  qt::OSType effectType;
  qt::QTAtomContainer description;  // owned copy
  qt::ImageDescriptionHandle effectImageDescription;
  qt::ImageSequence decompressor;
  // Decides who owns sourceWorldA: when set, the world belongs to this picture and is borrowed;
  // when nil, the world was made here and must be disposed. picture2 says the same of
  // sourceWorldB.
  Object picture1;  // image1 while its description stays locked
  Object picture2;
  qt::ImageDescriptionHandle sourceDescriptionA;
  qt::ImageDescriptionHandle sourceDescriptionB;
  qt::GWorldPtr sourceWorldA;
  qt::GWorldPtr sourceWorldB;
  uint32_t reserved;
  qt::TimeBase timeBase;
  int32_t frameCount;
  // The frame last handed to Render. It starts at -1 so that frame 0 counts as not yet drawn.
  int32_t renderedFrame;
  int32_t frame;  // read and written by the host
  // Shared with the pictures built from it, so it is disposed directly just when no picture was
  // ever built.
  qt::GWorldPtr destination;
  Object image;  // the last rendered frame, one reference held
};
static_assert(sizeof(EffectSequenceData) == kEffectSequenceDataBytes);
// The host reaches this field by its offset, so no code here runs when it changes.
// EffectSequenceImage notices by comparing it with renderedFrame.
static_assert(offsetof(EffectSequenceData, frame) == kEffectSequenceFrameOffset);

EffectData& EffectOf(Object self) {
  return *reinterpret_cast<EffectData*>(DataOf(self, ClassId::kEffect));
}
EffectSequenceData& SequenceOf(Object self) {
  return *reinterpret_cast<EffectSequenceData*>(DataOf(self, ClassId::kEffectSequence));
}

// The version test comes first, so the host is not asked to start QuickTime when the effects calls
// are not there.
bool EffectsAvailable() { return QuickTime().hasQuickTime3() && CallHost<abi::EnterMovies>(); }

// Inserts a four-byte atom at index 0 of the container's top level.
qt::OSErr InsertCode(qt::QTAtomContainer container, qt::QTAtomType type, qt::QTAtomID id,
                     uint32_t value) {
  // Atom data is big-endian whatever the processor: the code 'srcA' is stored as 73 72 63 41 in
  // hex, and the number 1 as 00 00 00 01.
  const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                            uint8_t(value)};
  return qt::QTInsertChild(QuickTime(), container, qt::kParentAtomIsContainer, type, id, 0, 4,
                           bytes, nullptr);
}

// A new QTEffect of `type` with its description; nil when none can be made.
Object NewEffect(qt::OSType type) {
  Object effect = CallHost<abi::NewInstance>("QTEffect");
  if (effect == nullptr) return nullptr;
  EffectData& data = EffectOf(effect);
  data.effectType = type;
  // On failure the effect is still returned, with its type but no description, so users of the
  // description must test it for null.
  if (qt::QTNewAtomContainer(QuickTime(), &data.description) != qt::noErr) {
    data.description = nullptr;
    return effect;
  }
  // Stops at the first error; the container keeps what was inserted.
  if (InsertCode(data.description, qt::kEffectWhatAtom, 1, type) == qt::noErr &&
      InsertCode(data.description, qt::kEffectSourceAtom, 1, qt::FourCC("srcA")) == qt::noErr)
    InsertCode(data.description, qt::kEffectSourceAtom, 2, qt::FourCC("srcB"));
  return effect;
}

// Draws a host picture into a new 16-bit world of `rect`; null on failure.
qt::GWorldPtr WorldOfPicture(Object picture, const qt::QDRect& rect) {
  qt::GWorldPtr world = nullptr;
  if (qt::NewGWorld(QuickTime(), &world, 16, &rect, nullptr, nullptr, 0) != qt::noErr)
    return nullptr;
  // The current port is global state: without saving and restoring it, later drawing by the host
  // would land in this world.
  qt::CGrafPtr savedPort = nullptr;
  qt::GDHandle savedDevice = nullptr;
  qt::GetGWorld(QuickTime(), &savedPort, &savedDevice);
  qt::SetGWorld(QuickTime(), world, nullptr);
  qt::PixMapHandle pixels = qt::GetGWorldPixMap(QuickTime(), world);
  // The pixels are locked so that their memory stays put while they are drawn into.
  qt::LockPixels(QuickTime(), pixels);
  // A new world has undefined contents, and the picture may not cover all of it.
  qt::EraseRect(QuickTime(), &rect);
  DrawHostPicture(picture, rect);
  qt::UnlockPixels(QuickTime(), pixels);
  qt::SetGWorld(QuickTime(), savedPort, savedDevice);
  return world;
}

// One source: a picture that is a graphics world is used in place (and its
// description stays locked); any other is drawn into a world of our own.
void TakeSource(Object picture, const qt::QDRect& rect, Object* kept, qt::GWorldPtr* world) {
  zelk::PictureDescription description{};
  CallHost<abi::LockPictureDescription>(picture, &description);
  // The borrowed world must outlive this call, so the picture gets a reference and its description
  // is left locked. DestroyEffectSequence undoes both.
  if (description.type == 4) {
    LockObject(picture);
    *kept = picture;
    *world = static_cast<qt::GWorldPtr>(description.handle);
    return;
  }
  // The description was needed just to learn the type, so it is unlocked before the picture is
  // drawn.
  CallHost<abi::UnlockPictureDescription>(picture);
  *kept = nullptr;
  *world = WorldOfPicture(picture, rect);
}

// Registers one world as input of the sequence. The handle made for `description` stays with the
// caller's record, which releases it in DestroyEffectSequence even when a later step here fails.
qt::OSErr AddSource(qt::ImageSequence sequence, qt::GWorldPtr world, qt::OSType name, int32_t index,
                    qt::ImageDescriptionHandle* description) {
  qt::PixMapHandle pixels = qt::GetGWorldPixMap(QuickTime(), world);
  qt::OSErr status = qt::MakeImageDescriptionForPixMap(QuickTime(), pixels, description);
  if (status != qt::noErr) return status;
  qt::ImageSequenceDataSource source = 0;
  // The name has to match one of the source codes that NewEffect wrote into the description,
  // 'srcA' or 'srcB'; this is how the effect finds its inputs.
  status = qt::CDSequenceNewDataSource(QuickTime(), sequence, &source, name, index, *description);
  if (status != qt::noErr) return status;
  const auto* image = reinterpret_cast<const qt::ImageDescription*>(**description);
  // The sequence is given the address of the pixels, not a copy, so the world has to stay alive
  // until the sequence ends.
  return qt::CDSequenceSetSourceData(QuickTime(), source, (*pixels)->baseAddr, image->dataSize);
}

// Builds in stages and returns at the first one that fails. What was made so far stays in the
// record for DestroyEffectSequence to release, which works because the fields not yet reached are
// expected to be zero.
void BuildSequence(EffectSequenceData& data, Object effect, Object image1, Object image2,
                   int32_t frames) {
  data.renderedFrame = -1;
  data.frame = 0;
  data.timeBase = nullptr;
  zelk::PictureDescription first{};
  CallHost<abi::LockPictureDescription>(image1, &first);
  CallHost<abi::UnlockPictureDescription>(image1);
  // The first picture sets the size for everything. The order is top, left, bottom, right, so a
  // picture 320 wide and 240 high gives {0, 0, 240, 320}, and `right` and `bottom` serve below as
  // width and height.
  const qt::QDRect rect{0, 0, int16_t(first.height), int16_t(first.width)};
  TakeSource(image1, rect, &data.picture1, &data.sourceWorldA);
  TakeSource(image2, rect, &data.picture2, &data.sourceWorldB);
  data.effectType = EffectOf(effect).effectType;
  // The sequence takes its own copy, so the effect may be changed or destroyed while the sequence
  // lives.
  if (EffectOf(effect).description != nullptr)
    qt::QTCopyAtom(QuickTime(), EffectOf(effect).description, qt::kParentAtomIsContainer,
                   &data.description);
  data.frameCount = frames;
  data.effectImageDescription = qt::NewHandleClear(QuickTime(), kImageDescriptionBytes);
  if (data.effectImageDescription == nullptr || data.description == nullptr) return;
  // QuickTime runs an effect as a decompressor chosen by cType, so the effect needs an image
  // description although there is no compressed image.
  auto* described = reinterpret_cast<qt::ImageDescription*>(*data.effectImageDescription);
  described->idSize = kImageDescriptionBytes;
  described->cType = data.effectType;
  described->vendor = qt::FourCC("appl");
  described->temporalQuality = described->spatialQuality = qt::codecNormalQuality;
  described->width = rect.right;
  described->height = rect.bottom;
  // The resolution is a 16.16 fixed-point number: 0x48 in the upper half is 72 dots per inch.
  described->hRes = described->vRes = 0x00480000;
  described->frameCount = 1;
  described->depth = 0;
  described->clutID = -1;
  if (qt::QTNewGWorld(QuickTime(), &data.destination, qt::k24BGRPixelFormat, &rect, nullptr,
                      nullptr, 0) != qt::noErr)
    data.destination = nullptr;
  data.image = nullptr;
  if (data.destination == nullptr) return;
  // The call gets the dereferenced handle, and the block could move while it runs unless it is
  // locked.
  qt::HLock(QuickTime(), data.description);
  const qt::OSErr begun = qt::DecompressSequenceBeginS(
      QuickTime(), &data.decompressor, data.effectImageDescription, *data.description,
      qt::GetHandleSize(QuickTime(), data.description), data.destination, nullptr, nullptr, nullptr,
      kDitherCopyMode, nullptr, 0, kNormalAccuracy, nullptr);
  qt::HUnlock(QuickTime(), data.description);
  if (begun != qt::noErr) {
    // Render and DestroyEffectSequence take a nonzero value to mean a running sequence.
    data.decompressor = 0;
    return;
  }
  if (data.sourceWorldA == nullptr || data.sourceWorldB == nullptr) return;
  if (AddSource(data.decompressor, data.sourceWorldA, qt::FourCC("srcA"), 1,
                &data.sourceDescriptionA) != qt::noErr ||
      AddSource(data.decompressor, data.sourceWorldB, qt::FourCC("srcB"), 1,
                &data.sourceDescriptionB) != qt::noErr)
    return;
  data.timeBase = qt::NewTimeBase(QuickTime());
  if (qt::GetMoviesError(QuickTime()) != qt::noErr || data.timeBase == nullptr) return;
  // At rate 0 the time base stands still, so the time moves when Render sets it and a frame
  // depends on its number, not on the clock.
  qt::SetTimeBaseRate(QuickTime(), data.timeBase, 0);
  qt::CDSequenceSetTimeBase(QuickTime(), data.decompressor, data.timeBase);
}

void Render(EffectSequenceData& data, int32_t frame) {
  if (data.description == nullptr || data.decompressor == 0) return;
  qt::PixMapHandle pixels = qt::GetGWorldPixMap(QuickTime(), data.destination);
  const bool locked = qt::LockPixels(QuickTime(), pixels);
  if (data.timeBase != nullptr)
    qt::SetTimeBaseValue(QuickTime(), data.timeBase, frame, data.frameCount);
  qt::ICMFrameTimeRecord when{};
  // Time is counted in frames with frameCount units to the whole transition: frame 15 of 30 is
  // value 15 in a virtual duration of 30, the halfway point.
  when.valueLow = uint32_t(frame);
  // Extends the sign to the 64-bit time value: frame -1 has all bits set in both halves.
  when.valueHigh = frame < 0 ? -1 : 0;
  when.scale = data.frameCount;
  when.duration = data.frameCount;
  when.recordSize = sizeof when;
  when.frameNumber = 1;
  when.flags = qt::icmFrameTimeHasVirtualStartTimeAndDuration;
  when.virtualDuration = data.frameCount;
  qt::HLock(QuickTime(), data.description);
  qt::DecompressSequenceFrameWhen(QuickTime(), data.decompressor, *data.description,
                                  qt::GetHandleSize(QuickTime(), data.description), 0, nullptr,
                                  &when);
  qt::HUnlock(QuickTime(), data.description);
  if (locked) qt::UnlockPixels(QuickTime(), pixels);
  // The new picture first: the host disposes the destination world with
  // the last picture showing it, which the previous one may be. Without a
  // new one the previous picture stays, and with it the world.
  Object built = CallHost<abi::BuildPictureFromGWorld>(data.destination, true);
  if (built == nullptr) return;
  UnlockObject(data.image);
  data.image = built;
}

}  // namespace

// ---------------------------------------------------------------- global methods

Object GetQTSMPTEEffect(int32_t id) {
  if (!EffectsAvailable()) return nullptr;
  // Ids below 1 are taken as the first family's.
  const int family = id <= 100 ? 0 : id <= 200 ? 1 : id <= 300 ? 2 : 3;
  // Each family covers a hundred ids and the last takes the rest: 100 selects index 0, 101 and 200
  // index 1, 201 index 2, and 301 or more index 3.
  Object effect = NewEffect(qt::kWipeTransitionTypes[family]);
  if (effect != nullptr && EffectOf(effect).description != nullptr)
    InsertCode(EffectOf(effect).description, qt::kWipeIDAtom, 1, uint32_t(id));
  return effect;
}

Object GetQTCrossFadeEffect() {
  return EffectsAvailable() ? NewEffect(qt::kCrossFadeTransitionType) : nullptr;
}

void DestroyEffect(Object self) {
  EffectData& data = EffectOf(self);
  if (data.description != nullptr) qt::QTDisposeAtomContainer(QuickTime(), data.description);
  // Clearing the record also sets the type to 0, so a destroyed effect can no longer start a
  // sequence.
  data = {};
}

// ---------------------------------------------------------------- QTEffectSequence

void ConstructEffectSequence(Object self, Object effect, Object image1, Object image2,
                             int32_t frames) {
  // A refused construction leaves the record as it was.
  if (!EffectsAvailable() || effect == nullptr || EffectOf(effect).effectType == 0) return;
  if (image1 == nullptr || image2 == nullptr) return;
  BuildSequence(SequenceOf(self), effect, image1, image2, frames);
}

Object EffectSequenceImage(Object self, int32_t) {
  EffectSequenceData& data = SequenceOf(self);
  // Renders when the host has chosen another frame; repeated reads of the same frame hand out the
  // same picture.
  if (data.frame != data.renderedFrame) {
    Render(data, data.frame);
    // Recorded even if no new picture could be built, so a failed frame is not tried again until
    // the frame number changes.
    data.renderedFrame = data.frame;
  }
  // The caller receives a reference of its own; the one in the record stays until the picture is
  // replaced or the sequence is destroyed.
  if (data.image != nullptr) LockObject(data.image);
  return data.image;
}

void DestroyEffectSequence(Object self) {
  EffectSequenceData& data = SequenceOf(self);
  // The sequence goes first, because it still refers to the source pixels, the destination world
  // and the time base released below.
  if (data.decompressor != 0) qt::CDSequenceEnd(QuickTime(), data.decompressor);
  if (data.description != nullptr) qt::QTDisposeAtomContainer(QuickTime(), data.description);
  const std::pair<Object, qt::GWorldPtr> sources[] = {{data.picture1, data.sourceWorldA},
                                                      {data.picture2, data.sourceWorldB}};
  for (const auto& [picture, world] : sources) {
    if (picture != nullptr) {
      // Reverses what TakeSource did for a borrowed world, which is left to the picture; a world
      // made here is disposed in the other branch.
      CallHost<abi::UnlockPictureDescription>(picture);
      UnlockObject(picture);
    } else if (world != nullptr) {
      qt::DisposeGWorld(QuickTime(), world);
    }
  }
  // The pictures built from the destination world own it.
  if (data.image != nullptr)
    UnlockObject(data.image);
  else if (data.destination != nullptr)
    qt::DisposeGWorld(QuickTime(), data.destination);
  if (data.effectImageDescription != nullptr)
    qt::DisposeHandle(QuickTime(), data.effectImageDescription);
  if (data.timeBase != nullptr) qt::DisposeTimeBase(QuickTime(), data.timeBase);
  for (qt::Handle handle : {data.sourceDescriptionA, data.sourceDescriptionB})
    if (handle != nullptr) qt::DisposeHandle(QuickTime(), handle);
  // Clears every handle and reference, so a second call would release nothing twice.
  data = {};
}

}  // namespace movieedit
