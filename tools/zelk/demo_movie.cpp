/*
 * Builds a slide show through the host's plugin classes: CreateMovie gives the movie,
 * NewVideoTrack its track, and AppendPicture adds one frame per call. Steps that report failure
 * and HostErrors thrown in the try block both end in one lambda, which removes the output file.
 * CommitChanges comes last, once the track has been let go.
 */
#include "demo_movie.h"

#include <filesystem>

#include "zelk/simhost/folder_items.h"
#include "zelk/simhost/pictures.h"

namespace zelk::cli {
namespace {

using simhost::ObjectRef;
using simhost::Value;

constexpr double kFramesPerSecond = 15.0;
constexpr int kHeldFrames = 10;           // each picture on its own
constexpr int32_t kTransitionFrames = 8;  // each transition between two

ObjectRef AsObject(const Value& value) { return value.IsNil() ? ObjectRef() : value.AsObject(); }

// The transitions, in turn: a cross-fade, then wipes.
Value Transition(simhost::Host& host, size_t index) {
  // Index 0 gives the cross-fade, 1 to 4 the wipes in table order, then the cycle restarts: index
  // 6 leaves 6 % 5 = 1 and so takes wipes[0], which is 1.
  const int32_t wipes[] = {1, 2, 101, 201};
  if (index % 5 == 0) return host.Call("GetQTCrossFadeEffect");
  return host.Call("GetQTSMPTEEffect", {Value(wipes[(index % 5) - 1])});
}

}  // namespace

bool WriteDemoMovie(simhost::Host& host, const std::vector<Value>& pictures,
                    const std::string& path, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = path + ": " + why;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return false;
  };
  if (pictures.empty()) return fail("no pictures");
  auto first = simhost::PictureView::Of(host, pictures.front().Object());
  if (!first) return fail("the first picture has no pixels");
  try {
    ObjectRef movie = AsObject(host.Invoke(simhost::MakeFolderItem(host, path), "CreateMovie"));
    if (!movie) return fail("the movie plugin cannot create a movie there");
    ObjectRef track = AsObject(
        host.Invoke(movie, "NewVideoTrack",
                    {Value(first->width()), Value(first->height()), Value(kFramesPerSecond)}));
    if (!track) return fail("no video track");
    host.Set(track, "CompressionType", Value(std::string("png ")));
    for (size_t i = 0; i < pictures.size(); ++i) {
      // Three pictures make 3 * 10 held frames and 2 * 7 in-between ones: 44 frames, just under 3
      // seconds.
      for (int n = 0; n < kHeldFrames; ++n) host.Invoke(track, "AppendPicture", {pictures[i]});
      if (i + 1 == pictures.size()) break;
      ObjectRef sequence =
          host.New("QTEffectSequence",
                   {Transition(host, i), pictures[i], pictures[i + 1], Value(kTransitionFrames)});
      // Frame starts at 1 and stops before kTransitionFrames, so each transition adds 7 frames.
      for (int32_t frame = 1; frame < kTransitionFrames; ++frame) {
        host.Set(sequence, "Frame", Value(frame));
        host.Invoke(track, "AppendPicture", {host.Get(sequence, "Image")});
      }
    }
    track.Reset();  // its frames enter the movie
    // Anything but a true result counts as a failed save, and the file is removed.
    if (host.Invoke(movie, "CommitChanges") != Value(true)) return fail("the movie was not saved");
  } catch (const simhost::HostError& e) {
    return fail(e.what());
  }
  return true;
}

}  // namespace zelk::cli
