// Movie files in the QuickTime File Format: reading one into the model and
// writing the model out as a self-contained file.
#pragma once

#include <functional>
#include <string>

#include "model.h"

namespace zelkqt::standin {

// Reads the movie of the file at `path`. Bad files give movieFileCorrupt,
// movieFileTooLarge or noMovieFound and no movie.
Status ReadMovieFile(const std::string& path, std::unique_ptr<MovieState>* movie);

struct WriteOptions {
  bool activeTracksOnly = false;  // leave disabled tracks out
  bool movieFirst = false;        // the movie atom before the media data (fast start)
  // Told the media bytes written so far and their total, as they are written.
  std::function<void(uint64_t done, uint64_t total)> progress;
};

// Writes `movie` with all its sample data to `path`, replacing the file
// only once the new one is complete.
Status WriteMovieFile(const MovieState& movie, const std::string& path,
                      const WriteOptions& options);

// Test control: the next `count` writes fail with `code` once their new file
// is written (a disk that fills up, a folder that refuses the rename); the
// file they would have replaced stays as it was. A count of 0 ends it.
void FailNextMovieFileWrites(int count, OSErr code);

}  // namespace zelkqt::standin
