// The media family: media, their samples and sample descriptions, media
// edits and the media handlers' settings.
#pragma once

#include <span>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> MediaCalls();

}  // namespace zelkqt::standin
