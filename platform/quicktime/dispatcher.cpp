// The stand-in's entry points.
//
// theQuickTimeDispatcher(selector, words...) looks the selector up in the
// call tables, reads exactly the number of 32-bit words the table gives for
// it and runs the handler. Every handler sets the status GetMoviesError
// reports.
#include <zelkfaults/nth_event_fault.h>
#include <zelkqt/stand_in_control.h>

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "controllers/controller_calls.h"
#include "effects/atom_containers.h"
#include "effects/effect_calls.h"
#include "files/file_calls.h"
#include "files/movie_file.h"
#include "fonts/font_calls.h"
#include "images/compression_calls.h"
#include "images/image_calls.h"
#include "images/image_objects.h"
#include "images/picture_calls.h"
#include "media/media_calls.h"
#include "metadata/metadata_calls.h"
#include "metadata/user_data_calls.h"
#include "movies/movie_calls.h"
#include "objects.h"
#include "progress/progress.h"
#include "regions/region_calls.h"
#include "text/track_placement_calls.h"

#define ZELKQT_EXPORT extern "C" __attribute__((visibility("default")))

namespace zelkqt::standin {
namespace {

const Call* FindCall(int32_t selector) {
  static const std::unordered_map<int32_t, const Call*> index = [] {
    std::unordered_map<int32_t, const Call*> map;
    for (auto family : {SystemCalls(), FileCalls(), MovieCalls(), EditCalls(), TrackCalls(),
                        MediaCalls(), UserDataCalls(), FontCalls(), MetaDataCalls(),
                        TrackPlacementCalls(), ImageCalls(), RegionCalls(), CompressionCalls(),
                        ControllerCalls(), EffectCalls(), AtomContainerCalls(), PictureCalls()}) {
      for (const Call& call : family) {
        // A call asking for more words than Args holds is never dispatched.
        if (ArgumentWords(call.selector) <= int(std::size(Args{}.words))) {
          const bool added = map.emplace(int32_t(call.selector), &call).second;
          // Families choose their numbers apart; two calls on one selector
          // would leave one of them unreachable.
          assert(added && "two calls share a selector");
          (void)added;
        }
      }
    }
    return map;
  }();
  auto it = index.find(selector);
  return it == index.end() ? nullptr : it->second;
}

std::mutex& DispatchMutex() {
  static std::mutex m;
  return m;
}

// ---------------------------------------------------------------- injected faults

// Calls that give back or only report and so never fail: disposals, unlocks,
// closes and the status queries.
bool NeverFails(Selector s) {
  static const std::unordered_set<Selector> calls = {
      Selector::GetMoviesError,
      Selector::MemError,
      Selector::DisposeHandle,
      Selector::HUnlock,
      Selector::CloseMovieFile,
      Selector::DisposeMovie,
      Selector::DisposeMovieTrack,
      Selector::DisposeTrackMedia,
      Selector::DisposeMovieEditState,
      Selector::DisposeUserData,
      Selector::DisposeGWorld,
      Selector::UnlockPixels,
      Selector::KillPicture,
      Selector::DisposeRgn,
      selectors::QTMetaDataRelease,
      // The current port and pen: never fail in QuickTime either.
      Selector::GetGWorld,
      Selector::SetGWorld,
      Selector::GetPort,
      Selector::SetPort,
  };
  return calls.count(s) != 0;
}

// Calls whose answer is a status; the others answer a value or an object,
// which is 0 when they fail.
bool AnswersStatus(Selector s) {
  static const std::unordered_set<Selector> calls = {
      Selector::Gestalt,
      Selector::SetHandleSize,
      Selector::HLock,
      Selector::NativePathNameToFSSpec,
      Selector::FSSpecToNativePathName,
      Selector::CreateMovieFile,
      Selector::OpenMovieFile,
      Selector::NewMovieFromFile,
      Selector::AddMovieResource,
      Selector::UpdateMovieResource,
      Selector::DeleteMovieFile,
      Selector::ResolveAlias,
      Selector::UpdateMovie,
      Selector::LoadMovieIntoRam,
      Selector::InsertMovieSegment,
      Selector::InsertEmptyMovieSegment,
      Selector::ScaleMovieSegment,
      Selector::DeleteMovieSegment,
      Selector::UseMovieEditState,
      Selector::PutMovieOnScrap,
      Selector::InsertMediaIntoTrack,
      Selector::InsertTrackSegment,
      Selector::InsertEmptyTrackSegment,
      Selector::DeleteTrackSegment,
      Selector::ScaleTrackSegment,
      Selector::AddTrackReference,
      Selector::DeleteTrackReference,
      Selector::AddClonedTrackToMovie,
      Selector::GetTrackEdit,
      Selector::SetTrackSoundLocalizationSettings,
      Selector::QuadToQuadMatrix,
      Selector::GetTrackSoundLocalizationSettings,
      Selector::BeginMediaEdits,
      Selector::EndMediaEdits,
      Selector::AddMediaSample,
      Selector::GetMediaSample,
      Selector::GetMediaDataRefCount,
      Selector::GetMediaDataRef,
      Selector::NewUserData,
      Selector::GetUserData,
      Selector::AddUserData,
      Selector::RemoveUserData,
      Selector::GetUserDataText,
      Selector::AddUserDataText,
      Selector::RemoveUserDataText,
      Selector::ComponentCall,
      Selector::NewGWorld,
      Selector::UpdateGWorld,
      Selector::PictureToPackedDib,
      Selector::BitMapToRegion,
      selectors::TranslateMatrix,
      selectors::QTCopyMovieMetaData,
      selectors::QTCopyTrackMetaData,
      selectors::QTMetaDataGetItemCountWithKey,
      selectors::QTMetaDataGetNextItem,
      selectors::QTMetaDataAddItem,
      selectors::QTMetaDataRemoveItem,
      selectors::QTMetaDataRemoveItemsWithKey,
      selectors::QTMetaDataSetItem,
      selectors::QTMetaDataGetItemValue,
      selectors::QTMetaDataGetPropertyInfo,
      selectors::QTMetaDataGetProperty,
      selectors::QTMetaDataSetProperty,
      selectors::QTMetaDataGetItemPropertyInfo,
      selectors::QTMetaDataGetItemProperty,
      selectors::QTMetaDataSetItemProperty,
  };
  return calls.count(s) != 0;
}

// The family of a call: the middle bits of its selector.
int32_t FamilyOf(Selector s) { return (int32_t(s) >> 8) & 0xFFFF; }

// The one armed fault: a family (or any call, or the heap) and its count.
struct Fault {
  int32_t kind = kZelkQTAnyCall;
  zelkfaults::NthEventFault nth;
};

// Armed from ZELKQT_FAIL ("kind:n", kind a family number or a name of
// stand_in_control.h) when the stand-in loads, so that scripts can sweep.
Fault ArmedFromEnvironment() {
  Fault fault;
  const char* plan = std::getenv(kFailEnvironment);
  if (plan == nullptr) return fault;
  char* end = nullptr;
  const long kind = std::strtol(plan, &end, 0);
  if (end == plan || *end != ':') return fault;
  const long long n = std::strtoll(end + 1, nullptr, 10);
  fault.kind = int32_t(kind);
  fault.nth.Arm(n);
  return fault;
}

Fault& ArmedFault() {
  static Fault fault = ArmedFromEnvironment();
  return fault;
}

// Whether this call is the one to fail.
bool CallFails(Selector s) {
  Fault& fault = ArmedFault();
  if (fault.kind == kZelkQTHeap || NeverFails(s)) return false;
  if (fault.kind != kZelkQTAnyCall && fault.kind != FamilyOf(s)) return false;
  return fault.nth.Fails();
}

}  // namespace

int32_t Dispatch(Selector selector, std::initializer_list<uint32_t> words) {
  const Call* call = FindCall(int32_t(selector));
  if (call == nullptr || words.size() != size_t(ArgumentWords(selector)))
    return Fail(badComponentSelector);
  Args args;
  std::copy(words.begin(), words.end(), args.words);
  LastError() = noErr;
  return call->handler(args);
}

bool HeapAllocationFails() {
  Fault& fault = ArmedFault();
  return fault.kind == kZelkQTHeap && fault.nth.Fails();
}

}  // namespace zelkqt::standin

using namespace zelkqt;
using namespace zelkqt::standin;

ZELKQT_EXPORT int32_t theQuickTimeDispatcher(int32_t selector, ...) {
  std::lock_guard lock(DispatchMutex());
  const Call* call = FindCall(selector);
  if (call == nullptr) return Fail(badComponentSelector);
  Args args;
  va_list list;
  va_start(list, selector);
  for (int i = 0; i < ArgumentWords(call->selector); ++i) args.words[i] = va_arg(list, uint32_t);
  va_end(list);
  // Status queries report the previous call's status and keep it.
  if (call->selector != Selector::GetMoviesError && call->selector != Selector::MemError)
    LastError() = noErr;
  if (CallFails(call->selector))
    return AnswersStatus(call->selector) ? Fail(memFullErr) : FailAnswering(memFullErr, 0);
  return call->handler(args);
}

// Bound by the plugins but never called by them.
ZELKQT_EXPORT int32_t _CallComponent(int32_t, void*) { return badComponentSelector; }
ZELKQT_EXPORT int32_t _CallComponentFunctionWithStorage(void*, void*) {
  return badComponentSelector;
}

ZELKQT_EXPORT void ZelkQTSetVersion(int32_t version, int32_t present) {
  std::lock_guard lock(DispatchMutex());
  Version() = VersionAnswer{version, present != 0};
}
ZELKQT_EXPORT void ZelkQTFailMovieFileWrites(int32_t count, int32_t status) {
  std::lock_guard lock(DispatchMutex());
  FailNextMovieFileWrites(count, OSErr(status));
}
ZELKQT_EXPORT void ZelkQTSetProgressSink(ZelkQTProgressSink sink) {
  std::lock_guard lock(DispatchMutex());
  SetProgressSink(sink);
}
ZELKQT_EXPORT size_t ZelkQTLiveHandles() {
  std::lock_guard lock(DispatchMutex());
  return LiveHandles();
}
ZELKQT_EXPORT size_t ZelkQTLockedHandles() {
  std::lock_guard lock(DispatchMutex());
  return LockedHandles();
}
ZELKQT_EXPORT size_t ZelkQTLiveMovies() {
  std::lock_guard lock(DispatchMutex());
  return AllObjects().movies.size();
}
ZELKQT_EXPORT size_t ZelkQTLiveObjects() {
  std::lock_guard lock(DispatchMutex());
  return AllObjects().editStates.size() + AllObjects().ownLists.size() + LiveMetaDataReferences() +
         LiveWorlds() + LiveImageObjects();
}
ZELKQT_EXPORT size_t ZelkQTOpenMovieFiles() {
  std::lock_guard lock(DispatchMutex());
  return AllObjects().files.size();
}
// How settings dialogs answer from now on: 0 accept as set, 1 cancel, 2
// accept with the codec, depth and quality given, -1 as ZELKQT_DIALOG says.
ZELKQT_EXPORT void ZelkQTAnswerDialogs(int32_t answer, uint32_t codecType, int32_t depth,
                                       uint32_t quality) {
  std::lock_guard lock(DispatchMutex());
  if (answer < 0) {
    SetDialogAnswer(std::nullopt);
    return;
  }
  DialogAnswer a;
  a.cancel = answer == 1;
  a.withSettings = answer == 2;
  a.codecType = codecType;
  a.depth = depth;
  a.quality = quality;
  SetDialogAnswer(a);
}
ZELKQT_EXPORT void ZelkQTFailNthCall(int32_t kind, int64_t n) {
  std::lock_guard lock(DispatchMutex());
  ArmedFault().kind = kind;
  ArmedFault().nth.Arm(n);
}
ZELKQT_EXPORT int64_t ZelkQTFaultEvents() {
  std::lock_guard lock(DispatchMutex());
  return ArmedFault().nth.events;
}
