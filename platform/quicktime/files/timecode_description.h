// The time code sample description in files and in memory. Files hold 34
// bytes (header, reserved word, definition) followed by the source's user
// data atoms; memory holds the 38-byte TimeCodeDescription, whose last word
// gives the byte count of the user data atoms that follow it.
#pragma once

#include "model.h"

namespace zelkqt::standin {

// Both take numbers in memory order (little-endian). A description too
// short for the definition is left as it is.
void TimeCodeDescriptionFromFileLayout(Bytes& d);
void TimeCodeDescriptionToFileLayout(Bytes& d);

}  // namespace zelkqt::standin
