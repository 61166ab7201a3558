// The stand-in's entry points.
//
// theQuickTimeDispatcher(selector, words...) looks the selector up in the
// call tables, reads exactly the number of 32-bit words the table gives for
// it and runs the handler. Every handler sets the status GetMoviesError
// reports.
#include <zelkqt/stand_in_control.h>

#include <algorithm>
#include <cstdarg>
#include <iterator>
#include <mutex>
#include <unordered_map>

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
        if (ArgumentWords(call.selector) <= int(std::size(Args{}.words)))
          map.emplace(int32_t(call.selector), &call);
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
