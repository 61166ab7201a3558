// The marks zelk demo puts on its movie: a time code track shown below the
// picture, two chapters and a title.
#pragma once

#include <string>

#include "zelk/simhost/host.h"

namespace zelk::cli {

// Marks the host Movie `movie` (movieinspect loaded into `host`): a time
// code track from 01:00:00;00 through AddTimeCodeToMovieXKT, a chapter
// track of "Opening" and "Second half" split at half the duration, and the
// user data title `title`. The movie is changed in memory only; saving it
// keeps the marks. Empty on success, else what failed.
std::string MarkDemoMovie(simhost::Host& host, const simhost::ObjectRef& movie,
                          const std::string& title);

// Marks the movie file at `path` the same way and writes it back in place
// (through a file beside it, renamed over it only once written). True
// without marks when movieinspect is not loaded; false with `error` set
// when a step fails, and then the file is left as it was.
bool MarkDemoMovieFile(simhost::Host& host, const std::string& path, std::string& error);

}  // namespace zelk::cli
