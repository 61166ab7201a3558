// Movies through files for the time code, chapter and metadata tests:
// saving, opening, and what ffprobe says of a file.
#pragma once

#include <string>

#include "quicktime_test_support.h"

namespace zelkqt::test {

// Writes `movie` as the movie of a new file at `path` (samples stay where
// they are); true on success.
bool SaveMovieAs(QT& qt, Movie movie, const std::string& path);
// The movie of the file at `path`, or null; its file is closed again.
Movie OpenMovieAt(QT& qt, const std::string& path);

// One entry of ffprobe's answer: `entries` as -show_entries takes them
// ("format_tags=title", "stream_tags=timecode"), the value of the first
// line naming `key`; empty when there is none.
std::string ProbeEntry(const std::string& path, const std::string& entries, const std::string& key);

// Runs ffmpeg with these arguments (after -v error -y); true on success.
bool RunFfmpeg(std::vector<std::string> args);

}  // namespace zelkqt::test
