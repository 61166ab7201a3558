// QTChapterTrackXKT: a track (QTTrackXKT's data) whose text samples are
// chapter names.
#include "conversions.h"
#include "track.h"
#include "zelk/declared.h"

namespace movieinfo {
namespace {

namespace qt = zelkqt;

// The text of the sample in force at track time `time`: QuickTime's text
// samples start with the text's length, big-endian, cut here to the bytes
// the sample holds.
HostString ChapterText(HostObject self, int32_t time) {
  if (self == nullptr) return nullptr;
  TrackData& data = TrackDataOf(self);
  data.lastError = -1;
  qt::Track track = TrackOf(self);
  if (track == nullptr) return nullptr;
  qt::Handle sample = qt::NewHandle(QT(), 0);
  if (sample == nullptr) return nullptr;
  HostString text = nullptr;
  {
    const qt::TimeValue mediaTime = qt::TrackTimeToMediaTime(QT(), time, track);
    data.lastError = int16_t(qt::GetMediaSample(QT(), qt::GetTrackMedia(QT(), track), sample, 0,
                                                nullptr, mediaTime, nullptr, nullptr, nullptr,
                                                nullptr, 0, nullptr, nullptr));
    const int32_t size = qt::GetHandleSize(QT(), sample);
    if (data.lastError == qt::noErr && size >= 2) {
      qt::HLock(QT(), sample);
      const auto* bytes = reinterpret_cast<const uint8_t*>(*sample);
      const int32_t length = std::min((bytes[0] << 8) | bytes[1], size - 2);
      text = StringFromBytes(bytes + 2, length, kAscii);
      qt::HUnlock(QT(), sample);
    }
  }
  qt::DisposeHandle(QT(), sample);
  return text;
}

}  // namespace

ClassMembers ChapterTrackMembers() {
  static const zelk::MethodDefinition methods[] = {
      zelk::ClassMethod(&ChapterText, "ChapterText(Time as integer) as string"),
  };
  return {{}, methods};
}

}  // namespace movieinfo
