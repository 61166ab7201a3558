// The movie controllers family: a controller of one movie answers its
// actions (play, selection, play selection, flags), its information
// flags, editing (enabled, clear, cut, copy, paste, trim, undo) and its
// movie. Controllers are component instances: CloseComponent and
// DisposeMovieController both dispose one.
#pragma once

#include <span>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> ControllerCalls();

}  // namespace zelkqt::standin
