// Time codes and chapters: the instance data of QTTimeCodeXKT and of
// QTTimeCodeCreationParametersXKT, the objects made for them, and how a
// movie's time code and chapter tracks are found.
#pragma once

#include "plugin.h"

namespace movieinfo {

// A frame number, QuickTime's definition and record exactly as the time
// code handler reads and writes them, and the source name (a reference the
// object owns).
#pragma pack(push, 1)
struct TimeCodeData {
  int32_t frameNumber;
  zelkqt::TimeCodeDef definition;
  zelkqt::TimeCodeRecord record;
  uint8_t pad[2];
  HostString sourceName;
};
#pragma pack(pop)
static_assert(sizeof(TimeCodeData) == 28);
static_assert(offsetof(TimeCodeData, definition) == 4 && offsetof(TimeCodeData, record) == 18);
static_assert(offsetof(TimeCodeData, sourceName) == 24);

inline TimeCodeData& TimeCodeDataOf(HostObject self) {
  return DataOf<TimeCodeData>(self, ClassId::kTimeCode);
}

// A new QTTimeCodeXKT holding the four values; `sourceName`'s reference
// passes to it. Nil when no instance could be made (the name is then dropped).
HostObject NewTimeCodeObject(int32_t frameNumber, const zelkqt::TimeCodeDef& definition,
                             const zelkqt::TimeCodeRecord& record, HostString sourceName);

struct alignas(4) TimeCodeCreationParametersData {
  int32_t height;  // 0
  uint8_t isNeg;   // 4
  uint8_t pad5[3];
  int32_t frameDuration;   // 8
  int32_t numberOfFrames;  // 12
  uint8_t dropFrames;      // 16
  uint8_t pad17[3];
  int32_t hours;        // 20
  uint8_t useTimeCode;  // 24
  uint8_t pad25[3];
  int32_t minutes;     // 28
  uint8_t use24Hours;  // 32
  uint8_t pad33[3];
  int32_t seconds;            // 36
  int32_t timeScale;          // 40
  int32_t frames;             // 44
  int32_t counterStartValue;  // 48
  uint8_t displayBelowVideo;  // 52
  uint8_t pad53[3];
  HostString sourceName;    // 56
  HostString fontName;      // 60
  uint8_t displayTimeCode;  // 64
  uint8_t pad65[3];
  int32_t fontFace;        // 68
  int32_t fontSize;        // 72
  uint32_t fontForeColor;  // 76
  uint32_t fontBackColor;  // 80
};
static_assert(sizeof(TimeCodeCreationParametersData) == 84);
static_assert(offsetof(TimeCodeCreationParametersData, sourceName) == 56);
static_assert(offsetof(TimeCodeCreationParametersData, fontBackColor) == 80);

inline TimeCodeCreationParametersData& ParametersOf(HostObject self) {
  return DataOf<TimeCodeCreationParametersData>(self, ClassId::kTimeCodeCreationParameters);
}

// The movie's first track of media type 'tmcd' (enabled or not); null for none.
zelkqt::Track TimeCodeTrackOf(zelkqt::Movie movie);
// The track's first 'chap' reference; null for none.
zelkqt::Track ChapterTrackOf(zelkqt::Track track);
// A new QTChapterTrackXKT for `track` of the host Movie `movie`; nil for
// no track, no movie or no instance.
HostObject NewChapterTrackObject(zelkqt::Track track, HostObject movie);

// The movie's members for time codes and chapters (movie_marks.cpp) and
// its metadata (meta_data.cpp).
HostObject ChapterTrackXKT(HostObject self);
bool HasQTChapterTrackXKT(HostObject self);
void DeleteTimeCodeTracksXKT(HostObject self);
bool HasTimeCodeTrackXKT(HostObject self);
HostString CurrentTimeCodeStringXKT(HostObject self);
int32_t AddTimeCodeToMovieXKT(HostObject self, HostObject parameters);
bool TimeCodeDisplayedXKT(HostObject self);
void SetTimeCodeDisplayedXKT(HostObject self, bool shown);
HostObject MovieMetaDataXKT(HostObject self);

}  // namespace movieinfo
