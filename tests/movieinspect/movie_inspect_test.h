// A host with QuickTime and movieinspect loaded, the movies ffmpeg makes
// for the tests, and at the end nothing left: no host object, string,
// memory block or picture lock (the host's audit), no QuickTime handle,
// movie, world or open file and no global memory beyond those of the start.
#pragma once

#include <zelkqt/quicktime_calls.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "quicktime_test_support.h"

namespace zelktest {

// Movies made once for the whole program by ffmpeg, in a folder of their own.
struct PeerMovies {
  std::string video;     // 320 x 240 PNG frames, 10 per second, 10 s, movie time scale 600
  std::string sound;     // 2 s of a 440 Hz tone, 16-bit mono at 22050 Hz
  std::string both;      // video and sound, 2 s
  std::string edited;    // video whose edit list starts with 1 s of empty time
  std::string lossless;  // 64 x 48 PNG frames of a moving pattern, 5 per second, 1 s
  std::string folder;
};
// Null when ffmpeg and ffprobe are missing.
const PeerMovies* Peers();

// Frames as ffmpeg decodes them: B, G, R, A bytes, top row first.
std::vector<std::vector<uint8_t>> DecodedFrames(const std::string& path, int width, int height);

// Host Strings have no nil: a routine's nil String arrives as "", in
// whatever encoding; other values compare as they are.
inline bool SameAnswer(const Value& answer, const Value& expected) {
  if (expected.IsString()) return answer.IsString() && answer.AsString() == expected.AsString();
  return answer == expected;
}
inline const Value kNilString = Value(std::string());

// Skips its tests where ffmpeg cannot make the movies.
class MovieInspectTest : public HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A Movie the host opened from `path` (fails the test when it cannot).
  ObjectRef Open(const std::string& path);
  // The QuickTime movie inside a Movie object, through the host's binding.
  zelkqt::Movie QuickTimeMovie(const ObjectRef& movie);
  zelkqt::QuickTimeLibrary& qt();

  Value Call(const ObjectRef& object, std::string_view method, std::vector<Value> arguments = {}) {
    return host().Invoke(object, method, std::move(arguments));
  }
  Value CallByRef(const ObjectRef& object, std::string_view method, std::vector<Value>& arguments) {
    return host().InvokeByRef(object, method, arguments);
  }
  Value Get(const ObjectRef& object, std::string_view name) { return host().Get(object, name); }
  void Set(const ObjectRef& object, std::string_view name, const Value& value) {
    host().Set(object, name, value);
  }
  // Track `index` of `movie` as a QTTrackXKT.
  ObjectRef Track(const ObjectRef& movie, int32_t index);

  // Starts the host again with `options` (the plugin loaded into it).
  void Restart(HostOptions options);

  zelkqt::test::TempDir scratch;

 private:
  zelkqt::QuickTimeLibrary keeper_;  // keeps QuickTime loaded between hosts for the counts
  HMODULE module_ = nullptr;
  zelkqt::test::StandInCounts before_;
  size_t globalHandles_ = 0;
};

}  // namespace zelktest
