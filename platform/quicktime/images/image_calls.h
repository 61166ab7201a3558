// The images family: offscreen graphics worlds and the current port,
// filling in them, movies drawing their current frame into a world, and
// pictures of a movie at a time.
//
// The stand-in's choices (see quicktime_types.h for the layouts): a world
// has 32-bit A, R, G, B pixels or 1-bit pixels; the screen is the port
// "none" (null), which nothing draws into; a movie draws on MoviesTask
// (and UpdateMovie reports whether it could) the frame of its first enabled
// video track at the current time, scaled to the movie box; a picture is the
// movie box's size with that frame, black where there is none.
#pragma once

#include <span>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> ImageCalls();

// Draws the current frame of the movie into the world it is attached to,
// if any (MoviesTask).
void DrawMovieIntoItsWorld(const MovieState& movie);
// Graphics worlds not disposed (counted among the live objects).
size_t LiveWorlds();
// The pixel map of a live graphics world, or null (for the codecs and exporters).
PixMapHandle PixMapOfWorld(uint32_t world);

}  // namespace zelkqt::standin
