// The Movie extension's chapter and time code members: finding the chapter
// track, adding, showing and deleting time code tracks, and the current
// time code as text.
#include <cstring>

#include "conversions.h"
#include "time_codes.h"
#include "track.h"
#include "units.h"

namespace movieinfo {
namespace {

namespace qt = zelkqt;

constexpr qt::OSType kTimeCodeReference = qt::FourCC("tmcd");
constexpr qt::OSType kSourceNameType = qt::FourCC("name");
constexpr int16_t kDefaultFontSize = 12;
constexpr int32_t kTextMarginPixels = 2;

// The movie's chapter track: that of its first enabled track that has one.
qt::Track MovieChapterTrack(qt::Movie movie) {
  const int32_t count = qt::GetMovieTrackCount(QT(), movie);
  for (int32_t i = 1; i <= count; ++i) {
    qt::Track track = qt::GetMovieIndTrack(QT(), movie, i);
    if (track == nullptr || !qt::GetTrackEnabled(QT(), track)) continue;
    if (qt::Track chapters = ChapterTrackOf(track)) return chapters;
  }
  return nullptr;
}

qt::MediaHandler TimeCodeHandlerOf(qt::Track timeCodeTrack) {
  qt::Media media = MediaOf(timeCodeTrack);
  return media != nullptr ? qt::GetMediaHandler(QT(), media) : nullptr;
}

// Deletes every reference of every other track of the movie that points to
// `target`; indices go downward so that the remaining ones stay valid.
void RemoveReferencesTo(qt::Track target) {
  qt::Movie movie = qt::GetTrackMovie(QT(), target);
  if (movie == nullptr) return;
  const int32_t count = qt::GetMovieTrackCount(QT(), movie);
  for (int32_t i = 1; i <= count; ++i) {
    qt::Track track = qt::GetMovieIndTrack(QT(), movie, i);
    if (track == nullptr || track == target) continue;
    for (qt::OSType type = qt::GetNextTrackReferenceType(QT(), track, 0); type != 0;
         type = qt::GetNextTrackReferenceType(QT(), track, type)) {
      for (int32_t k = qt::GetTrackReferenceCount(QT(), track, type); k >= 1; --k)
        if (qt::GetTrackReference(QT(), track, type, k) == target)
          qt::DeleteTrackReference(QT(), track, type, k);
    }
  }
}

// Ascent plus descent plus the margin, in pixels, of a font, face and size.
int32_t TextHeightOf(int16_t font, int16_t face, int16_t size) {
  qt::TextFont(QT(), font);
  qt::TextFace(QT(), face);
  qt::TextSize(QT(), size);
  qt::FontInfo info{};
  qt::GetFontInfo(QT(), &info);
  return info.ascent + info.descent + kTextMarginPixels;
}

qt::TimeCodeDef DefinitionOf(const TimeCodeCreationParametersData& p) {
  qt::TimeCodeDef d{};
  if (!p.useTimeCode) {
    d.flags = qt::tcCounter;
  } else {
    d.flags = (p.dropFrames ? qt::tcDropFrame : 0) | (p.isNeg ? qt::tcNegTimesOK : 0) |
              (p.use24Hours ? qt::tc24HourMax : 0);
  }
  d.fTimeScale = p.timeScale;
  d.frameDuration = p.frameDuration;
  d.numFrames = uint8_t(p.numberOfFrames);
  return d;
}

qt::TimeCodeRecord RecordOf(const TimeCodeCreationParametersData& p) {
  qt::TimeCodeRecord r{};
  if (!p.useTimeCode) {
    r.counter = p.counterStartValue;
    return r;
  }
  r.t.hours = uint8_t(p.hours);
  r.t.minutes = uint8_t(uint8_t(p.minutes) | (p.isNeg ? qt::tctNegFlag : 0));
  r.t.seconds = uint8_t(p.seconds);
  r.t.frames = uint8_t(p.frames);
  return r;
}

// The source name's characters as the user data text 'name' of a new list,
// recorded as the description's source; failures leave the source unset.
void RecordSourceName(qt::MediaHandler handler, qt::Handle description, HostString sourceName) {
  qt::UserData list = nullptr;
  if (qt::NewUserData(QT(), &list) != qt::noErr || list == nullptr) return;
  const std::string_view name = TextOf(sourceName);
  qt::Handle text = qt::NewHandle(QT(), int32_t(name.size()));
  if (text != nullptr) {
    if (!name.empty()) std::memcpy(*text, name.data(), name.size());
    if (qt::AddUserDataText(QT(), list, text, kSourceNameType, 1, 0) == qt::noErr)
      qt::TCSetSourceRef(QT(), handler, description, list);
    qt::DisposeHandle(QT(), text);
  }
  qt::DisposeUserData(QT(), list);
}

// The description of the new time code media: its size and format, the
// definition and (filled later) the source reference.
qt::Handle NewTimeCodeDescription(const qt::TimeCodeDef& definition) {
  qt::Handle handle = qt::NewHandleClear(QT(), sizeof(qt::TimeCodeDescription));
  if (handle == nullptr) return nullptr;
  qt::TimeCodeDescription d{};
  d.descSize = sizeof d;
  d.dataFormat = qt::TimeCodeMediaType;
  d.timeCodeDef = definition;
  std::memcpy(*handle, &d, sizeof d);
  return handle;
}

// The time code media's one sample: the first frame number, most
// significant byte first. Null when it cannot be made; `status` then says why.
qt::Handle NewFirstFrameSample(qt::MediaHandler handler, qt::Handle description,
                               const qt::TimeCodeRecord& record, int32_t* status) {
  qt::Handle sample = qt::NewHandle(QT(), 4);
  if (sample == nullptr) return nullptr;
  qt::TimeCodeDescription d;
  std::memcpy(&d, *description, sizeof d);
  int32_t frame = 0;
  const int32_t converted =
      qt::TCTimeCodeToFrameNumber(QT(), handler, &d.timeCodeDef, &record, &frame);
  if (converted != qt::noErr) {
    // Fields the definition cannot hold (minutes 75, say) make no time code track.
    *status = converted;
    qt::DisposeHandle(QT(), sample);
    return nullptr;
  }
  const uint8_t bytes[4] = {uint8_t(frame >> 24), uint8_t(frame >> 16), uint8_t(frame >> 8),
                            uint8_t(frame)};
  std::memcpy(*sample, bytes, 4);
  return sample;
}

// Steps that end the method with the first failing status.
int32_t FillTimeCodeMedia(qt::Movie movie, qt::Track video, qt::Track track, qt::Media media,
                          qt::MediaHandler handler, const TimeCodeCreationParametersData& p) {
  int32_t status = qt::BeginMediaEdits(QT(), media);
  if (status != qt::noErr) return status;
  const qt::TimeCodeRecord record = RecordOf(p);
  qt::Handle description = NewTimeCodeDescription(DefinitionOf(p));
  qt::Handle sample = nullptr;
  if (description != nullptr) {
    RecordSourceName(handler, description, p.sourceName);
    sample = NewFirstFrameSample(handler, description, record, &status);
  }
  if (sample != nullptr) {
    const qt::TimeValue duration = qt::GetMovieDuration(QT(), movie);
    status = qt::AddMediaSample(QT(), media, sample, 0, 4, duration, description, 1, 0, nullptr);
    if (status == qt::noErr) status = qt::EndMediaEdits(QT(), media);
    if (status == qt::noErr)
      status = qt::InsertMediaIntoTrack(QT(), track, 0, 0, duration, 0x10000);
    int32_t index = 0;
    if (status == qt::noErr)
      status = qt::AddTrackReference(QT(), video, track, kTimeCodeReference, &index);
  }
  if (sample != nullptr) qt::DisposeHandle(QT(), sample);
  if (description != nullptr) qt::DisposeHandle(QT(), description);
  return status;
}

// How the handler draws the time code: the parameters' face, size (when not
// negative), font and colours over what the handler had.
qt::TCTextOptions ApplyDisplayOptions(qt::MediaHandler handler, int16_t font,
                                      const TimeCodeCreationParametersData& p) {
  qt::TCTextOptions options{};
  qt::TCGetDisplayOptions(QT(), handler, &options);
  if (p.fontFace >= 0) options.txFace = int16_t(p.fontFace);
  if (p.fontSize >= 0) options.txSize = int16_t(p.fontSize);
  options.txFont = font;
  options.foreColor = RGBFromColor(p.fontForeColor);
  options.backColor = RGBFromColor(p.fontBackColor);
  qt::TCSetDisplayOptions(QT(), handler, &options);
  return options;
}

}  // namespace

HostObject ChapterTrackXKT(HostObject self) {
  qt::Movie movie = MovieOf(self);
  return movie != nullptr ? NewChapterTrackObject(MovieChapterTrack(movie), self) : nullptr;
}

bool HasQTChapterTrackXKT(HostObject self) {
  qt::Movie movie = MovieOf(self);
  return movie != nullptr && MovieChapterTrack(movie) != nullptr;
}

bool HasTimeCodeTrackXKT(HostObject self) { return TimeCodeTrackOf(MovieOf(self)) != nullptr; }

void DeleteTimeCodeTracksXKT(HostObject self) {
  qt::Movie movie = MovieOf(self);
  while (qt::Track track = TimeCodeTrackOf(movie)) {
    RemoveReferencesTo(track);
    qt::DisposeMovieTrack(QT(), track);
  }
}

bool TimeCodeDisplayedXKT(HostObject self) {
  qt::MediaHandler handler = TimeCodeHandlerOf(TimeCodeTrackOf(MovieOf(self)));
  if (handler == nullptr) return false;
  int32_t flags = 0;
  qt::TCGetTimeCodeFlags(QT(), handler, &flags);
  return (flags & qt::tcdfShowTimeCode) != 0;
}

void SetTimeCodeDisplayedXKT(HostObject self, bool shown) {
  qt::Track track = TimeCodeTrackOf(MovieOf(self));
  qt::MediaHandler handler = TimeCodeHandlerOf(track);
  if (handler == nullptr) return;
  int32_t flags = 0;
  qt::TCGetTimeCodeFlags(QT(), handler, &flags);
  flags = shown ? flags | qt::tcdfShowTimeCode : flags & ~qt::tcdfShowTimeCode;
  qt::TCSetTimeCodeFlags(QT(), handler, flags, qt::tcdfShowTimeCode);
  qt::SetTrackEnabled(QT(), track, shown);
}

HostString CurrentTimeCodeStringXKT(HostObject self) {
  qt::MediaHandler handler = TimeCodeHandlerOf(TimeCodeTrackOf(MovieOf(self)));
  if (handler == nullptr) return nullptr;
  qt::TimeCodeDef definition{};
  qt::TimeCodeRecord record{};
  if (qt::TCGetCurrentTimeCode(QT(), handler, nullptr, &definition, &record, nullptr) != qt::noErr)
    return nullptr;
  uint8_t text[256] = {};
  if (qt::TCTimeCodeToString(QT(), handler, &definition, &record, text) != qt::noErr)
    return nullptr;
  return StringFromBytes(text + 1, text[0], kAscii);
}

// Adds a time code track for the movie's first video track, shown below it
// when asked, with the parameters' definition, start, source name and font.
int32_t AddTimeCodeToMovieXKT(HostObject self, HostObject parameters) {
  qt::Movie movie = MovieOf(self);
  if (movie == nullptr) return 0;
  if (parameters == nullptr) return qt::paramErr;  // nothing to read the settings from
  TimeCodeCreationParametersData& p = ParametersOf(parameters);

  static const unsigned char kNoName[1] = {0};
  const unsigned char* fontName = LengthPrefixedTextOf(p.fontName);
  int16_t font = 0;
  qt::GetFNum(QT(), fontName != nullptr ? fontName : kNoName, &font);
  const int16_t face = int16_t(p.fontFace < 0 ? 0 : p.fontFace);
  const int16_t size = int16_t(p.fontSize < 0 ? kDefaultFontSize : p.fontSize);
  const int32_t textHeight = TextHeightOf(font, face, size);

  qt::Track video =
      qt::GetMovieIndTrackType(QT(), movie, 1, qt::VideoMediaType, qt::movieTrackMediaType);
  if (video == nullptr) return -2030;
  qt::Fixed width = 0, height = 0;
  qt::GetTrackDimensions(QT(), video, &width, &height);

  if (p.height < textHeight) p.height = textHeight;
  qt::Track track = qt::NewMovieTrack(QT(), movie, width, TruncatedWord(p.height * 65536.0), 0);
  if (track == nullptr) return 0;
  qt::Media media = qt::NewTrackMedia(QT(), track, qt::TimeCodeMediaType,
                                      qt::GetMovieTimeScale(QT(), movie), nullptr, 0);
  if (media == nullptr) return 0;
  qt::MediaHandler handler = qt::GetMediaHandler(QT(), media);
  if (handler == nullptr) return 0;

  const qt::TCTextOptions options = ApplyDisplayOptions(handler, font, p);
  const int32_t drawnHeight = TextHeightOf(options.txFont, options.txFace, options.txSize);
  qt::SetTrackDimensions(QT(), track, width, TruncatedWord(drawnHeight * 65536.0));
  qt::MatrixRecord matrix{};
  qt::GetTrackMatrix(QT(), track, &matrix);
  if (p.displayBelowVideo) qt::TranslateMatrix(QT(), &matrix, 0, height);
  qt::SetTrackMatrix(QT(), track, &matrix);
  qt::SetTrackEnabled(QT(), track, p.displayTimeCode != 0);
  qt::TCSetTimeCodeFlags(QT(), handler, p.displayTimeCode ? qt::tcdfShowTimeCode : 0,
                         qt::tcdfShowTimeCode);
  return FillTimeCodeMedia(movie, video, track, media, handler, p);
}

}  // namespace movieinfo
