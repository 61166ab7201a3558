// The font manager: font numbers by name and the metrics of the current
// font, face and size, as a time code track's text needs them.
//
// Known fonts: "System" 0, "New York" 2, "Geneva" 3, "Monaco" 4, "Times" 20,
// "Helvetica" 21, "Courier" 22 (names compared without regard to case); any
// other name is the system font. Metrics of every font, in pixels, for a
// size of s points (0 means 12): ascent (3s + 2) / 4, descent (s + 3) / 4,
// leading s / 12, widest character s; bold widens by 1, outline and shadow
// add 1 to the descent. So 12 points give ascent 9 and descent 3.
#pragma once

#include <span>
#include <string>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> FontCalls();

// The number of a known font (the system font's for any other name), and
// the name of a font number (empty when unknown).
int16_t FontNumber(const std::string& name);
std::string FontName(int16_t number);

}  // namespace zelkqt::standin
