// What movieedit registers, in order, under which hosts; and that it
// registers everything without QuickTime.
#include "movieedit_test_support.h"

namespace movieedit_test {
namespace {

// The tests compare this list as a whole, so the order counts as much as the entries. A new class
// or method in the plugin has to be added here at the position where it is registered.
const std::vector<std::string> kEverything = {
    "class QT3DAudio",
    "class QTEffect",
    "class QTEffectSequence",
    "class QTUserData",
    "class QTTrack",
    "class QTVideoTrack",
    "class QTGraphicsExporter",
    "class QTSoundTrack",
    "class EditableMovie",
    "class extension MoviePlayer",
    "class extension FolderItem",
    "method GetQTGraphicsExporter(format as string) As QTGraphicsExporter",
    "method GetQTSMPTEEffect(Id as integer) As QTEffect",
    "method GetQTCrossFadeEffect() As QTEffect",
};

struct GateCase {
  const char* name;
  double version;
  bool builtApplication;
  bool registers;
};

class GateTest : public MovieEditTest, public testing::WithParamInterface<GateCase> {
 protected:
  // Left empty so that no default host is started; the test body calls Start itself with the
  // version and kind of its case.
  void SetUp() override {}
};

TEST_P(GateTest, RegistersEverythingOrNothing) {
  Start({.version = GetParam().version, .builtApplication = GetParam().builtApplication});
  // Start loads the plugin last, so back() is its entry.
  const auto& registered = host().Plugins().back().registrations;
  EXPECT_EQ(registered, GetParam().registers ? kEverything : std::vector<std::string>{});
  EXPECT_EQ(host().PluginInterfaceVersion(), 9);
  EXPECT_TRUE(host().Problems().empty()) << zelktest::Lines(host().Problems());
}

// The cases sit on both sides of each limit. In the environment 5.9 registers and 5.8 does not; in
// a built application 2007.04 registers while 6.0 does not, although the same 6.0 does in the
// environment.
INSTANTIATE_TEST_SUITE_P(Hosts, GateTest,
                         testing::Values(GateCase{"v2007_04_in_the_environment", 2007.04, false,
                                                  true},
                                         GateCase{"v2007_04_built", 2007.04, true, true},
                                         GateCase{"v2008_in_the_environment", 2008.0, false, true},
                                         GateCase{"v6_0_in_the_environment", 6.0, false, true},
                                         GateCase{"v6_0_built", 6.0, true, false},
                                         GateCase{"v5_9_in_the_environment", 5.9, false, true},
                                         GateCase{"v5_8_in_the_environment", 5.8, false, false},
                                         GateCase{"v5_5_in_the_environment", 5.5, false, false},
                                         GateCase{"v5_5_built", 5.5, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class WithoutQuickTimeTest : public MovieEditTest {
 protected:
  // Replaces the default SetUp, which would start a host with QuickTime. After a skip GoogleTest
  // still calls TearDown, which compares no counts because module_ is null.
  void SetUp() override {
    // The binding would find a QuickTime.qts an earlier test loaded into this process.
    if (GetModuleHandleA("QuickTime.qts") != nullptr) GTEST_SKIP() << "QuickTime already loaded";
    Start({}, /*withQuickTime=*/false);
  }
};

TEST_F(WithoutQuickTimeTest, EverythingIsRegisteredAndNoMovieIsMade) {
  // The same full list is expected as with QuickTime: its absence shows when a movie is made, not
  // at registration.
  EXPECT_EQ(host().Plugins().back().registrations, kEverything);
  const std::string path = dir / "new.mov";
  EXPECT_FALSE(CreateMovie(path));
  EXPECT_FALSE(Exists(path)) << "nothing is written";
}

TEST_F(MovieEditTest, HostWithoutMoviesGetsNoMovies) {
  // SetUp has already started a default host; this starts another, with QuickTime still to be
  // found but movies switched off in the host.
  Start({.moviesAvailable = false});
  EXPECT_FALSE(CreateMovie(dir / "new.mov"));
}

// The class table as host code sees it: superclasses, data sizes and a
// declaration of each kind.
TEST_F(MovieEditTest, ClassesHaveTheirSuperclassesAndDataSizes) {
  struct Row {
    const char* name;
    const char* superclass;
    uint32_t dataSize;
  };
  for (const Row& row :
       {Row{"QT3DAudio", "", 84}, Row{"QTEffect", "", 8}, Row{"QTEffectSequence", "", 68},
        Row{"QTUserData", "", 4}, Row{"QTTrack", "", 8}, Row{"QTVideoTrack", "QTTrack", 84},
        Row{"QTGraphicsExporter", "", 4}, Row{"QTSoundTrack", "QTTrack", 36},
        Row{"EditableMovie", "Movie", 32}}) {
    const auto* cls = host().FindClass(row.name);
    // Fatal, because the next lines read through the pointer.
    ASSERT_NE(cls, nullptr) << row.name;
    EXPECT_EQ(cls->superclassName, row.superclass) << row.name;
    EXPECT_EQ(cls->dataSize, row.dataSize) << row.name;
  }
  const auto* video = host().FindClass("QTVideoTrack");
  // Also fatal: front() and back() need a list that is not empty.
  ASSERT_EQ(video->constants.size(), 39u);
  EXPECT_EQ(video->constants.front().name, "CodecNone");
  // The constant's value is kept as declaration text, so the quotes are part of it and so is the
  // trailing space that fills the code to four characters.
  EXPECT_EQ(video->constants.front().value, "\"raw \"");
  EXPECT_EQ(video->constants.back().name, "DepthMillionsPlus");
  EXPECT_STREQ(video->record->word15, "");
}
}  // namespace
}  // namespace movieedit_test
