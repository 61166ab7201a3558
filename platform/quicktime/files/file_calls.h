// The movie files family: file locations, movie files, the movies
// read from them and written into them, and aliases of data references.
#pragma once

#include <span>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> FileCalls();

}  // namespace zelkqt::standin
