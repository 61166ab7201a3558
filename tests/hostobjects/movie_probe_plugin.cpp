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
#include "zelk/declared.h"
#include "zelk/records.h"
#include "zelk/registration.h"

namespace {

namespace abi = zelk::abi;
using zelk::CallHost;
using zelk::HostString;
using Object = zelk::HostObject;

zelkqt::QuickTimeLibrary& QuickTime() { return zelkqt::QuickTimeLibrary::Process(); }

// ---- Strings, read in place as the movie plugins read them ----

uint32_t Word(HostString string, uint32_t offset) {
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const uint8_t*>(string) + offset, 4);
  return word;
}
const uint8_t* TextBuffer(HostString string) {
  return reinterpret_cast<const uint8_t*>(uintptr_t{Word(string, 4)});
}
uint32_t ByteLength(HostString string) { return Word(string, 12); }

HostString Build(const std::string& text) {
  return CallHost<abi::BuildString>(text.data(), int32_t(text.size()));
}

// "length 5, length byte 5, zero byte 0, encoding 0x8000100" for a string
// (its bytes' count at byte 12, the buffer's first and last bytes, and its
// encoding word); "nil" for none.
HostString DescribeString(HostString s) {
  if (s == nullptr) return Build("nil");
  char text[120];
  std::snprintf(text, sizeof text, "length %u, length byte %u, zero byte %u, encoding 0x%X",
                ByteLength(s), TextBuffer(s)[0], TextBuffer(s)[ByteLength(s) + 1], Word(s, 8));
  return Build(text);
}

// ByRef: on success the old value is released and the converted string stored.
bool ConvertTo(HostString s, int32_t encoding, HostString* result) {
  HostString converted = CallHost<abi::ConvertString>(s, encoding);
  if (converted == nullptr) return false;
  CallHost<abi::UnlockString>(*result);
  *result = converted;
  return true;
}

HostString MarkedAs(HostString s, int32_t encoding) {
  HostString copy =
      s != nullptr ? CallHost<abi::BuildString>(reinterpret_cast<const char*>(TextBuffer(s)) + 1,
                                                int32_t(ByteLength(s)))
                   : Build("");
  CallHost<abi::SetStringEncoding>(copy, encoding);
  return copy;
}

int32_t SystemEncoding() { return int32_t(CallHost<abi::GetFontEncoding>("System")); }
int32_t CodeOf(HostString s) { return int32_t(CallHost<abi::StringToOSType>(s)); }
// The text up to its first zero byte, as StringGetCString gives it ("" for nil).
const char* CText(HostString s) {
  const char* text = CallHost<abi::StringGetCString>(s);
  return text != nullptr ? text : "";
}
HostString TextOf(HostString s) { return Build(CText(s)); }

HostString gKept = nullptr;
void KeepString(HostString s) {
  CallHost<abi::LockString>(s);
  gKept = s;
}
void DropKeptString() {
  CallHost<abi::UnlockString>(gKept);
  gKept = nullptr;
}
// Drops a reference the plugin never took: a plugin fault the host reports.
void DropString(HostString s) { CallHost<abi::UnlockString>(s); }

// ---- Folder items and memory blocks ----

HostString PathOf(Object item) { return CallHost<abi::PathFromFolderItem>(item); }
Object ItemAt(HostString path) { return CallHost<abi::FolderItemFromPath>(CText(path)); }

// A block whose byte i holds i & 255, or nil.
Object CountedBlock(int32_t size) {
  Object block = CallHost<abi::NewMemoryBlock>(size);
  auto* bytes = static_cast<uint8_t*>(CallHost<abi::MemoryBlockGetPtr>(block));
  for (int32_t i = 0; bytes != nullptr && i < size; ++i) bytes[i] = uint8_t(i);
  return block;
}
bool BlockHasMemory(Object block) { return CallHost<abi::MemoryBlockGetPtr>(block) != nullptr; }

// ---- Exceptions ----

// Raises a new exception of the named class, after making a result the
// host must drop.
HostString RaiseNew(HostString className) {
  Object exception = CallHost<abi::NewInstance>(CText(className));
  if (exception != nullptr) CallHost<abi::RaiseException>(exception);
  return Build("raised");
}

bool InRuntime() { return CallHost<abi::InRuntime>(); }
bool EnterMovies() { return CallHost<abi::EnterMovies>(); }

// ---- ProbeMovie ----

struct ProbeMovieData {
  zelkqt::Movie movie;  // owned
  int32_t edits;
  HostString label;  // through routines
  HostString note;   // a direct field
  int16_t fileRef;
  uint32_t codec;
};
constexpr int32_t kEditsField = offsetof(ProbeMovieData, edits);
constexpr int32_t kNoteField = offsetof(ProbeMovieData, note);

void DestroyProbeMovie(Object self);
HostString GetLabel(Object self, int32_t);
void SetLabel(Object self, int32_t, HostString value);
void Edit(Object self);
HostString GetCodec(Object self, int32_t);
void SetCodec(Object self, int32_t, HostString value);

const zelk::PropertyDefinition kProbeMovieProperties[] = {
    zelk::Property("Label", "String", &GetLabel, &SetLabel),
    zelk::DirectProperty("Edits", "Integer", kEditsField, zelk::FieldAccess::kReadOnly),
    zelk::DirectProperty("Note", "String", kNoteField),
    zelk::Property("Codec", "String", &GetCodec, &SetCodec),
};
const zelk::MethodDefinition kProbeMovieMethods[] = {
    zelk::ClassMethod(&Edit, "Edit()"),
};
const zelk::ConstantDefinition kProbeMovieConstants[] = {
    zelk::Constant("CodecNone = \"raw \""),
    zelk::Constant("CodecH264 = \"avc1\""),
    zelk::Constant("DepthMillions = 24"),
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
  CallHost<abi::UnlockString>(data.label);
  CallHost<abi::UnlockString>(data.note);
  if (data.movie != nullptr) zelkqt::DisposeMovie(QuickTime(), data.movie);
  if (data.fileRef != 0) zelkqt::CloseMovieFile(QuickTime(), data.fileRef);
  data = ProbeMovieData{};
}

HostString GetLabel(Object self, int32_t) {
  CallHost<abi::LockString>(Data(self).label);
  return Data(self).label;
}
void SetLabel(Object self, int32_t, HostString value) {
  CallHost<abi::LockString>(value);
  CallHost<abi::UnlockString>(Data(self).label);
  Data(self).label = value;
}
// Codec: a four-character code; one the plugin has no codec for is stored
// all the same, and raises UnsupportedFormatException.
HostString GetCodec(Object self, int32_t) {
  const uint32_t code = Data(self).codec;
  const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
  return CallHost<abi::BuildString>(bytes, 4);
}
void SetCodec(Object self, int32_t, HostString value) {
  const uint32_t code = CallHost<abi::StringToOSType>(value);
  Data(self).codec = code;
  if (code == zelkqt::FourCC("raw ") || code == zelkqt::FourCC("avc1")) return;
  if (Object exception = CallHost<abi::NewInstance>("UnsupportedFormatException"))
    CallHost<abi::RaiseException>(exception);
}

void Edit(Object self) {
  ++Data(self).edits;
  ++MovieChangeCount(self);
}

Object WrapMovie(zelkqt::Movie movie, int16_t fileRef) {
  Object self = CallHost<abi::NewInstance>("ProbeMovie");
  if (self == nullptr) {
    zelkqt::DisposeMovie(QuickTime(), movie);
    if (fileRef != 0) zelkqt::CloseMovieFile(QuickTime(), fileRef);
    return nullptr;
  }
  Data(self).movie = movie;
  Data(self).fileRef = fileRef;
  CallHost<abi::SetMovieMovie>(self, movie);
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
  HostString path = PathOf(item);
  if (path == nullptr) return nullptr;
  HostString native = CallHost<abi::ConvertString>(path, SystemEncoding());
  zelkqt::FSSpec fileLocation{};
  const zelkqt::OSErr named = native != nullptr ? zelkqt::NativePathNameToFSSpec(
                                                      QuickTime(), CText(native), &fileLocation, 0)
                                                : zelkqt::OSErr(-1);
  CallHost<abi::UnlockString>(native);
  CallHost<abi::UnlockString>(path);
  int16_t fileRef = 0;
  if (named != zelkqt::noErr || zelkqt::OpenMovieFile(QuickTime(), &fileLocation, &fileRef,
                                                      zelkqt::fsRdPerm) != zelkqt::noErr)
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
  zelkqt::Movie qtMovie = CallHost<abi::GetMovieMovie>(movie);
  return qtMovie != nullptr ? zelkqt::GetMovieDuration(QuickTime(), qtMovie) : -1;
}
int32_t ProbeChangeCount(Object movie) {
  return movie != nullptr ? *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(movie) +
                                                        gProbeMovie.instanceDataOffset - 16)
                          : 0;
}

// MoviePlayer.ProbeController: the player's controller as an Integer.
int32_t ProbeController(Object player) {
  return int32_t(reinterpret_cast<uintptr_t>(CallHost<abi::GetMoviePlayerController>(player)));
}

const zelk::MethodDefinition kFolderItemMethods[] = {
    zelk::ClassMethod(&OpenProbeMovie, "OpenProbeMovie() As ProbeMovie"),
};
const zelk::MethodDefinition kMovieMethods[] = {
    zelk::ClassMethod(&ProbeUnits, "ProbeUnits as integer"),
    zelk::ClassMethod(&ProbeChangeCount, "ProbeChangeCount as integer"),
};
const zelk::MethodDefinition kPlayerMethods[] = {
    zelk::ClassMethod(&ProbeController, "ProbeController as integer"),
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
    zelk::GlobalMethod(&DescribeString, "DescribeString(s As String) As String"),
    zelk::GlobalMethod(
        &ConvertTo,
        "ConvertTo(s As String, encoding As Integer, ByRef result As String) As Boolean"),
    zelk::GlobalMethod(&MarkedAs, "MarkedAs(s As String, encoding As Integer) As String"),
    zelk::GlobalMethod(&SystemEncoding, "SystemEncoding() As Integer"),
    zelk::GlobalMethod(&CodeOf, "CodeOf(s As String) As Integer"),
    zelk::GlobalMethod(&TextOf, "TextOf(s As String) As String"),
    zelk::GlobalMethod(&KeepString, "KeepString(s As String)"),
    zelk::GlobalMethod(&DropKeptString, "DropKeptString()"),
    zelk::GlobalMethod(&DropString, "DropString(s As String)"),
    zelk::GlobalMethod(&PathOf, "PathOf(item As FolderItem) As String"),
    zelk::GlobalMethod(&ItemAt, "ItemAt(path As String) As FolderItem"),
    zelk::GlobalMethod(&CountedBlock, "CountedBlock(size As Integer) As MemoryBlock"),
    zelk::GlobalMethod(&BlockHasMemory, "BlockHasMemory(block As MemoryBlock) As Boolean"),
    zelk::GlobalMethod(&RaiseNew, "RaiseNew(className As String) As String"),
    zelk::GlobalMethod(&InRuntime, "InRuntime() As Boolean"),
    zelk::GlobalMethod(&EnterMovies, "EnterMovies() As Boolean"),
    zelk::GlobalMethod(&NewProbeMovie, "NewProbeMovie() As ProbeMovie"),
};

}  // namespace

ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::SetHostResolver(resolver);
  CallHost<abi::RegisterPluginVersion>(9);
  zelk::RegisterDefinition(&gProbeMovie);
  for (zelk::ClassDefinition* extension :
       {&gFolderItemExtension, &gMovieExtension, &gPlayerExtension})
    CallHost<abi::RegisterClassExtension>(extension);
  for (const zelk::MethodDefinition& method : kMethods) CallHost<abi::RegisterMethod>(&method);
}
