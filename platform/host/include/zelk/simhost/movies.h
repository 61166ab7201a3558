// The host's movies: Movie objects wrapping QuickTime movies, and the
// MoviePlayer control that shows one.
//
// A Movie's data (16 bytes, so that a subclass's data starts 16 bytes after
// the change counter) holds:
//
//   +0   the change counter, which edits of a subclass add one to
//   +4   the QuickTime movie it wraps, or 0
//   +8   the movie file the host opened it from (16-bit reference), or 0
//   +10  whether the host owns the movie (disposes it and closes its file)
//
// The host reaches QuickTime through the same QuickTime.qts that plugins
// find (ZELKenterMovies binds it), so that the movies it opens are the
// plugins' movies too. Members host code reaches: Duration (seconds) and
// Position (seconds, assignable).
//
// A MoviePlayer holds a Movie (its Movie member, assignable), and Play(),
// Stop(), Step(frames As Integer) (video samples forward, or back when
// negative), IsPlaying and Position. A player given a movie makes a movie
// controller for it, which getMoviePlayerController answers (0 for a
// player without a movie); the host disposes it when the movie changes or
// the player dies. Pictures the host makes of graphics worlds
// (ZELKBuildPictureFromGWorld) and of QuickTime pictures are in pictures.h.
#pragma once

#include <cstdint>
#include <string>

#include "zelk/simhost/host.h"

namespace zelkqt {
class QuickTimeLibrary;
}

namespace zelk::simhost {

inline constexpr uint32_t kMovieDataBytes = 16;
inline constexpr int32_t kMovieChangeCountField = 0;
inline constexpr int32_t kMovieMovieField = 4;
inline constexpr int32_t kMovieFileField = 8;
inline constexpr int32_t kMovieOwnedField = 10;

void InstallMovies(Host& host);

// The host's own binding of QuickTime, bound by the first ZELKenterMovies
// (or the first movie the host opens); null when movies cannot be had.
zelkqt::QuickTimeLibrary* HostQuickTime(Host& host);

// A Movie opened by the host from a movie file, or nil with the reason in
// `error`: no QuickTime, no such file, a folder, or a file QuickTime cannot
// read. The file is opened for reading only.
ObjectRef OpenMovie(Host& host, const std::string& path, std::string* error = nullptr);
// The QuickTime movie a live Movie (or subclass) wraps, or null.
void* QuickTimeMovieOf(Host& host, void* movie);
// The change counter of a live Movie; 0 for anything else.
int32_t MovieChangeCount(Host& host, void* movie);

// A new MoviePlayer showing no movie.
ObjectRef MakeMoviePlayer(Host& host);

}  // namespace zelk::simhost
