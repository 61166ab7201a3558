// A stand-in movie plugin: it uses the host's strings, folder items, memory
// blocks, movies, players and exceptions as the movie plugins do, and
// reports what it finds, so that tests can drive the host through it.
//
// It registers global methods that take and give Strings (one ByRef), the
// class ProbeMovie (superclass Movie; its data follows the host's part, and
// each Edit() adds one to the host's change counter 16 bytes before it)
// with String properties and constants, and extensions of FolderItem,
// Movie and MoviePlayer.
#include <zelkqt/quicktime_calls.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "zelk/binding.h"
#include "zelk/host_routines.h"
#include "zelk/records.h"
#include "zelk/registration.h"

namespace {

using zelk::HostSlot;
using Object = void*;

HostSlot<Object(const char*, int32_t)> gBuildString{"ZELKBuildString"};
HostSlot<void(Object)> gLockString{"ZELKLockString"};
HostSlot<void(Object)> gUnlockString{"ZELKUnlockString"};
HostSlot<const char*(Object)> gCString{"StringGetCString"};
HostSlot<uint32_t(Object)> gToOSType{"StringToOSType"};
HostSlot<Object(Object, uint32_t)> gConvertString{"ZELKConvertString"};
HostSlot<void(Object, uint32_t)> gSetEncoding{"ZELKSetStringEncoding"};
HostSlot<uint32_t(const char*)> gFontEncoding{"ZELKGetFontEncoding"};
HostSlot<Object(Object)> gPathFromFolderItem{"ZELKpathFromFolderItem"};
HostSlot<Object(const char*)> gFolderItemFromPath{"FolderItemFromPath"};
HostSlot<Object(int32_t)> gNewMemoryBlock{"newMemoryBlock"};
HostSlot<uint8_t*(Object)> gMemoryBlockPtr{"memoryBlockGetPtr"};
HostSlot<zelkqt::Movie(Object)> gGetMovieMovie{"getMovieMovie"};
HostSlot<void(Object, zelkqt::Movie)> gSetMovieMovie{"ZELKSetMovieMovie"};
HostSlot<Object(Object)> gPlayerController{"getMoviePlayerController"};
HostSlot<void(Object)> gRaiseException{"RuntimeRaiseException"};
HostSlot<bool()> gInRuntime{"ZELKinRuntime"};
HostSlot<bool()> gEnterMovies{"ZELKenterMovies"};
HostSlot<void(zelk::ClassDefinition*)> gRegisterExtension{"PluginRegisterClassExtension"};

// Calls the slot's routine, or answers `missing` when the host lacks it.
template <class R, class... Params, class... Args>
R Call(HostSlot<R(Params...)>& slot, R missing, Args... args) {
  auto* routine = slot.Bind();
  return routine != nullptr ? routine(args...) : missing;
}
template <class... Params, class... Args>
void Call(HostSlot<void(Params...)>& slot, Args... args) {
  if (auto* routine = slot.Bind()) routine(args...);
}

zelkqt::QuickTimeLibrary& QuickTime() { return zelkqt::QuickTimeLibrary::Process(); }

// ---- Strings, read in place as the movie plugins read them ----

uint32_t Word(Object string, uint32_t offset) {
  uint32_t word;
  std::memcpy(&word, static_cast<const uint8_t*>(string) + offset, 4);
  return word;
}
const uint8_t* TextBuffer(Object string) {
  return reinterpret_cast<const uint8_t*>(uintptr_t{Word(string, 4)});
}
uint32_t ByteLength(Object string) { return Word(string, 12); }

Object Build(const std::string& text) {
  return Call(gBuildString, Object{}, text.data(), int32_t(text.size()));
}

// "length 5, length byte 5, zero byte 0, encoding 0x8000100" for a string
// (its bytes' count at byte 12, the buffer's first and last bytes, and its
// encoding word); "nil" for none.
Object DescribeString(Object s) {
  if (s == nullptr) return Build("nil");
  char text[120];
  std::snprintf(text, sizeof text, "length %u, length byte %u, zero byte %u, encoding 0x%X",
                ByteLength(s), TextBuffer(s)[0], TextBuffer(s)[ByteLength(s) + 1], Word(s, 8));
  return Build(text);
}

// ByRef: on success the old value is released and the converted string stored.
bool ConvertTo(Object s, uint32_t encoding, Object* result) {
  Object converted = Call(gConvertString, Object{}, s, encoding);
  if (converted == nullptr) return false;
  Call(gUnlockString, *result);
  *result = converted;
  return true;
}

Object MarkedAs(Object s, uint32_t encoding) {
  Object copy = s != nullptr
                    ? Call(gBuildString, Object{}, reinterpret_cast<const char*>(TextBuffer(s)) + 1,
                           int32_t(ByteLength(s)))
                    : Build("");
  Call(gSetEncoding, copy, encoding);
  return copy;
}

uint32_t SystemEncoding() { return Call(gFontEncoding, 0xFFFFFFFFu, "System"); }
uint32_t CodeOf(Object s) { return Call(gToOSType, 0u, s); }
Object TextOf(Object s) { return Build(Call(gCString, static_cast<const char*>(""), s)); }

Object gKept = nullptr;
void KeepString(Object s) {
  Call(gLockString, s);
  gKept = s;
}
void DropKeptString() {
  Call(gUnlockString, gKept);
  gKept = nullptr;
}
// Drops a reference the plugin never took: a plugin fault the host reports.
void DropString(Object s) { Call(gUnlockString, s); }

// ---- Folder items and memory blocks ----

Object PathOf(Object item) { return Call(gPathFromFolderItem, Object{}, item); }
Object ItemAt(Object path) {
  return Call(gFolderItemFromPath, Object{}, Call(gCString, static_cast<const char*>(""), path));
}

// A block whose byte i holds i & 255, or nil.
Object CountedBlock(int32_t size) {
  Object block = Call(gNewMemoryBlock, Object{}, size);
  uint8_t* bytes = Call(gMemoryBlockPtr, static_cast<uint8_t*>(nullptr), block);
  for (int32_t i = 0; bytes != nullptr && i < size; ++i) bytes[i] = uint8_t(i);
  return block;
}
bool BlockHasMemory(Object block) {
  return Call(gMemoryBlockPtr, static_cast<uint8_t*>(nullptr), block) != nullptr;
}

// ---- Exceptions ----

// Raises a new exception of the named class, after making a result the
// host must drop.
Object Raise(Object className) {
  Object exception =
      zelk::host::PluginNewInstance(Call(gCString, static_cast<const char*>(""), className));
  if (exception != nullptr) Call(gRaiseException, exception);
  return Build("raised");
}

bool InRuntime() { return Call(gInRuntime, false); }
bool EnterMovies() { return Call(gEnterMovies, false); }

// ---- ProbeMovie ----

struct ProbeMovieData {
  zelkqt::Movie movie;  // owned
  int32_t edits;
  Object label;  // String, through routines
  Object note;   // String, a direct field
  int16_t fileRef;
};
constexpr int32_t kEditsField = offsetof(ProbeMovieData, edits);
constexpr int32_t kNoteField = offsetof(ProbeMovieData, note);

void DestroyProbeMovie(Object self);
Object GetLabel(Object self, int32_t);
void SetLabel(Object self, int32_t, Object value);
void Edit(Object self);

const zelk::PropertyDefinition kProbeMovieProperties[] = {
    {nullptr, "Label", "String", 0, zelk::RoutineOf(&GetLabel), zelk::RoutineOf(&SetLabel), 0, {}},
    {nullptr, "Edits", "Integer", 0, zelk::kDirectAccess, nullptr, kEditsField, {}},
    {nullptr, "Note", "String", 0, zelk::kDirectAccess, zelk::kDirectAccess, kNoteField, {}},
};
const zelk::MethodDefinition kProbeMovieMethods[] = {
    {zelk::RoutineOf(&Edit), nullptr, "Edit()", 0},
};
const zelk::ConstantDefinition kProbeMovieConstants[] = {
    {"CodecNone = \"raw \"", {}},
    {"CodecH264 = \"avc1\"", {}},
    {"DepthMillions = 24", {}},
};
zelk::ClassDefinition gProbeMovie = {
    .version = zelk::kInterfaceVersion9,
    .name = "ProbeMovie",
    .superclass = "Movie",
    .instanceDataSize = sizeof(ProbeMovieData),
    .destructor = zelk::RoutineOf(&DestroyProbeMovie),
    .properties = kProbeMovieProperties,
    .propertyCount = std::size(kProbeMovieProperties),
    .methods = kProbeMovieMethods,
    .methodCount = std::size(kProbeMovieMethods),
    .constants = kProbeMovieConstants,
    .constantCount = std::size(kProbeMovieConstants),
};

ProbeMovieData& Data(Object self) {
  return *reinterpret_cast<ProbeMovieData*>(static_cast<uint8_t*>(self) +
                                            gProbeMovie.instanceDataOffset);
}
// The host Movie's change counter, 16 bytes before this class's data.
int32_t& MovieChangeCount(Object self) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&Data(self)) - 16);
}

void DestroyProbeMovie(Object self) {
  ProbeMovieData& data = Data(self);
  Call(gUnlockString, data.label);
  Call(gUnlockString, data.note);
  if (data.movie != nullptr) zelkqt::DisposeMovie(QuickTime(), data.movie);
  if (data.fileRef != 0) zelkqt::CloseMovieFile(QuickTime(), data.fileRef);
  data = ProbeMovieData{};
}

Object GetLabel(Object self, int32_t) {
  Call(gLockString, Data(self).label);
  return Data(self).label;
}
void SetLabel(Object self, int32_t, Object value) {
  Call(gLockString, value);
  Call(gUnlockString, Data(self).label);
  Data(self).label = value;
}
void Edit(Object self) {
  ++Data(self).edits;
  ++MovieChangeCount(self);
}

Object WrapMovie(zelkqt::Movie movie, int16_t fileRef) {
  Object self = zelk::host::PluginNewInstance("ProbeMovie");
  if (self == nullptr) {
    zelkqt::DisposeMovie(QuickTime(), movie);
    if (fileRef != 0) zelkqt::CloseMovieFile(QuickTime(), fileRef);
    return nullptr;
  }
  Data(self).movie = movie;
  Data(self).fileRef = fileRef;
  Call(gSetMovieMovie, self, movie);
  return self;
}

// A new empty movie of the plugin's own; nil without QuickTime.
Object NewProbeMovie() {
  if (!EnterMovies()) return nullptr;
  zelkqt::Movie movie = zelkqt::NewMovie(QuickTime(), zelkqt::newMovieActive);
  return movie != nullptr ? WrapMovie(movie, 0) : nullptr;
}

// FolderItem.OpenProbeMovie: the item's path in the System font's encoding,
// opened for reading; nil when anything fails.
Object OpenProbeMovie(Object item) {
  if (!EnterMovies()) return nullptr;
  Object path = PathOf(item);
  if (path == nullptr) return nullptr;
  Object native = Call(gConvertString, Object{}, path, SystemEncoding());
  zelkqt::FSSpec spec{};
  const zelkqt::OSErr named =
      native != nullptr
          ? zelkqt::NativePathNameToFSSpec(QuickTime(), Call(gCString, "", native), &spec, 0)
          : zelkqt::OSErr(-1);
  Call(gUnlockString, native);
  Call(gUnlockString, path);
  int16_t fileRef = 0;
  if (named != zelkqt::noErr ||
      zelkqt::OpenMovieFile(QuickTime(), &spec, &fileRef, zelkqt::fsRdPerm) != zelkqt::noErr)
    return nullptr;
  zelkqt::Movie movie = nullptr;
  int16_t resourceId = 0;
  if (zelkqt::NewMovieFromFile(QuickTime(), &movie, fileRef, &resourceId, nullptr,
                               int16_t(zelkqt::newMovieActive), nullptr) != zelkqt::noErr) {
    zelkqt::CloseMovieFile(QuickTime(), fileRef);
    return nullptr;
  }
  return WrapMovie(movie, fileRef);
}

// Movie.ProbeUnits: the duration of the QuickTime movie the host hands
// over, in its units; -1 when it wraps none.
int32_t ProbeUnits(Object movie) {
  zelkqt::Movie qtMovie = Call(gGetMovieMovie, zelkqt::Movie{}, movie);
  return qtMovie != nullptr ? zelkqt::GetMovieDuration(QuickTime(), qtMovie) : -1;
}
int32_t ProbeChangeCount(Object movie) {
  return movie != nullptr ? *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(movie) +
                                                        gProbeMovie.instanceDataOffset - 16)
                          : 0;
}

// MoviePlayer.ProbeController: the player's controller as an Integer.
int32_t ProbeController(Object player) {
  return int32_t(reinterpret_cast<uintptr_t>(Call(gPlayerController, Object{}, player)));
}

const zelk::MethodDefinition kFolderItemMethods[] = {
    {zelk::RoutineOf(&OpenProbeMovie), nullptr, "OpenProbeMovie() As ProbeMovie", 0},
};
const zelk::MethodDefinition kMovieMethods[] = {
    {zelk::RoutineOf(&ProbeUnits), nullptr, "ProbeUnits as integer", 0},
    {zelk::RoutineOf(&ProbeChangeCount), nullptr, "ProbeChangeCount as integer", 0},
};
const zelk::MethodDefinition kPlayerMethods[] = {
    {zelk::RoutineOf(&ProbeController), nullptr, "ProbeController as integer", 0},
};
zelk::ClassDefinition gFolderItemExtension = {
    .version = zelk::kInterfaceVersion9,
    .name = "FolderItem",
    .methods = kFolderItemMethods,
    .methodCount = std::size(kFolderItemMethods),
};
zelk::ClassDefinition gMovieExtension = {
    .version = zelk::kInterfaceVersion9,
    .name = "movie",
    .methods = kMovieMethods,
    .methodCount = std::size(kMovieMethods),
};
zelk::ClassDefinition gPlayerExtension = {
    .version = zelk::kInterfaceVersion9,
    .name = "MoviePlayer",
    .methods = kPlayerMethods,
    .methodCount = std::size(kPlayerMethods),
};

const zelk::MethodDefinition kMethods[] = {
    {zelk::RoutineOf(&DescribeString), nullptr, "DescribeString(s As String) As String", 0},
    {zelk::RoutineOf(&ConvertTo), nullptr,
     "ConvertTo(s As String, encoding As Integer, ByRef result As String) As Boolean", 0},
    {zelk::RoutineOf(&MarkedAs), nullptr, "MarkedAs(s As String, encoding As Integer) As String",
     0},
    {zelk::RoutineOf(&SystemEncoding), nullptr, "SystemEncoding() As Integer", 0},
    {zelk::RoutineOf(&CodeOf), nullptr, "CodeOf(s As String) As Integer", 0},
    {zelk::RoutineOf(&TextOf), nullptr, "TextOf(s As String) As String", 0},
    {zelk::RoutineOf(&KeepString), nullptr, "KeepString(s As String)", 0},
    {zelk::RoutineOf(&DropKeptString), nullptr, "DropKeptString()", 0},
    {zelk::RoutineOf(&DropString), nullptr, "DropString(s As String)", 0},
    {zelk::RoutineOf(&PathOf), nullptr, "PathOf(item As FolderItem) As String", 0},
    {zelk::RoutineOf(&ItemAt), nullptr, "ItemAt(path As String) As FolderItem", 0},
    {zelk::RoutineOf(&CountedBlock), nullptr, "CountedBlock(size As Integer) As MemoryBlock", 0},
    {zelk::RoutineOf(&BlockHasMemory), nullptr, "BlockHasMemory(block As MemoryBlock) As Boolean",
     0},
    {zelk::RoutineOf(&Raise), nullptr, "Raise(className As String) As String", 0},
    {zelk::RoutineOf(&InRuntime), nullptr, "InRuntime() As Boolean", 0},
    {zelk::RoutineOf(&EnterMovies), nullptr, "EnterMovies() As Boolean", 0},
    {zelk::RoutineOf(&NewProbeMovie), nullptr, "NewProbeMovie() As ProbeMovie", 0},
};

}  // namespace

ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::SetHostResolver(resolver);
  zelk::host::RegisterPluginVersion(9);
  zelk::RegisterDefinition(&gProbeMovie);
  for (zelk::ClassDefinition* extension :
       {&gFolderItemExtension, &gMovieExtension, &gPlayerExtension})
    Call(gRegisterExtension, extension);
  for (const zelk::MethodDefinition& method : kMethods) zelk::host::PluginRegisterMethod(&method);
}
