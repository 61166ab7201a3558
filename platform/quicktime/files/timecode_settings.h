// The time code handler's text options read from and written to the 'tcmi'
// atom of a time code track's base media header; read, the handler shows
// the time code when its track is enabled.
#pragma once

#include "atoms.h"

namespace zelkqt::standin {

void ReadTimeCodeSettings(const ContainerAtom& gmhd, MediaState& media);
// The 'tmcd' atom holding the handler's 'tcmi'.
AtomPtr TimeCodeSettingsAtom(const MediaState& media);

}  // namespace zelkqt::standin
