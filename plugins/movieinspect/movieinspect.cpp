// movieinspect: the fourteen classes and the extension of the host class
// Movie, in registration order, and the entry sequence.
//
// Registration goes under every host; hosts older than 5.9 receive each
// method table as 12-byte records (RegisterDefinition). QuickTime is bound
// by the first call that needs it, not here.
#include "plugin.h"
#include "zelk/declared.h"
#include "zelk/registration.h"

namespace movieinfo {
namespace {

constexpr int32_t kInterfaceVersion = 9;

struct ClassEntry {
  ClassId id;
  const char* name;
  const char* superclass;
  uint32_t instanceDataSize;  // bytes; 0 for subclasses that use their base class's block
};

// The class table, in registration order.
constexpr ClassEntry kClassTable[] = {
    {ClassId::kTimeCodeCreationParameters, "QTTimeCodeCreationParametersXKT", nullptr, 84},
    {ClassId::kSampleDescription, "QTSampleDescriptionXKT", nullptr, 168},
    {ClassId::kVideoSampleDescription, "QTVideoSampleDescriptionXKT", "QTSampleDescriptionXKT", 0},
    {ClassId::kSoundSampleDescription, "QTSoundSampleDescriptionXKT", "QTSampleDescriptionXKT", 0},
    {ClassId::kSpriteSampleDescription, "QTSpriteSampleDescriptionXKT", "QTSampleDescriptionXKT",
     0},
    {ClassId::kMusicSampleDescription, "QTMusicSampleDescriptionXKT", "QTSampleDescriptionXKT", 0},
    {ClassId::kThreeDeeSampleDescription, "QTThreeDeeSampleDescriptionXKT",
     "QTSampleDescriptionXKT", 0},
    {ClassId::kFlashSampleDescription, "QTFlashSampleDescriptionXKT", "QTSampleDescriptionXKT", 0},
    {ClassId::kTextSampleDescription, "QTTextSampleDescriptionXKT", "QTSampleDescriptionXKT", 0},
    {ClassId::kTrack, "QTTrackXKT", nullptr, 12},
    {ClassId::kChapterTrack, "QTChapterTrackXKT", "QTTrackXKT", 0},
    {ClassId::kTimeCode, "QTTimeCodeXKT", nullptr, 28},
    {ClassId::kMetaData, "QTMetaDataXKT", nullptr, 16},
    {ClassId::kMetaDataItem, "QTMetaDataItemXKT", nullptr, 24},
};
static_assert(std::size(kClassTable) == size_t(ClassId::kCount));

ClassMembers MembersOf(ClassId id) {
  switch (id) {
    case ClassId::kTimeCodeCreationParameters:
      return TimeCodeCreationParametersMembers();
    case ClassId::kTrack:
      return TrackMembers();
    case ClassId::kChapterTrack:
      return ChapterTrackMembers();
    case ClassId::kTimeCode:
      return TimeCodeMembers();
    case ClassId::kMetaData:
      return MetaDataMembers();
    case ClassId::kMetaDataItem:
      return MetaDataItemMembers();
    default:
      return SampleDescriptionMembers(id);
  }
}

// The records the host keeps pointers into, filled at entry.
zelk::ClassDefinition9 gClassRecords[size_t(ClassId::kCount)];
zelk::ClassDefinition9 gMovieExtension;

// The class whose data a subclass without its own uses.
ClassId DataClassOf(ClassId id) {
  if (id == ClassId::kChapterTrack) return ClassId::kTrack;
  const bool sampleSubclass = id > ClassId::kSampleDescription && id < ClassId::kTrack;
  return sampleSubclass ? ClassId::kSampleDescription : id;
}

}  // namespace

zelk::ClassDefinition& ClassRecord(ClassId id) {
  return gClassRecords[size_t(DataClassOf(id))].common;
}

}  // namespace movieinfo

ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  using namespace movieinfo;
  zelk::SetHostResolver(resolver);
  zelk::CallHost<abi::RegisterPluginVersion>(kInterfaceVersion);
  Host<abi::EnterMovies>();
  for (const ClassEntry& entry : kClassTable) {
    const ClassMembers members = MembersOf(entry.id);
    zelk::ClassDefinition9& record = gClassRecords[size_t(entry.id)];
    record = zelk::ClassRecord9({.name = entry.name,
                                 .superclass = entry.superclass,
                                 .instanceDataSize = entry.instanceDataSize,
                                 .constructor = members.constructor,
                                 .destructor = members.destructor,
                                 .properties = members.properties,
                                 .methods = members.methods});
    zelk::RegisterDefinition(&record);
  }
  gMovieExtension = zelk::ClassRecord9({.name = "movie", .methods = MovieExtensionMethods()});
  zelk::RegisterExtension(&gMovieExtension);
}
