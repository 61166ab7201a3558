// Movie files as host code reads them through the movie information plugin:
// a host with the plugin loaded opens the bytes as a Movie, then reads what
// the file says through the plugin's members, called by their declarations:
// each track's sample descriptions of every kind and all their readable
// properties, its time codes, the chapter texts, and the movie's and
// tracks' metadata (items, keys and values). The host's audit must be clean
// when each run ends: a leaked object or a problem aborts.
#include <unistd.h>
#include <zelkwin32/control.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zelk/simhost/exceptions.h"
#include "zelk/simhost/host.h"
#include "zelk/simhost/movies.h"

namespace {

using zelk::simhost::ClassInfo;
using zelk::simhost::Host;
using zelk::simhost::HostException;
using zelk::simhost::Nil;
using zelk::simhost::ObjectRef;
using zelk::simhost::Value;

constexpr int kTracks = 4;        // tracks read per movie
constexpr int kDescriptions = 3;  // sample descriptions read per track
constexpr int kItems = 16;        // metadata items walked per container

const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/zelk-movie-reading-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    return std::string(name);
  }();
  return folder;
}

// A host with the plugin loaded, kept for a few runs: the host remembers
// every object it ever made, so that its audit slows as it ages. The last
// one is left at exit, when the kernel stand-in's modules are already gone.
Host& TheHost() {
  static Host* host = nullptr;
  static int runs = 0;
  if (host == nullptr || ++runs % 64 == 0) {
    delete host;
    zelkwin32::SetSystemDirectory(ZELK_QUICKTIME_DIR);
    host = new Host;
    host->LoadPlugin(std::string(ZELK_PLUGIN_DIR) + "/movieinspect.so");
  }
  return *host;
}

class Reader {
 public:
  explicit Reader(Host& host) : host_(host) {}

  // A member called by its declaration; an exception the plugin raised is an
  // answer like any other.
  Value Call(const ObjectRef& object, std::string_view method, std::vector<Value> arguments = {}) {
    try {
      return host_.Invoke(object, method, std::move(arguments));
    } catch (const HostException&) {
      return Value();
    }
  }
  ObjectRef CallForObject(const ObjectRef& object, std::string_view method,
                          std::vector<Value> arguments = {}) {
    Value v = Call(object, method, std::move(arguments));
    return v.IsObject() ? v.AsObject() : ObjectRef();
  }

  // Every readable property the object's class and its superclasses declare.
  void ReadProperties(const ObjectRef& object) {
    for (const ClassInfo* cls = host_.ClassOf(object.get()); cls != nullptr;
         cls = cls->superclass) {
      for (const auto& property : cls->properties) {
        if (!property.Readable()) continue;
        try {
          (void)host_.Get(object, property.name);
        } catch (const HostException&) {
        }
      }
    }
  }

  void ReadMetaData(const ObjectRef& owner) {
    ObjectRef meta = CallForObject(owner, "MetaDataXKT");
    if (!meta) return;
    (void)Call(meta, "CountItems");
    (void)Call(meta, "CountItemsWithKey", {Nil{}, Nil{}, Nil{}});
    (void)Call(meta, "GetPropertyString", {"fmts"});
    int i = 0;
    for (ObjectRef item = CallForObject(meta, "FirstItem"); item && i < kItems;
         item = CallForObject(meta, "NextItem"), ++i) {
      (void)Call(item, "GetString");
      (void)Call(item, "GetMemory");
      for (const char* property : {"key ", "keyf", "dtyp", "sfmt", "loc ", "name"}) {
        (void)Call(item, "GetPropertyString", {property});
        (void)Call(item, "GetPropertyMemory", {property});
      }
      ReadProperties(item);
      Value key = Call(item, "GetPropertyString", {"key "});
      if (key.IsString()) (void)Call(meta, "CountItemsWithKey", {Nil{}, Nil{}, key});
    }
    ReadProperties(meta);
  }

  void ReadChapters(const ObjectRef& chapters) {
    if (!chapters) return;
    ReadProperties(chapters);
    for (int32_t at : {0, 1, 599, 600, 6000, -1, INT32_MAX})
      (void)Call(chapters, "ChapterText", {at});
  }

  void ReadTimeCode(const ObjectRef& track) {
    for (const char* method : {"CurrentTimeCode", ""}) {
      ObjectRef code =
          *method ? CallForObject(track, method) : CallForObject(track, "TimeCodeAtTime", {0});
      if (!code) continue;
      ReadProperties(code);
      (void)Call(track, "TimeCodeToString", {code});
      (void)Call(track, "TimeCodeToFrameNumber", {code});
      (void)Call(track, "FrameNumberToTimeCode", {code});
      (void)Call(track, "TimeCodeToString", {code});
    }
  }

  void ReadTrack(const ObjectRef& track) {
    ReadProperties(track);
    (void)Call(track, "MediaType");
    Value count = Call(track, "MediaSampleDescriptionCount");
    const int32_t descriptions = count.IsInteger() ? count.AsInteger() : 0;
    for (int32_t i = 0; i <= descriptions + 1 && i <= kDescriptions; ++i) {
      for (const char* method : {"MediaSampleDescription", "MediaVideoSampleDescription",
                                 "MediaSoundSampleDescription", "MediaTextSampleDescription",
                                 "MediaThreeDeeSampleDescription", "MediaFlashSampleDescription",
                                 "MediaSpriteSampleDescription", "MediaMusicSampleDescription"}) {
        if (ObjectRef description = CallForObject(track, method, {i})) ReadProperties(description);
      }
    }
    ReadTimeCode(track);
    (void)Call(track, "HasChapterTrack");
    (void)Call(track, "IsChapterTrack");
    ReadChapters(CallForObject(track, "ChapterTrack"));
    ReadMetaData(track);
  }

  void ReadMovie(const ObjectRef& movie) {
    Value count = Call(movie, "TrackCountXKT");
    const int32_t tracks = count.IsInteger() ? count.AsInteger() : 0;
    for (int32_t i = 1; i <= tracks && i <= kTracks; ++i)
      if (ObjectRef track = CallForObject(movie, "GetTrackIndexXKT", {i})) ReadTrack(track);
    (void)Call(movie, "HasTimeCodeTrackXKT");
    (void)Call(movie, "TimeCodeDisplayedXKT");
    (void)Call(movie, "CurrentTimeCodeStringXKT");
    (void)Call(movie, "HasQTChapterTrackXKT");
    ReadChapters(CallForObject(movie, "ChapterTrackXKT"));
    ReadMetaData(movie);
  }

 private:
  Host& host_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Host& host = TheHost();
  const std::string input = Folder() + "/input.mov";
  if (std::FILE* file = std::fopen(input.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    std::abort();
  }
  {
    std::string error;
    ObjectRef movie = zelk::simhost::OpenMovie(host, input, &error);
    if (movie) Reader(host).ReadMovie(movie);
  }
  const std::vector<std::string> findings = host.Audit();
  if (!findings.empty()) {
    std::fprintf(stderr, "movie reading fuzz: the run left behind:\n");
    for (const std::string& finding : findings) std::fprintf(stderr, "  %s\n", finding.c_str());
    std::abort();
  }
  return 0;
}
