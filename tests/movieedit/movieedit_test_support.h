// A host with the movieedit plugin loaded and QuickTime where the plugin
// finds it; at the end neither the host nor QuickTime has anything left:
// no object, string, movie, track, user data list, edit state, handle or
// open movie file. Movie files come from ffmpeg and are judged by ffprobe.
#pragma once

#include <zelkqt/stand_in_control.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "quicktime_test_support.h"

namespace movieedit_test {

using zelktest::Host;
using zelktest::HostOptions;
using zelktest::Nil;
using zelktest::ObjectRef;
using zelktest::Value;

class MovieEditTest : public zelktest::HostTest {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override;

  // A new host of these options with the plugin loaded; QuickTime is found
  // in the system directory unless `withQuickTime` is false.
  void Start(HostOptions options = {}, bool withQuickTime = true);

  Value Call(std::string_view method, std::vector<Value> arguments = {}) {
    return host().Call(method, std::move(arguments));
  }
  Value Invoke(const ObjectRef& object, std::string_view method,
               std::vector<Value> arguments = {}) {
    return host().Invoke(object, method, std::move(arguments));
  }
  Value Get(const ObjectRef& object, std::string_view property) {
    return host().Get(object, property);
  }
  void Set(const ObjectRef& object, std::string_view property, const Value& value) {
    host().Set(object, property, value);
  }

  ObjectRef Item(const std::string& path);
  // FolderItem(path).CreateMovie() / .OpenEditableMovie(); nil on failure.
  ObjectRef CreateMovie(const std::string& path);
  ObjectRef OpenMovie(const std::string& path);
  // The host's change counter of a Movie.
  int32_t ChangeCount(const ObjectRef& movie);

  // The stand-in's test controls, on the module the host bound.
  HMODULE QuickTimeModule() const { return module_; }

  zelkqt::test::TempDir dir;

 private:
  HMODULE module_ = nullptr;
  zelkqt::test::StandInCounts before_;
};

// ---- peers

// Tests that need ffmpeg and ffprobe skip when either is missing.
inline bool PeersMissing() { return !zelkqt::test::HavePeerTools(); }

bool Exists(const std::string& path);
// ffmpeg with these arguments after "-v error -y"; true on success.
bool Ffmpeg(const std::vector<std::string>& arguments);
// A movie of `seconds` of test video (mpeg4, 10 frames per second, a key
// frame every `gop` frames), `seconds` of stereo 44100 Hz 16-bit sound, or both.
enum class Clip { kVideo, kSound, kVideoAndSound };
std::string MakeClip(const std::string& path, Clip clip, double seconds = 2.0, int gop = 5);
// ffprobe -show_entries `entries` of `path` as "key=value" lines.
std::string Probe(const std::string& path, const std::string& entries,
                  const std::vector<std::string>& extra = {});
// The value of `key` in the first line of `probed` that has it, or "".
std::string Field(const std::string& probed, const std::string& key);
// Whether ffmpeg decodes every frame of `path` without an error.
bool Decodes(const std::string& path);
// Top-level atom types of a movie file, in file order.
std::vector<std::string> TopLevelAtoms(const std::string& path);

}  // namespace movieedit_test
