// Time code arithmetic: frame numbers to time code records and text and
// back, as a definition (rate, drop-frame numbering, 24-hour wrap, negative
// times, counter mode) says.
#pragma once

#include <cstdint>
#include <string>

#include "model.h"

namespace zelkqt::standin {

// The definition is usable: a positive time scale and frame duration and
// at least one frame per second.
bool ValidDefinition(const TimeCodeDef& def);

// The record of `frame`. Drop-frame numbering skips the first frame codes
// of every minute not divisible by ten (2 at 30 frames per second), so a
// frame number always lands on a code that exists. Negative frames need
// negative times allowed (else they wrap within the day when hours wrap at
// 24); frames past the day wrap with 24-hour numbering and otherwise may
// reach 255 hours.
Status FrameToRecord(const TimeCodeDef& def, int32_t frame, TimeCodeRecord* out);

// The frame number of `rec`; fields out of range (seconds, minutes over 59,
// frames not below the rate, hours over 23 with 24-hour numbering, a
// negative record where negative times are not allowed) and drop-frame
// codes that are skipped are refused.
Status RecordToFrame(const TimeCodeDef& def, const TimeCodeRecord& rec, int32_t* frame);

// "HH:MM:SS:FF", with ';' before the frames under drop-frame numbering and
// a leading '-' for negative times; the decimal counter in counter mode.
Status RecordToText(const TimeCodeDef& def, const TimeCodeRecord& rec, std::string* text);

}  // namespace zelkqt::standin
