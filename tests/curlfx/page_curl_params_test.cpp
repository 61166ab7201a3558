// PageCurlParams: its registration, its write-only properties and the
// references it holds.
#include <string>
#include <vector>

#include "curl_test.h"

namespace zelktest {
namespace {

using zelk::simhost::HostError;

// Checks what curlfx registers and how a settings object counts its references. The table lists
// name and type in registration order: one test compares it index by index with the class record,
// another uses just the names to try reading. The lifetime tests compare reference counts before
// and after a property is replaced or the settings object is released.
const char* const kProperties[][2] = {
    {"CurlColor", "Color"},
    {"BackColor", "Color"},
    {"UseOriginalBackground", "Boolean"},
    {"BackgroundPicture", "Picture"},
    {"AutomaticCurlBackShading", "Boolean"},
    {"CurlBackShadingLightness", "Double"},
};

// Start loads curlfx last, so Plugins().back() is its entry. Versions 4.0 and 5.2 expect the
// interface ahead of the class, 5.5 and 2007.04 expect just class and method, and 3.9 expects
// nothing.
TEST_F(CurlTest, RegistersTheInterfaceWhereNeededThenTheClassThenPageCurl) {
  const std::string method =
      "method PageCurl(src as Picture,cornerNumber as Integer,params as PageCurlParams) as Picture";
  for (double version : {4.0, 5.2, 5.5, 2007.04}) {
    Start({.version = version});
    std::vector<std::string> expected = {"class PageCurlParams", method};
    if (version < 5.5) expected.insert(expected.begin(), "interface IProgressHandler");
    EXPECT_EQ(host().Plugins().back().registrations, expected) << "version " << version;
  }
  Start({.version = 3.9});
  EXPECT_TRUE(host().Plugins().back().registrations.empty());
}

TEST_F(CurlTest, ClassRecordHasSixWriteOnlyPropertiesAndTheConstructor) {
  const auto* cls = host().FindClass("PageCurlParams");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->superclass, nullptr);
  EXPECT_EQ(cls->constructor, nullptr);
  EXPECT_NE(cls->destructor, nullptr);
  EXPECT_EQ(cls->record->version, 8u);
  // Must stop the test on a mismatch, since the loop indexes kProperties by the class's own
  // property count.
  ASSERT_EQ(cls->properties.size(), std::size(kProperties));
  for (size_t i = 0; i < cls->properties.size(); ++i) {
    const auto& p = cls->properties[i];
    EXPECT_EQ(p.name, kProperties[i][0]);
    EXPECT_EQ(p.type, kProperties[i][1]);
    EXPECT_EQ(p.flags, 0u);
    EXPECT_EQ(p.getter, nullptr) << p.name;
    EXPECT_NE(p.setter, nullptr) << p.name;
    EXPECT_EQ(p.param, 0);
  }
  // The constructor with arguments is an ordinary method named after the class, which is why the
  // record's constructor slot is null above.
  ASSERT_EQ(cls->methods.size(), 1u);
  EXPECT_EQ(cls->methods[0].text,
            "PageCurlParams(opacity as Double,horizontal as Boolean,selection as Rect,progress as "
            "IProgressHandler)");
  EXPECT_EQ(cls->methods[0].flags, 0u);
}

TEST_F(CurlTest, PropertiesCanBeSetButNotRead) {
  ObjectRef params = Params();
  for (const auto& [name, type] : kProperties)
    EXPECT_THROW(host().Get(params, name), HostError) << name;
}

TEST_F(CurlTest, ConstructorHoldsSelectionAndProgressUntilDestroyed) {
  ObjectRef rect = NewRect(1, 2, 3, 4);
  ProgressRecorder recorder(host());
  void* handler = recorder.value().Object();
  ObjectRef params = Params(3.0, true, Value(rect), recorder.value());
  // One reference belongs to the test's rect and one to params; the temporary Values are gone by
  // the end of the statement above.
  EXPECT_EQ(host().ReferenceCount(rect.get()), 2);
  EXPECT_EQ(host().ReferenceCount(handler), 2);
  params.Reset();
  EXPECT_EQ(host().ReferenceCount(rect.get()), 1);
  EXPECT_EQ(host().ReferenceCount(handler), 1);
}

TEST_F(CurlTest, BackgroundPictureHoldsOnlyTheLatestPicture) {
  ObjectRef first = Solid(4, 4, 0), second = Solid(4, 4, 0);
  ObjectRef params = Params();
  host().Set(params, "BackgroundPicture", Value(first));
  host().Set(params, "BackgroundPicture", Value(second));
  // Replacing the picture must release the old one: first is back to the test's own reference,
  // while second has that plus the setting's.
  EXPECT_EQ(host().ReferenceCount(first.get()), 1);
  EXPECT_EQ(host().ReferenceCount(second.get()), 2);
  host().Set(params, "BackgroundPicture", Value(Nil{}));
  EXPECT_EQ(host().ReferenceCount(second.get()), 1);
  // Set again so that params.Reset() has a picture to release; the nil assignment had already
  // dropped it.
  host().Set(params, "BackgroundPicture", Value(second));
  params.Reset();
  EXPECT_EQ(host().ReferenceCount(first.get()), 1);
  EXPECT_EQ(host().ReferenceCount(second.get()), 1);
}

TEST_F(CurlTest, SettingTheSameBackgroundTwiceKeepsItAlive) {
  ObjectRef picture = Solid(4, 4, 0);
  // Keeps the address for the IsLive checks after picture.Reset() has given up the test's
  // reference.
  void* raw = picture.get();
  ObjectRef params = Params();
  host().Set(params, "BackgroundPicture", Value(picture));
  // The second call must leave the setting with exactly one reference. One too few and the picture
  // dies at picture.Reset(); one too many and it outlives params.Reset().
  host().Set(params, "BackgroundPicture", Value(picture));
  picture.Reset();
  EXPECT_TRUE(host().IsLive(raw)) << "held by the settings alone";
  params.Reset();
  EXPECT_FALSE(host().IsLive(raw));
}

}  // namespace
}  // namespace zelktest
