// The time code media handler ('tmcd'): its component calls, reached
// through the media handler's component call.
#pragma once

#include "objects.h"

namespace zelkqt::standin {

// Whether `what` is one of the time code handler's selectors.
bool IsTimeCodeCall(int16_t what);

// Runs a time code handler call on `media`; a handler of another media
// type answers badComponentSelector.
int32_t TimeCodeCall(MediaState& media, const ComponentParameters& block);

// The source reference of a time code sample description (memory order):
// the user data atoms after the 38-byte description, as a list.
bool SourceOfDescription(const Bytes& description, UserDataList* list);

}  // namespace zelkqt::standin
