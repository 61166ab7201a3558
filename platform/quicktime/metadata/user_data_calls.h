// The metadata family: user data lists, their items and international
// texts.
#pragma once

#include <span>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> UserDataCalls();

}  // namespace zelkqt::standin
