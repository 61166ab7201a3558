// What the stand-in's calls share: the objects behind the opaque handles,
// the last status, the decoded arguments of a call, the form of a family's
// call table and the system calls every family relies on.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "model.h"

namespace zelkqt::standin {

// ---------------------------------------------------------------- status

// The status GetMoviesError reports: set by every call.
OSErr& LastError();
inline int32_t Fail(OSErr code) {
  LastError() = code;
  return code;
}
// For calls that answer a value rather than a status: the error is set and
// the caller reads `answer` (0, or -1 where the call says so).
inline int32_t FailAnswering(OSErr code, int32_t answer) {
  LastError() = code;
  return answer;
}

// What the 'qtim' query answers (tests change it).
struct VersionAnswer {
  int32_t version;
  bool present;
};
VersionAnswer& Version();

// ---------------------------------------------------------------- objects

struct OpenFile {
  std::string path;
  int8_t permission = fsRdPerm;
};

struct EditSnapshot {
  uint32_t movieId = 0;
  std::unique_ptr<MovieState> copy;
};

// Opaque handles are ids that are never reused, so that a disposed object
// is told apart from a live one. Movies, lists made alone and edit states
// are owned here; tracks, media, handlers, lists and time bases of movies
// are borrowed and forgotten when their owner goes.
enum class Kind { Movie, Track, Media, Handler, UserData, TimeBase, EditState, Count };

struct Objects {
  uint32_t nextId = 0x10000;
  std::unordered_map<uint32_t, std::unique_ptr<MovieState>> movies;
  std::unordered_map<const MovieState*, uint32_t> movieIds;
  std::unordered_map<uint32_t, std::pair<Kind, void*>> borrowed;
  std::unordered_map<const void*, uint32_t> borrowedIds[int(Kind::Count)];
  std::unordered_map<uint32_t, std::unique_ptr<UserDataList>> ownLists;
  std::unordered_map<uint32_t, std::unique_ptr<EditSnapshot>> editStates;
  std::map<int16_t, OpenFile> files;
  int16_t nextFileRef = 1;
  std::unique_ptr<MovieState> scrap;
};

// Every object the stand-in keeps between calls.
Objects& AllObjects();
uint32_t NewId();

template <typename T>
T* AsHandle(uint32_t id) {
  return reinterpret_cast<T*>(uintptr_t(id));
}
inline int32_t Word(const void* handle) { return int32_t(uintptr_t(handle)); }

// The id of a borrowed object, made on first use.
uint32_t IdOf(Kind kind, void* object);
void Forget(Kind kind, const void* object);
template <typename T>
T* Borrowed(Kind kind, uint32_t id) {
  auto it = AllObjects().borrowed.find(id);
  if (it == AllObjects().borrowed.end() || it->second.first != kind) return nullptr;
  return static_cast<T*>(it->second.second);
}
void ForgetMedia(MediaState* media);
void ForgetTrack(TrackState* track);

Movie NewMovieHandle(std::unique_ptr<MovieState> movie);
MovieState* FindMovie(uint32_t id);
Movie MovieHandleOf(const MovieState* movie);
void DisposeMovieState(uint32_t id);
void RemoveTrack(MovieState& movie, TrackState* track);

// ---------------------------------------------------------------- movie helpers

std::unique_ptr<MovieState> EmptyMovie(bool active);
void Touch(MovieState& movie);           // changed, with a new modification time
void SetTime(MovieState& m, int64_t t);  // within [0, duration]
uint64_t TrackDataSize(const TrackState& track, TimeValue start, TimeValue duration);
inline int32_t Clamp32(uint64_t v) { return int32_t(std::min<uint64_t>(v, INT32_MAX)); }

// ---------------------------------------------------------------- calls

// The arguments of one call, 32-bit words in order, read as what the call
// passes in each word. Objects that are not alive read as null.
struct Args {
  uint32_t words[16] = {};  // the most any call takes
  int32_t Int32At(int i) const { return int32_t(words[i]); }
  uint32_t UInt32At(int i) const { return words[i]; }
  int16_t Int16At(int i) const { return int16_t(words[i]); }  // a 16-bit value widened to a word
  template <typename T>
  T* PointerAt(int i) const {
    return reinterpret_cast<T*>(uintptr_t(words[i]));
  }
  MovieState* MovieAt(int i) const { return FindMovie(words[i]); }
  TrackState* TrackAt(int i) const { return Borrowed<TrackState>(Kind::Track, words[i]); }
  MediaState* MediaAt(int i) const { return Borrowed<MediaState>(Kind::Media, words[i]); }
  Handle HandleAt(int i) const { return PointerAt<char*>(i); }
};

template <typename T>
void Put(T* out, T value) {
  if (out != nullptr) *out = value;
}

using Handler = int32_t (*)(const Args&);
struct Call {
  Selector selector;  // its top byte: the argument words the call takes
  Handler handler;
};

// Runs another call of the stand-in from inside a call, as if it had been
// dispatched with these argument words (the movie controllers edit movies so).
int32_t Dispatch(Selector selector, std::initializer_list<uint32_t> words);

// The calls of the system and of memory handles, shared by all families;
// each family's calls are in its own folder's header.
std::span<const Call> SystemCalls();

}  // namespace zelkqt::standin
