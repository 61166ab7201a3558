// What movieinspect registers: the classes in order with their data, the
// extension of Movie with its 65 methods, and the 12-byte method tables an
// older host reads.
#include "movie_inspect_test.h"

namespace zelktest {
namespace {

class Registration : public MovieInspectTest {};

// Must follow the order in which the plugin registers its classes, since the test compares whole
// sequences. A new class goes at its own place here, not at the end.
const char* const kClassOrder[] = {
    "QTTimeCodeCreationParametersXKT",
    "QTSampleDescriptionXKT",
    "QTVideoSampleDescriptionXKT",
    "QTSoundSampleDescriptionXKT",
    "QTSpriteSampleDescriptionXKT",
    "QTMusicSampleDescriptionXKT",
    "QTThreeDeeSampleDescriptionXKT",
    "QTFlashSampleDescriptionXKT",
    "QTTextSampleDescriptionXKT",
    "QTTrackXKT",
    "QTChapterTrackXKT",
    "QTTimeCodeXKT",
    "QTMetaDataXKT",
    "QTMetaDataItemXKT",
};

TEST_F(Registration, ClassesThenTheMovieExtensionInOrder) {
  std::vector<std::string> registered;
  // Other host events are passed over, so calls made between two registrations do not disturb the
  // comparison.
  for (const auto& event : host().Events())
    if (event.kind == zelk::simhost::HostEvent::Kind::kCall &&
        (event.routine == "PluginRegisterClass" || event.routine == "PluginRegisterClassExtension"))
      registered.push_back(event.detail);
  std::vector<std::string> expected(std::begin(kClassOrder), std::end(kClassOrder));
  expected.push_back("movie");
  EXPECT_EQ(registered, expected);
  EXPECT_EQ(host().PluginInterfaceVersion(), 9);
}

TEST_F(Registration, OlderHostsReadCompactTablesWithSettersKept) {
  // Each version gets a host of its own through Restart, so the lookups and the movie object are
  // made anew inside the loop and must not be kept across passes.
  for (double version : {5.8, 2007.04}) {
    Restart({.version = version});
    const zelk::simhost::ClassInfo* track = host().FindClass("QTTrackXKT");
    ASSERT_NE(track, nullptr) << version;
    EXPECT_EQ(track->methods.size(), 52u);
    const auto* movie = host().FindClass("Movie");
    size_t added = 0, assignable = 0;
    // Movie can also hold methods that did not come from this plugin, so only those whose plugin
    // name contains movieinspect are counted.
    for (const auto& m : movie->methods)
      if (m.plugin.find("movieinspect") != std::string::npos) {
        ++added;
        // A second routine marks a method that can also be assigned to; the comparison adds 1 for
        // such a method and 0 for the rest.
        assignable += m.secondRoutine != nullptr;
      }
    EXPECT_EQ(added, 65u) << version;
    EXPECT_EQ(assignable, 14u) << version;
    size_t trackSetters = 0;
    for (const auto& m : track->methods) trackSetters += m.secondRoutine != nullptr;
    EXPECT_EQ(trackSetters, 10u) << version;
    // A getter method with a setter still works through the compact record.
    ObjectRef movieObject = Open(Peers()->video);
    Set(movieObject, "TimeXKT", 60);
    EXPECT_EQ(Get(movieObject, "TimeXKT").AsInteger(), 60) << version;
  }
}

TEST_F(Registration, TimeCodeParametersStartWithTheirDefaultsAndReleaseTheirStrings) {
  ObjectRef parameters = host().New("QTTimeCodeCreationParametersXKT");
  const struct {
    const char* property;
    Value value;
  } defaults[] = {
      {"Height", 20},
      {"FrameDuration", 100},
      {"NumberOfFrames", 30},
      {"DropFrames", true},
      {"UseTimeCode", true},
      {"Use24Hours", true},
      {"TimeScale", 2997},
      {"DisplayBelowVideo", true},
      {"DisplayTimeCode", false},
      {"FontFace", -1},
      {"FontSize", -1},
      {"FontBackColor", 0xFFFFFF},
      {"SourceName", Value("XKT Zelkon Plugin", 0x600)},
      {"FontName", Value("Monaco", 0x600)},
  };
  for (const auto& d : defaults) EXPECT_EQ(Get(parameters, d.property), d.value) << d.property;
  // States the encoding on its own, so the check does not depend on how Value compares two
  // strings.
  EXPECT_EQ(Get(parameters, "FontName").Encoding(), 0x600u);
  // FontName is assigned before Close while SourceName keeps its default, so Close has to drop a
  // replaced string as well as an original one.
  Set(parameters, "FontName", "Geneva");
  Call(parameters, "Close");
  EXPECT_TRUE(SameAnswer(Get(parameters, "SourceName"), kNilString));
  EXPECT_TRUE(SameAnswer(Get(parameters, "FontName"), kNilString));
}

}  // namespace
}  // namespace zelktest
