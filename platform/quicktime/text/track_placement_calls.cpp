/*
 * Finds the nth track of a movie that matches a media type or characteristic, and moves a matrix
 * in place. The track search walks the movie's tracks in their stored order and answers an id from
 * the shared registry, so asking again for the same live track gives the same id.
 */
#include "track_placement_calls.h"

#include <cmath>

namespace zelkqt::standin {
namespace {

bool HasCharacteristic(OSType mediaType, OSType characteristic) {
  switch (characteristic) {
    case VisualMediaCharacteristic:
      return mediaType == VideoMediaType || mediaType == TextMediaType ||
             mediaType == TimeCodeMediaType || mediaType == ThreeDeeMediaType ||
             mediaType == FlashMediaType || mediaType == SpriteMediaType;
    case AudioMediaCharacteristic:
      return mediaType == SoundMediaType || mediaType == MusicMediaType;
    // An unknown characteristic matches no track, so the search ends in `badTrackIndex`.
    default:
      return false;
  }
}

int32_t DoGetMovieIndTrackType(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  int32_t index = a.Int32At(1), flags = a.Int32At(3);
  OSType type = a.UInt32At(2);
  if (index < 1 || (flags & (movieTrackMediaType | movieTrackCharacteristic)) == 0)
    return FailAnswering(paramErr, 0);
  for (const auto& track : m->tracks) {
    if (!track->media || ((flags & movieTrackEnabledOnly) && !track->enabled)) continue;
    // If both search flags are set, the media type decides.
    bool match = (flags & movieTrackMediaType) ? track->media->type == type
                                               : HasCharacteristic(track->media->type, type);
    // `index` counts down on matches only, so 2 stops at the second matching track.
    if (match && --index == 0) return int32_t(IdOf(Kind::Track, track.get()));
  }
  return FailAnswering(badTrackIndex, 0);
}

// The map followed by a move of (dx, dy): each row gains the move times its
// perspective weight (the last column, 2.30). A result past 16.16 is refused
// and the matrix left as it was.
int32_t DoTranslateMatrix(const Args& a) {
  MatrixRecord* m = a.PointerAt<MatrixRecord>(0);
  if (m == nullptr) return Fail(paramErr);
  double move[2] = {a.Int32At(1) / 65536.0, a.Int32At(2) / 65536.0};
  // Worked on as a copy, because a later row can still fail after earlier ones have changed.
  MatrixRecord out = *m;
  for (auto& row : out.matrix) {
    // 1073741824 is 1.0 in 2.30. In a plain matrix the weights are 0, 0 and 1, so only the last
    // row moves.
    double weight = row[2] / 1073741824.0;
    for (int column = 0; column < 2; ++column) {
      // An entry of 655360 (10.0) moved by 2.5 at weight 1 becomes 819200 (12.5).
      double v = std::round(row[column] + move[column] * weight * 65536.0);
      if (v < INT32_MIN || v > INT32_MAX) return Fail(paramErr);
      row[column] = Fixed(v);
    }
  }
  *m = out;
  return noErr;
}

}  // namespace

std::span<const Call> TrackPlacementCalls() {
  static const Call calls[] = {
      {selectors::GetMovieIndTrackType, DoGetMovieIndTrackType},
      {selectors::TranslateMatrix, DoTranslateMatrix},
  };
  return calls;
}

}  // namespace zelkqt::standin
