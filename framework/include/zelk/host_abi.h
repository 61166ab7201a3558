// The host contract: every routine a plugin reaches through the resolver.
//
// This header is the one place a host routine is described. Plugins bind
// through it (HostSlot<abi::NewPicture>, CallHost<abi::NewPicture>(...)) and
// the host stand-in offers its routines through it, so both sides of a call
// are checked against the same function type by the compiler.
//
// Each routine is a struct with
//   kName     the name the resolver knows it by;
//   Fn        its function type (cdecl, the default of both targets' compilers
//             for free functions; every argument and result one 32-bit word,
//             except a Double, which is 8 bytes);
//   kBinding  when the imaging plugins look it up (Binding below; the movie
//             plugins look every routine up lazily);
//   kWhen     when a plugin may call it (Calls below);
//   kMissing  what a plugin's call answers when the host lacks the routine
//             (routines without a result: the call is skipped).
// and a comment line on ownership, units and the failure result.
//
// Objects are opaque host pointers. An object a routine hands back "with one
// reference for the caller" is released with ZELKUnlockObject (strings with
// ZELKUnlockString).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "zelk/records.h"

namespace zelkqt {
struct MovieObject;
struct ComponentObject;
}  // namespace zelkqt

namespace zelk {

// An opaque host object (Picture, Graphics, Rect, FolderItem, MemoryBlock, a
// progress handler...).
using HostObject = void*;

// A host string: an object reference of its own kind, so that a string is
// never passed where another object is expected.
struct HostStringObject;
using HostString = HostStringObject*;

// The host's description of a picture's pixels (six words).
struct PictureDescription {
  uint32_t type;  // 0: no reachable bitmap; 7: handle is a DIB section; else a packed DIB in global
                  // memory (the movie plugins also see 1, 4 and 5; see lockPictureDescription)
  void* handle;   // HBITMAP or HGLOBAL, as the type says
  int32_t width;  // pixels
  int32_t height;  // pixels, positive
  int32_t depth;   // bits per pixel as the host reports it
  uint32_t extra;  // copied, never read
};
static_assert(sizeof(PictureDescription) == 24);

inline constexpr uint32_t kDescriptionUnreachable = 0;
inline constexpr uint32_t kDescriptionDibSection = 7;

// A QuickDraw-style rectangle of 16-bit fields, as drawPicturePrimitive takes it.
struct Rect16 {
  int16_t top, left, bottom, right;
};
static_assert(sizeof(Rect16) == 8);

// The progress routine an object implementing IProgressHandler supplies.
using ProgressRoutine = void (*)(HostObject handler, int32_t value, int32_t total);

namespace abi {

// QuickTime things that cross the host boundary; the host owns none of them
// unless its routine says so.
using QtMovie = zelkqt::MovieObject*;           // a QuickTime Movie
using QtController = zelkqt::ComponentObject*;  // a movie controller component instance
using QtGraphicsWorld = void*;                  // a QuickTime offscreen graphics world
using TextEncoding = uint32_t;                  // the host's text encodings: 0 Mac Roman,
                                                // 0x600 plain ASCII, 0xFFFF none known
using FourCharCode = uint32_t;                  // first character in the top byte

// When a plugin looks a routine up.
enum class Binding {
  kLazy,       // on first use; kept once found, looked up again while the host lacks it
  kEager,      // once, by the entry sequence; the answer (null included) is kept
  kEveryCall,  // afresh at every call, never kept
};

// When a plugin may call a routine.
enum class Calls {
  kDuringEntry,  // only while ZELKPluginMain runs
  kAnyTime,      // during entry or from any registered routine
  kInMethods,    // only from a registered routine the host is running, on the host's thread
};

using enum Binding;
using enum Calls;

template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R(A...)> {
  using Result = R;
};

// The parts every routine shares: its function type, binding and calling time.
template <class F, Binding B, Calls W>
struct Contract {
  using Fn = F;
  using Result = typename Signature<F>::Result;
  static constexpr Binding kBinding = B;
  static constexpr Calls kWhen = W;
};

// ---------------------------------------------------------------- the core

// RegisterPluginVersion(8 or 9): the interface version the plugin was built for. No result.
struct RegisterPluginVersion : Contract<void(int32_t version), kEveryCall, kDuringEntry> {
  static constexpr char kName[] = "RegisterPluginVersion";
};

// ZELKGetZKVersion() -> the host's version as a number (5.5, 2007.04...).
struct GetZKVersion : Contract<double(), kLazy, kAnyTime> {
  static constexpr char kName[] = "ZELKGetZKVersion";
  static constexpr double kMissing = 0.0;
};

// PluginRegisterMethod(record): one global method. The host keeps the pointer; the record stays
// the plugin's, in static storage, and is always the 16-byte form.
struct RegisterMethod : Contract<void(const MethodDefinition* record), kLazy, kDuringEntry> {
  static constexpr char kName[] = "PluginRegisterMethod";
};

// PluginRegisterClass(record): one class. The host keeps the pointer and writes the
// instance-data offset into word 4; method tables in 12-byte records below 5.9.
struct RegisterClass : Contract<void(ClassDefinition* record), kLazy, kDuringEntry> {
  static constexpr char kName[] = "PluginRegisterClass";
};

// PluginRegisterClassExtension(record): members added to the existing host class the record
// names (instance data 0). Pointer kept as for PluginRegisterClass.
struct RegisterClassExtension : Contract<void(ClassDefinition* record), kLazy, kDuringEntry> {
  static constexpr char kName[] = "PluginRegisterClassExtension";
};

// PluginRegisterInterface(record): an interface usable as a parameter type. Pointer kept.
struct RegisterInterface : Contract<void(InterfaceDefinition* record), kLazy, kDuringEntry> {
  static constexpr char kName[] = "PluginRegisterInterface";
};

// PluginNewInstance(className) -> a new object, zeroed instance data, constructors run, one
// reference for the caller; nil for a class the host does not know.
struct NewInstance : Contract<HostObject(const char* className), kLazy, kAnyTime> {
  static constexpr char kName[] = "PluginNewInstance";
  static constexpr HostObject kMissing = nullptr;
};

// GetInterfaceRoutine(object, interface, method) -> the routine implementing it, called as
// routine(object, ...) (IProgressHandler.OnProgress: a ProgressRoutine); null when the object
// does not implement it. The routine stays valid while the object lives.
struct GetInterfaceRoutine
    : Contract<void*(HostObject object, const char* interfaceName, const char* method), kLazy,
               kInMethods> {
  static constexpr char kName[] = "GetInterfaceRoutine";
  static constexpr void* kMissing = nullptr;
};

// ZELKLockObject(object): one reference more. Nil is ignored.
struct LockObject : Contract<void(HostObject object), kEager, kAnyTime> {
  static constexpr char kName[] = "ZELKLockObject";
};

// ZELKUnlockObject(object): one reference less; the last one destroys the object. Nil is ignored.
struct UnlockObject : Contract<void(HostObject object), kEager, kAnyTime> {
  static constexpr char kName[] = "ZELKUnlockObject";
};

// ---------------------------------------------------------------- pictures

// lockPictureDescription(picture, description): fills the description; its pixels stay valid and
// in place until unlockPictureDescription. The imaging plugins see type 0, 7 or a packed DIB in
// global memory; the movie plugins also 1 (a QuickTime picture handle), 4 (an offscreen graphics
// world) and 5 (a packed DIB in a global memory handle). A bad picture fills nothing.
struct LockPictureDescription
    : Contract<void(HostObject picture, PictureDescription* description), kLazy, kInMethods> {
  static constexpr char kName[] = "lockPictureDescription";
};

// ZELKLockPictureDescription(picture, description, type) -> true: filled in the requested form
// (type 7 asks for a DIB section) and locked as above; false: nothing filled, nothing locked.
struct LockPictureDescriptionAs
    : Contract<bool(HostObject picture, PictureDescription* description, int32_t type), kEager,
               kInMethods> {
  static constexpr char kName[] = "ZELKLockPictureDescription";
  static constexpr bool kMissing = false;
};

// unlockPictureDescription(picture): undoes one lock of either kind.
struct UnlockPictureDescription : Contract<void(HostObject picture), kLazy, kInMethods> {
  static constexpr char kName[] = "unlockPictureDescription";
};

// newPicture(width, height, depth) -> a new bottom-up picture of width x height pixels and
// `depth` bits per pixel, one reference for the caller; nil for a size or depth it cannot make.
struct NewPicture
    : Contract<HostObject(int32_t width, int32_t height, int32_t depth), kLazy, kInMethods> {
  static constexpr char kName[] = "newPicture";
  static constexpr HostObject kMissing = nullptr;
};

// ZELKBuildPictureFromDIB(dib, form) -> a new picture copied from a packed DIB, one reference
// for the caller: form 0, `dib` is the DIB's address; form 1, a global memory handle holding it
// (which stays the caller's to free). Nil for a DIB it cannot read.
struct BuildPictureFromDib : Contract<HostObject(void* dib, int32_t form), kLazy, kInMethods> {
  static constexpr char kName[] = "ZELKBuildPictureFromDIB";
  static constexpr HostObject kMissing = nullptr;
};

// ZELKBuildPictureFromGWorld(world, keepWorld) -> a new picture showing the world's pixels, one
// reference for the caller. With keepWorld true the host takes the world over; the caller may
// go on drawing into it, and no longer disposes of it. Nil on failure.
struct BuildPictureFromGWorld
    : Contract<HostObject(QtGraphicsWorld world, bool keepWorld), kLazy, kInMethods> {
  static constexpr char kName[] = "ZELKBuildPictureFromGWorld";
  static constexpr HostObject kMissing = nullptr;
};

// ---------------------------------------------------------------- graphics

// pluginPictureGraphicsGetter(picture) -> the picture's Graphics, one reference for the caller
// (release with ZELKUnlockObject); nil for anything but a picture.
struct PictureGraphics : Contract<HostObject(HostObject picture), kLazy, kInMethods> {
  static constexpr char kName[] = "pluginPictureGraphicsGetter";
  static constexpr HostObject kMissing = nullptr;
};

// ZELKGraphicsDC(graphics) -> the Graphics object's drawing context, valid while it lives; null
// for anything but a Graphics.
struct GraphicsDc : Contract<void*(HostObject graphics), kLazy, kInMethods> {
  static constexpr char kName[] = "ZELKGraphicsDC";
  static constexpr void* kMissing = nullptr;
};

// drawPicturePrimitive(dc, picture, bounds, 0): draws `picture` scaled into `bounds` (pixels)
// on `dc`. Nothing is drawn for a bad context, picture or mode.
struct DrawPicture
    : Contract<void(void* dc, HostObject picture, const Rect16* bounds, int32_t mode), kLazy,
               kInMethods> {
  static constexpr char kName[] = "drawPicturePrimitive";
};

// ---------------------------------------------------------------- the runtime and movies

// ZELKinRuntime() -> true inside a built application, false in the development environment.
struct InRuntime : Contract<bool(), kLazy, kAnyTime> {
  static constexpr char kName[] = "ZELKinRuntime";
  static constexpr bool kMissing = false;
};

// ZELKenterMovies() -> true once QuickTime is initialised for the process.
struct EnterMovies : Contract<bool(), kLazy, kAnyTime> {
  static constexpr char kName[] = "ZELKenterMovies";
  static constexpr bool kMissing = false;
};

// getMovieMovie(movie) -> the QuickTime movie a host Movie object wraps, owned by the host; 0
// when it wraps none.
struct GetMovieMovie : Contract<QtMovie(HostObject movie), kLazy, kInMethods> {
  static constexpr char kName[] = "getMovieMovie";
  static constexpr QtMovie kMissing = nullptr;
};

// ZELKSetMovieMovie(movie, qtMovie): the host Movie object wraps `qtMovie` from now on; the
// plugin object that made it keeps owning it.
struct SetMovieMovie : Contract<void(HostObject movie, QtMovie qtMovie), kLazy, kInMethods> {
  static constexpr char kName[] = "ZELKSetMovieMovie";
};

// getMoviePlayerController(player) -> the MoviePlayer control's movie controller, owned by the
// host; 0 when it has none.
struct GetMoviePlayerController : Contract<QtController(HostObject player), kLazy, kInMethods> {
  static constexpr char kName[] = "getMoviePlayerController";
  static constexpr QtController kMissing = nullptr;
};

// RuntimeRaiseException(exception): the host raises `exception` in the calling host code when
// the plugin's method returns. The host takes over the caller's reference.
struct RaiseException : Contract<void(HostObject exception), kLazy, kInMethods> {
  static constexpr char kName[] = "RuntimeRaiseException";
};

// ---------------------------------------------------------------- strings

// ZELKBuildString(bytes, length) -> a new string holding exactly `length` bytes (zero bytes
// included), one reference for the caller; nil on failure.
struct BuildString : Contract<HostString(const char* bytes, int32_t length), kLazy, kInMethods> {
  static constexpr char kName[] = "ZELKBuildString";
  static constexpr HostString kMissing = nullptr;
};

// ZELKLockString(string): one reference more. Nil is ignored.
struct LockString : Contract<void(HostString string), kLazy, kInMethods> {
  static constexpr char kName[] = "ZELKLockString";
};

// ZELKUnlockString(string): one reference less. Nil is ignored.
struct UnlockString : Contract<void(HostString string), kLazy, kInMethods> {
  static constexpr char kName[] = "ZELKUnlockString";
};

// StringGetCString(string) -> its bytes, zero-terminated, valid while the string lives and is
// not changed; null for nil.
struct StringGetCString : Contract<const char*(HostString string), kLazy, kInMethods> {
  static constexpr char kName[] = "StringGetCString";
  static constexpr const char* kMissing = nullptr;
};

// StringToOSType(string) -> its first four characters as a four-character code; 0 for nil.
struct StringToOSType : Contract<FourCharCode(HostString string), kLazy, kInMethods> {
  static constexpr char kName[] = "StringToOSType";
  static constexpr FourCharCode kMissing = 0;
};

// ZELKSetStringEncoding(string, encoding): the string is marked as being in `encoding`.
struct SetStringEncoding
    : Contract<void(HostString string, TextEncoding encoding), kLazy, kInMethods> {
  static constexpr char kName[] = "ZELKSetStringEncoding";
};

// ZELKConvertString(string, encoding) -> a new string converted to `encoding`, one reference for
// the caller; nil when it cannot be converted. The given string stays the caller's.
struct ConvertString
    : Contract<HostString(HostString string, TextEncoding encoding), kLazy, kInMethods> {
  static constexpr char kName[] = "ZELKConvertString";
  static constexpr HostString kMissing = nullptr;
};

// ZELKGetFontEncoding(fontName) -> the text encoding of that font (zero-terminated name).
struct GetFontEncoding : Contract<TextEncoding(const char* fontName), kLazy, kInMethods> {
  static constexpr char kName[] = "ZELKGetFontEncoding";
  static constexpr TextEncoding kMissing = 0;
};

// ---------------------------------------------------------------- folder items and memory blocks

// ZELKpathFromFolderItem(item) -> the item's native path, one reference for the caller; nil for
// nil or an item without one.
struct PathFromFolderItem : Contract<HostString(HostObject item), kLazy, kInMethods> {
  static constexpr char kName[] = "ZELKpathFromFolderItem";
  static constexpr HostString kMissing = nullptr;
};

// FolderItemFromPath(path) -> a new FolderItem for the native path (zero-terminated), one
// reference for the caller; nil when the path names none.
struct FolderItemFromPath : Contract<HostObject(const char* path), kLazy, kInMethods> {
  static constexpr char kName[] = "FolderItemFromPath";
  static constexpr HostObject kMissing = nullptr;
};

// newMemoryBlock(size) -> a new MemoryBlock of `size` bytes, zeroed, one reference for the
// caller; nil when it cannot be made.
struct NewMemoryBlock : Contract<HostObject(int32_t size), kLazy, kInMethods> {
  static constexpr char kName[] = "newMemoryBlock";
  static constexpr HostObject kMissing = nullptr;
};

// memoryBlockGetPtr(block) -> the block's first byte, valid while the block lives; null for a
// block without memory.
struct MemoryBlockGetPtr : Contract<void*(HostObject block), kLazy, kInMethods> {
  static constexpr char kName[] = "memoryBlockGetPtr";
  static constexpr void* kMissing = nullptr;
};

// memoryBlockGetSize(block) -> the block's size in bytes; -1 when it is not known (nil, not a
// MemoryBlock, or a host without the routine). Plugins keep every range they read or write
// inside it.
struct MemoryBlockGetSize : Contract<int32_t(HostObject block), kLazy, kInMethods> {
  static constexpr char kName[] = "memoryBlockGetSize";
  static constexpr int32_t kMissing = -1;
};

// ---------------------------------------------------------------- rules of the table

// What a plugin's call answers when the host lacks the routine.
template <class C>
constexpr typename C::Result MissingAnswer() {
  if constexpr (!std::is_void_v<typename C::Result>) return C::kMissing;
}

template <class C>
concept HostRoutine = requires {
  { C::kName[0] } -> std::convertible_to<char>;
  typename C::Fn;
  requires std::is_function_v<typename C::Fn>;
}
&&(std::is_void_v<typename C::Result> || requires {
  { C::kMissing } -> std::convertible_to<typename C::Result>;
});

// Every routine of the contract, in the order of this header.
template <class... C>
struct RoutineList {};
using AllRoutines =
    RoutineList<RegisterPluginVersion, GetZKVersion, RegisterMethod, RegisterClass,
                RegisterClassExtension, RegisterInterface, NewInstance, GetInterfaceRoutine,
                LockObject, UnlockObject, LockPictureDescription, LockPictureDescriptionAs,
                UnlockPictureDescription, NewPicture, BuildPictureFromDib, BuildPictureFromGWorld,
                PictureGraphics, GraphicsDc, DrawPicture, InRuntime, EnterMovies, GetMovieMovie,
                SetMovieMovie, GetMoviePlayerController, RaiseException, BuildString, LockString,
                UnlockString, StringGetCString, StringToOSType, SetStringEncoding, ConvertString,
                GetFontEncoding, PathFromFolderItem, FolderItemFromPath, NewMemoryBlock,
                MemoryBlockGetPtr, MemoryBlockGetSize>;

template <class... C>
constexpr bool WellFormed(RoutineList<C...>) {
  const std::string_view names[] = {C::kName...};
  for (size_t i = 0; i < sizeof...(C); ++i)
    for (size_t j = i + 1; j < sizeof...(C); ++j)
      if (names[i] == names[j]) return false;
  return (HostRoutine<C> && ...);
}
static_assert(WellFormed(AllRoutines{}), "every routine is complete and has a name of its own");

}  // namespace abi
}  // namespace zelk
