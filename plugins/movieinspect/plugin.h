// What every file of the plugin shares: host routines reached lazily by
// their contract, the plugin's QuickTime binding, the classes in
// registration order and where each finds its instance data.
#pragma once

#include <zelkqt/quicktime_calls.h>

#include <cstdint>
#include <span>

#include "zelk/binding.h"
#include "zelk/records.h"

namespace movieinfo {

namespace abi = zelk::abi;
using zelk::HostObject;
using zelk::HostString;

// A host routine by its contract, looked up on first use and kept (every
// routine of this plugin binds lazily); missing: the contract's answer.
template <abi::HostRoutine C, class... A>
typename C::Result Host(A... arguments) {
  return zelk::CallHost<C, abi::Binding::kLazy>(arguments...);
}

// The plugin's QuickTime, bound on the first call that needs it.
inline zelkqt::QuickTimeLibrary& QT() { return zelkqt::QuickTimeLibrary::Process(); }

// The registered classes, in registration order.
enum class ClassId {
  kTimeCodeCreationParameters,
  kSampleDescription,
  kVideoSampleDescription,
  kSoundSampleDescription,
  kSpriteSampleDescription,
  kMusicSampleDescription,
  kThreeDeeSampleDescription,
  kFlashSampleDescription,
  kTextSampleDescription,
  kTrack,
  kChapterTrack,
  kTimeCode,
  kMetaData,
  kMetaDataItem,
  kCount
};

// The class record the host read; its word 4 holds the data offset.
zelk::ClassDefinition& ClassRecord(ClassId id);

// The instance data of `object` as class `id` lays it out (subclasses
// without data of their own pass their base class).
template <class T>
T& DataOf(HostObject object, ClassId id) {
  return *reinterpret_cast<T*>(static_cast<char*>(object) + ClassRecord(id).instanceDataOffset);
}

// The QuickTime movie a host Movie object wraps; null for nil or none.
inline zelkqt::Movie MovieOf(HostObject movie) {
  return movie == nullptr ? nullptr : Host<abi::GetMovieMovie>(movie);
}

// The members of each class, defined beside its routines.
struct ClassMembers {
  std::span<const zelk::PropertyDefinition> properties{};
  std::span<const zelk::MethodDefinition> methods{};
  void (*constructor)(HostObject) = nullptr;
  void (*destructor)(HostObject) = nullptr;
};
ClassMembers TimeCodeCreationParametersMembers();
ClassMembers SampleDescriptionMembers(ClassId id);  // the base class and its seven subclasses
ClassMembers TrackMembers();
ClassMembers ChapterTrackMembers();
ClassMembers TimeCodeMembers();
ClassMembers MetaDataMembers();
ClassMembers MetaDataItemMembers();
std::span<const zelk::MethodDefinition> MovieExtensionMethods();

}  // namespace movieinfo
