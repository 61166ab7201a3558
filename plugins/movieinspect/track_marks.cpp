// The chapter and time code methods of QTTrackXKT, and how the tracks they
// use are found.
#include <cstring>

#include "conversions.h"
#include "time_codes.h"
#include "track.h"

namespace movieinfo {
namespace {

namespace qt = zelkqt;

constexpr int32_t kNotCalled = -1;
constexpr qt::OSType kChapterReference = qt::FourCC("chap");
constexpr qt::OSType kSourceNameType = qt::FourCC("name");
constexpr int32_t kSourceNameBytes = 1024;

// The source's 'name' text as a string marked Mac Roman; nil for none.
HostString SourceNameOf(qt::UserData source) {
  qt::Handle text = qt::NewHandleClear(QT(), kSourceNameBytes);
  HostString name = nullptr;
  if (text != nullptr) {
    if (qt::GetUserDataText(QT(), source, text, kSourceNameType, 1, 0) == qt::noErr) {
      const int32_t size = qt::GetHandleSize(QT(), text);
      if (size > 0) name = StringFromBytes(*text, size, kMacRoman);
    }
    qt::DisposeHandle(QT(), text);
  }
  return name;
}

// Reads the time code `ask` finds (at a media time, or the current one) from
// the track's handler, then the name of its source.
template <class Ask>
HostObject ReadTimeCode(HostObject self, Ask ask) {
  if (self == nullptr) return nullptr;
  TrackDataOf(self).lastError = kNotCalled;
  qt::MediaHandler handler = HandlerOf(self);
  if (handler == nullptr) return nullptr;
  int32_t frame = 0;
  qt::TimeCodeDef definition{};
  qt::TimeCodeRecord record{};
  TrackDataOf(self).lastError = ask(handler, &frame, &definition, &record, nullptr);
  if (TrackDataOf(self).lastError != qt::noErr) return nullptr;
  int32_t unusedFrame = 0;
  qt::TimeCodeDef unusedDefinition{};
  qt::TimeCodeRecord unusedRecord{};
  qt::UserData source = nullptr;
  ask(handler, &unusedFrame, &unusedDefinition, &unusedRecord, &source);
  HostString sourceName = nullptr;
  if (source != nullptr) {
    sourceName = SourceNameOf(source);
    qt::DisposeUserData(QT(), source);
  }
  return NewTimeCodeObject(frame, definition, record, sourceName);
}

// A time code's values where the handler can take them: the object keeps
// its record at byte 18, unaligned for the record's 32-bit counter, so the
// handler works on aligned copies that are then written back.
struct AlignedTimeCode {
  int32_t frameNumber;
  qt::TimeCodeDef definition;
  qt::TimeCodeRecord record;
};

// Runs `convert` on the track's handler and a copy of `timeCode`'s values
// with Lasterror set to its status (-1 without a time code or a handler);
// what the handler wrote goes back into the object.
template <class Convert>
void ConvertTimeCode(HostObject self, HostObject timeCode, Convert convert) {
  if (self == nullptr) return;
  TrackDataOf(self).lastError = kNotCalled;
  if (timeCode == nullptr) return;
  qt::MediaHandler handler = HandlerOf(self);
  if (handler == nullptr) return;
  TimeCodeData& data = TimeCodeDataOf(timeCode);
  AlignedTimeCode values;
  std::memcpy(&values.frameNumber, &data.frameNumber, sizeof values.frameNumber);
  std::memcpy(&values.definition, &data.definition, sizeof values.definition);
  std::memcpy(&values.record, &data.record, sizeof values.record);
  TrackDataOf(self).lastError = convert(handler, values);
  std::memcpy(&data.frameNumber, &values.frameNumber, sizeof values.frameNumber);
  std::memcpy(&data.definition, &values.definition, sizeof values.definition);
  std::memcpy(&data.record, &values.record, sizeof values.record);
}

}  // namespace

qt::Track TimeCodeTrackOf(qt::Movie movie) {
  if (movie == nullptr) return nullptr;
  return qt::GetMovieIndTrackType(QT(), movie, 1, qt::TimeCodeMediaType, qt::movieTrackMediaType);
}

qt::Track ChapterTrackOf(qt::Track track) {
  return track != nullptr ? qt::GetTrackReference(QT(), track, kChapterReference, 1) : nullptr;
}

HostObject NewChapterTrackObject(qt::Track track, HostObject movie) {
  if (track == nullptr || movie == nullptr) return nullptr;
  return NewTrackObject(track, movie, "QTChapterTrackXKT");
}

bool HasChapterTrack(HostObject self) { return ChapterTrackOf(TrackOf(self)) != nullptr; }

bool IsChapterTrack(HostObject self) {
  const TrackData& data = TrackDataOf(self);
  qt::Movie movie = MovieOf(data.movie);
  if (movie == nullptr) return false;
  const int32_t count = qt::GetMovieTrackCount(QT(), movie);
  for (int32_t i = 1; i <= count; ++i) {
    qt::Track other = qt::GetMovieIndTrack(QT(), movie, i);
    if (other == nullptr || other == data.track) continue;
    const int32_t references = qt::GetTrackReferenceCount(QT(), other, kChapterReference);
    for (int32_t k = 1; k <= references; ++k)
      if (qt::GetTrackReference(QT(), other, kChapterReference, k) == data.track) return true;
  }
  return false;
}

HostObject ChapterTrack(HostObject self) {
  qt::Track track = TrackOf(self);
  if (track == nullptr) return nullptr;
  return NewChapterTrackObject(ChapterTrackOf(track), TrackDataOf(self).movie);
}

HostObject TimeCodeAtTime(HostObject self, int32_t mediaTime) {
  return ReadTimeCode(self, [mediaTime](qt::MediaHandler h, int32_t* frame, qt::TimeCodeDef* def,
                                        qt::TimeCodeRecord* rec, qt::UserData* source) {
    return qt::TCGetTimeCodeAtTime(QT(), h, mediaTime, frame, def, rec, source);
  });
}

HostObject CurrentTimeCode(HostObject self) {
  return ReadTimeCode(self, [](qt::MediaHandler h, int32_t* frame, qt::TimeCodeDef* def,
                               qt::TimeCodeRecord* rec, qt::UserData* source) {
    return qt::TCGetCurrentTimeCode(QT(), h, frame, def, rec, source);
  });
}

void FrameNumberToTimeCode(HostObject self, HostObject timeCode) {
  ConvertTimeCode(self, timeCode, [](qt::MediaHandler h, AlignedTimeCode& t) {
    return qt::TCFrameNumberToTimeCode(QT(), h, t.frameNumber, &t.definition, &t.record);
  });
}

void TimeCodeToFrameNumber(HostObject self, HostObject timeCode) {
  ConvertTimeCode(self, timeCode, [](qt::MediaHandler h, AlignedTimeCode& t) {
    return qt::TCTimeCodeToFrameNumber(QT(), h, &t.definition, &t.record, &t.frameNumber);
  });
}

HostString TimeCodeToString(HostObject self, HostObject timeCode) {
  uint8_t text[256] = {};
  ConvertTimeCode(self, timeCode, [&text](qt::MediaHandler h, AlignedTimeCode& t) {
    return qt::TCTimeCodeToString(QT(), h, &t.definition, &t.record, text);
  });
  if (self == nullptr || TrackDataOf(self).lastError != qt::noErr) return nullptr;
  return StringFromBytes(text + 1, text[0], kAscii);
}

}  // namespace movieinfo
