// The standard compression component ('scdi', 'imag'): spatial and
// temporal settings, a test image, the sequence settings dialog (answered
// from the dialog answer, there being no screen) and compression sequences
// of its settings.
#pragma once

#include <memory>

#include "images/image_objects.h"

namespace zelkqt::standin {

std::unique_ptr<Component> NewCompressionComponent();

}  // namespace zelkqt::standin
