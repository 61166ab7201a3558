/*
 * Converts between frame numbers, time code records and text under one definition, keeping no
 * state between calls. Both directions work on a plain count of nominal frames: FrameToRecord adds
 * the skipped drop-frame codes before it splits the count into fields, and RecordToFrame builds
 * the count from the fields and takes them off again. RecordToText runs RecordToFrame first, only
 * for its checks. Each conversion tests the definition first, so the divisions by numFrames never
 * see zero.
 */
#include "timecode_math.h"

#include <cstdio>

namespace zelkqt::standin {
namespace {

// Frame codes skipped at the start of each minute under drop-frame
// numbering: 2 per 30 frames per second.
int32_t DroppedPerMinute(const TimeCodeDef& def) {
  // 30 frames per second gives 2 and 60 gives 4; below 15 the integer division gives 0, which
  // turns the skipping off.
  return (def.flags & tcDropFrame) ? def.numFrames / 15 : 0;
}
int64_t FramesPerDay(const TimeCodeDef& def) {
  // Nine minutes in ten skip codes: 30 drop-frame has 18000 - 9 * 2 = 17982 frames per ten
  // minutes, so 17982 * 144 = 2589408 per day.
  int64_t perTenMinutes = int64_t(def.numFrames) * 600 - 9 * DroppedPerMinute(def);
  return perTenMinutes * 6 * 24;
}
constexpr int64_t kMostHours = 255;

}  // namespace

bool ValidDefinition(const TimeCodeDef& def) {
  return def.fTimeScale > 0 && def.frameDuration > 0 && def.numFrames > 0;
}

Status FrameToRecord(const TimeCodeDef& def, int32_t frame, TimeCodeRecord* out) {
  if (!ValidDefinition(def)) return paramErr;
  bool negOK = (def.flags & tcNegTimesOK) != 0;
  bool wrap = (def.flags & tc24HourMax) != 0;
  if (def.flags & tcCounter) {
    if (frame < 0 && !negOK) return timeCodeOutOfRange;
    out->counter = frame;
    return noErr;
  }
  int64_t f = frame;
  bool negative = false;
  if (f < 0) {
    if (negOK) {
      negative = true;
      f = -f;
    } else if (!wrap) {
      return timeCodeOutOfRange;
    }
  }
  // The second remainder brings a negative one back into the day: frame -1 at 30 without
  // drop-frame becomes 2591999, 23:59:59:29.
  if (wrap) f = ((f % FramesPerDay(def)) + FramesPerDay(def)) % FramesPerDay(def);
  int64_t n = def.numFrames;
  int64_t dropped = DroppedPerMinute(def);
  if (dropped > 0) {
    // Count the skipped codes up to this frame and number as if none were.
    int64_t perTen = n * 600 - 9 * dropped;
    int64_t perMinute = n * 60 - dropped;
    int64_t tens = f / perTen, rest = f % perTen;
    int64_t skipped = 9 * dropped * tens;
    // The first minute of each ten is full length, the other nine are perMinute long. At 30
    // drop-frame, frame 1800 skips 2 and becomes 1802, 00:01:00;02.
    if (rest >= n * 60) skipped += dropped * ((rest - n * 60) / perMinute + 1);
    f += skipped;
  }
  int64_t hours = f / (n * 3600);
  if (hours > kMostHours) return timeCodeOutOfRange;
  out->t.hours = uint8_t(hours);
  out->t.minutes = uint8_t((f / (n * 60)) % 60) | (negative ? tctNegFlag : 0);
  out->t.seconds = uint8_t((f / n) % 60);
  out->t.frames = uint8_t(f % n);
  return noErr;
}

Status RecordToFrame(const TimeCodeDef& def, const TimeCodeRecord& rec, int32_t* frame) {
  if (!ValidDefinition(def)) return paramErr;
  bool negOK = (def.flags & tcNegTimesOK) != 0;
  if (def.flags & tcCounter) {
    if (rec.counter < 0 && !negOK) return timeCodeOutOfRange;
    *frame = rec.counter;
    return noErr;
  }
  bool negative = (rec.t.minutes & tctNegFlag) != 0;
  int64_t minutes = rec.t.minutes & 0x7F;
  if (negative && !negOK) return timeCodeOutOfRange;
  if (minutes > 59 || rec.t.seconds > 59 || rec.t.frames >= def.numFrames) {
    return timeCodeOutOfRange;
  }
  if ((def.flags & tc24HourMax) && rec.t.hours > 23) return timeCodeOutOfRange;
  int64_t dropped = DroppedPerMinute(def);
  if (dropped > 0 && minutes % 10 != 0 && rec.t.seconds == 0 && rec.t.frames < dropped) {
    return timeCodeNoSuchDropFrame;
  }
  int64_t totalMinutes = int64_t(rec.t.hours) * 60 + minutes;
  int64_t f = (totalMinutes * 60 + rec.t.seconds) * def.numFrames + rec.t.frames;
  // Counts only minutes that skip codes: 00:10:00;00 at 30 drop-frame is 18000 - 2 * (10 - 1) =
  // 17982.
  f -= dropped * (totalMinutes - totalMinutes / 10);
  *frame = int32_t(negative ? -f : f);
  return noErr;
}

Status RecordToText(const TimeCodeDef& def, const TimeCodeRecord& rec, std::string* text) {
  if (!ValidDefinition(def)) return paramErr;
  int32_t frame = 0;
  Status status = RecordToFrame(def, rec, &frame);  // refuses what cannot be shown
  if (!status.ok()) return status;
  char buffer[32];
  if (def.flags & tcCounter) {
    std::snprintf(buffer, sizeof buffer, "%ld", long(rec.counter));
  } else {
    std::snprintf(buffer, sizeof buffer, "%s%02u:%02u:%02u%c%02u",
                  (rec.t.minutes & tctNegFlag) ? "-" : "", rec.t.hours,
                  unsigned(rec.t.minutes & 0x7F), rec.t.seconds,
                  (def.flags & tcDropFrame) ? ';' : ':', rec.t.frames);
  }
  *text = buffer;
  return noErr;
}

}  // namespace zelkqt::standin
