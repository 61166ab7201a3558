// The effects family: time bases of their own, worlds of a pixel format,
// image descriptions of pixel maps, and decompression sequences that render
// a cross-fade ('dslv') or a wipe ('smpt' to 'smp4', by its 'wpID') from
// two sources into a graphics world.
//
// Wipes by ID, each revealing source B as the time goes from 0 to 1 (other
// IDs wipe as 1): 1 from the left, 2 from the top, 3 to 6 a box from the
// top-right, bottom-right, bottom-left and top-left corner, 21 and 22 vertical
// and horizontal barn doors, 101 a box, 102 a diamond and 119 an ellipse
// opening from the centre, 201 a clock hand from twelve, 301 eight vertical
// blinds.
#pragma once

#include <span>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> EffectCalls();

}  // namespace zelkqt::standin
