// demo.mov: some of the demo's pictures as a short movie, each held for a
// moment and joined to the next by a transition, made through the movieedit
// plugin as a script would make it.
#pragma once

#include <string>
#include <vector>

#include "zelk/simhost/host.h"

namespace zelk::cli {

// Writes the movie of `pictures` to `path` (PNG frames, 15 a second, at the
// size of the first picture); false with `error` set when the movie plugin
// or QuickTime is missing or a step fails, and then no movie is left.
bool WriteDemoMovie(simhost::Host& host, const std::vector<simhost::Value>& pictures,
                    const std::string& path, std::string& error);

}  // namespace zelk::cli
