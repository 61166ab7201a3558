// Time code media: the handler's conversions between frame numbers, records
// and text, its flags and display options, and the source reference (a user
// data list, normally one 'name' text) kept after the sample description.
#include "timecode_calls.h"

#include <cstring>

#include "files/atoms.h"
#include "movies/edits.h"
#include "timecode_math.h"

namespace zelkqt::standin {
namespace {

using namespace timecode_calls;

constexpr size_t kDescriptionBytes = sizeof(TimeCodeDescription);

// Lists made alone are looked up first, then those borrowed from movies, tracks and media. Ids
// come from one counter, so the order cannot pick the wrong list. An unknown id gives null.
UserDataList* ListOf(uint32_t id) {
  auto own = AllObjects().ownLists.find(id);
  if (own != AllObjects().ownLists.end()) return own->second.get();
  return Borrowed<UserDataList>(Kind::UserData, id);
}

// The registry owns the list from here on; the caller gets only its id.
UserData NewOwnList(UserDataList list) {
  uint32_t id = NewId();
  AllObjects().ownLists.emplace(id, std::make_unique<UserDataList>(std::move(list)));
  return AsHandle<UserDataObject>(id);
}

// The definition of a description in memory order; false when it is too
// short to hold one.
bool DefinitionOf(const Bytes& description, TimeCodeDef* def) {
  // Everything up to the source reference must be there, which covers the definition copied below.
  if (description.size() < offsetof(TimeCodeDescription, srcRef)) return false;
  std::memcpy(def, description.data() + offsetof(TimeCodeDescription, timeCodeDef), sizeof *def);
  return true;
}

// What a time code sample says at media time `t`: its frame number (the
// sample's first frame, big-endian, plus the frames elapsed since the
// sample began), its definition and its source.
struct TimeCodeAt {
  int32_t frame = 0;
  TimeCodeDef def{};
  TimeCodeRecord rec{};
  const Bytes* description = nullptr;
};
// Finds the run of samples covering `t`, checks its description, then reads the one sample that
// holds `t`. `out` may be partly filled on failure, so it is to be read only when the status is
// ok.
Status ReadTimeCodeAt(const MediaState& media, TimeValue t, TimeCodeAt* out) {
  TimeValue runStart = 0;
  int index = media.RunAt(t, &runStart);
  if (index < 0) return invalidTime;
  const SampleRun& run = media.runs[size_t(index)];
  // Description numbers count from 1, so 0 is invalid and the index below is one less.
  if (run.description < 1 || run.description > media.descriptions.size()) return invalidMedia;
  out->description = &media.descriptions[run.description - 1];
  // The definition is checked before its fields are used, as the frame duration is a divisor
  // further down.
  if (!DefinitionOf(*out->description, &out->def) || !ValidDefinition(out->def)) {
    return invalidMedia;
  }
  // In a run starting at 0 with samples of 100 units, time 250 falls in sample 2, 50 units in.
  uint32_t sample = uint32_t((t - runStart) / run.duration);
  int64_t intoSample = int64_t(t - runStart) - int64_t(sample) * run.duration;
  uint8_t bytes[4];
  // The samples of a run have one size and lie end to end, so the offset is a plain multiple.
  if (run.size < 4 || !run.source->Read(run.offset + uint64_t(sample) * run.size, 4, bytes)) {
    return notEnoughDataErr;
  }
  // Read as signed, so four 0xFF bytes mean frame -1.
  int64_t first = int32_t((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                          (uint32_t(bytes[2]) << 8) | bytes[3]);
  // Media units since the sample began, as frames of the definition.
  int64_t elapsed =
      intoSample * out->def.fTimeScale / (int64_t(media.timeScale) * out->def.frameDuration);
  // With 600 media units a second and a definition of 30 units a second, 1 per frame, 50 units
  // make 1500 / 600, cut to 2 frames. A first frame of 1000 gives 1002.
  int64_t frame = first + elapsed;
  // The sum is made in 64 bits so that passing the 32-bit range is caught rather than wrapped.
  if (frame < INT32_MIN || frame > INT32_MAX) return timeCodeOutOfRange;
  out->frame = int32_t(frame);
  return FrameToRecord(out->def, out->frame, &out->rec);
}

// Shared by the two calls that answer a time code. Their output pointers lie in the same order,
// but the call with an explicit time has that time in word 0, so its outputs start at `first` 1.
int32_t AnswerTimeCode(const MediaState& media, TimeValue t, const ComponentParameters& block,
                       int first) {
  auto ptr = [&block](int i) {
    return reinterpret_cast<void*>(uintptr_t(uint32_t(block.params[i])));
  };
  auto* sourceOut = static_cast<UserData*>(ptr(first + 3));
  // Cleared before anything can fail, so the caller never reads a stale list handle.
  Put(sourceOut, UserData(nullptr));
  TimeCodeAt at;
  Status status = ReadTimeCodeAt(media, t, &at);
  if (!status.ok()) return Fail(status.code);
  // Each output is optional and is skipped when its pointer is null.
  Put(static_cast<int32_t*>(ptr(first)), at.frame);
  if (auto* def = static_cast<TimeCodeDef*>(ptr(first + 1))) *def = at.def;
  if (auto* rec = static_cast<TimeCodeRecord*>(ptr(first + 2))) *rec = at.rec;
  // The source is read only on request, since each answer adds a list to the registry.
  if (sourceOut != nullptr) {
    UserDataList source;
    if (SourceOfDescription(*at.description, &source)) *sourceOut = NewOwnList(std::move(source));
  }
  return noErr;
}

// The movie's current time as a time in this media.
TimeValue CurrentMediaTime(const MediaState& media) {
  return TrackTimeToMediaTime(*media.track, media.track->movie->currentTime);
}

// Writes `list` after the first 38 bytes of the description in `h`.
Status SetSource(Handle h, const UserDataList* list) {
  HandleRecord* r = FindHandle(h);
  if (r == nullptr) return nilHandleErr;
  if (r->size < kDescriptionBytes) return paramErr;
  // Copying only the fixed part drops any source already there, so a null list simply removes it.
  Bytes bytes(r->bytes, r->bytes + kDescriptionBytes);
  if (list != nullptr) {
    AtomWriter w(bytes);
    for (const auto& [type, payload] : list->items) {
      size_t at = w.Begin(type);
      w.Put(payload);
      w.End(at);
    }
  }
  // Both sizes are rewritten to agree with the new bytes: if the atoms take 18, the description is
  // 56 and the source reference 18. With no list they are 38 and 0.
  int32_t size = int32_t(bytes.size());
  int32_t sourceBytes = size - int32_t(kDescriptionBytes);
  std::memcpy(bytes.data(), &size, 4);
  std::memcpy(bytes.data() + offsetof(TimeCodeDescription, srcRef), &sourceBytes, 4);
  return HandleFromBytes(h, bytes.data(), bytes.size());
}

}  // namespace

// Appends the atoms it can read to `list` without clearing it first, and answers whether the list
// holds any item afterwards.
bool SourceOfDescription(const Bytes& description, UserDataList* list) {
  if (description.size() <= kDescriptionBytes) return false;
  AtomReader r(description.data() + kDescriptionBytes, description.size() - kDescriptionBytes);
  // An atom header takes at least 8 bytes, so a shorter tail is ignored.
  while (r.remaining() >= 8) {
    AtomHeader header;
    AtomReader payload(nullptr, 0);
    Bytes bytes;
    if (!ReadAtomHeader(r, r.remaining(), &header).ok() ||
        !r.Sub(size_t(header.payloadBytes()), &payload) ||
        !payload.Take(payload.remaining(), &bytes)) {
      break;  // a damaged tail ends the list
    }
    list->items.emplace_back(header.type, std::move(bytes));
  }
  return !list->items.empty();
}

// A range test only: a selector inside it that has no case of its own is refused by the default in
// `TimeCodeCall`.
bool IsTimeCodeCall(int16_t what) {
  return what >= GetCurrentTimeCode && what <= GetDisplayOptions;
}

// Runs one handler call. The meaning of the parameter words differs from call to call, so each
// case reads them as values or pointers itself and tests the pointers it needs before using them.
int32_t TimeCodeCall(MediaState& media, const ComponentParameters& block) {
  if (media.type != TimeCodeMediaType) return Fail(badComponentSelector);
  auto param = [&block](int i) { return block.params[i]; };
  auto ptr = [&block](int i) {
    return reinterpret_cast<void*>(uintptr_t(uint32_t(block.params[i])));
  };
  switch (block.what) {
    case GetCurrentTimeCode:
      return AnswerTimeCode(media, CurrentMediaTime(media), block, 0);
    case GetTimeCodeAtTime:
      return AnswerTimeCode(media, param(0), block, 1);
    case TimeCodeToString: {
      auto* def = static_cast<const TimeCodeDef*>(ptr(0));
      auto* rec = static_cast<const TimeCodeRecord*>(ptr(1));
      auto* text = static_cast<uint8_t*>(ptr(2));
      // All three pointers are required here, unlike the optional outputs of `AnswerTimeCode`.
      if (def == nullptr || rec == nullptr || text == nullptr) return Fail(paramErr);
      std::string s;
      Status status = RecordToText(*def, *rec, &s);
      if (!status.ok()) return Fail(status.code);
      // The text starts with its length and has no closing zero: "01:02:03:04" stores 11 and then
      // 11 characters, 12 bytes in all.
      text[0] = uint8_t(s.size());  // at most 12 characters
      std::memcpy(text + 1, s.data(), s.size());
      return noErr;
    }
    case TimeCodeToFrameNumber: {
      auto* def = static_cast<const TimeCodeDef*>(ptr(0));
      auto* rec = static_cast<const TimeCodeRecord*>(ptr(1));
      auto* frame = static_cast<int32_t*>(ptr(2));
      if (def == nullptr || rec == nullptr || frame == nullptr) return Fail(paramErr);
      return Fail(RecordToFrame(*def, *rec, frame).code);
    }
    case FrameNumberToTimeCode: {
      auto* def = static_cast<const TimeCodeDef*>(ptr(1));
      auto* rec = static_cast<TimeCodeRecord*>(ptr(2));
      if (def == nullptr || rec == nullptr) return Fail(paramErr);
      // The frame number is passed by value in word 0, so 0 is a real frame and not a missing
      // pointer.
      return Fail(FrameToRecord(*def, param(0), rec).code);
    }
    case GetSourceRef: {
      auto* out = static_cast<UserData*>(ptr(1));
      HandleRecord* r = FindHandle(reinterpret_cast<Handle>(ptr(0)));
      // Tested before the handle, so that a bad handle still leaves a null list in `out`.
      if (out == nullptr) return Fail(paramErr);
      *out = nullptr;
      if (r == nullptr) return Fail(nilHandleErr);
      UserDataList source;
      // A description without a source is a success, with the list left null.
      if (SourceOfDescription(Bytes(r->bytes, r->bytes + r->size), &source)) {
        *out = NewOwnList(std::move(source));
      }
      return noErr;
    }
    case SetSourceRef: {
      const UserDataList* list = nullptr;
      // Word 1 of 0 asks for the source to be removed, while an id that names no list is an error.
      // Both leave `list` null, so they must be told apart here.
      if (param(1) != 0 && (list = ListOf(uint32_t(param(1)))) == nullptr) return Fail(paramErr);
      return Fail(SetSource(reinterpret_cast<Handle>(ptr(0)), list).code);
    }
    case SetTimeCodeFlags:
      // Word 1 is the mask of flags to change and word 0 their new values: flags 0101 with values
      // 0010 and mask 0011 become 0110.
      media.timeCodeFlags = (media.timeCodeFlags & ~param(1)) | (param(0) & param(1));
      return noErr;
    case GetTimeCodeFlags: {
      auto* flags = static_cast<int32_t*>(ptr(0));
      if (flags == nullptr) return Fail(paramErr);
      *flags = media.timeCodeFlags;
      return noErr;
    }
    case SetDisplayOptions: {
      auto* options = static_cast<const TCTextOptions*>(ptr(0));
      if (options == nullptr) return Fail(paramErr);
      // The options are copied whole, so the caller's record is not needed after the call.
      media.timeCodeText = *options;
      return noErr;
    }
    case GetDisplayOptions: {
      auto* options = static_cast<TCTextOptions*>(ptr(0));
      if (options == nullptr) return Fail(paramErr);
      *options = media.timeCodeText;
      return noErr;
    }
    default:
      return Fail(badComponentSelector);
  }
}

}  // namespace zelkqt::standin
