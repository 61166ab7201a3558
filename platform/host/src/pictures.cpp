/*
 * Keeps the pixels of Picture objects in Windows bitmaps, either a packed DIB in global memory or
 * a DIB section, and offers plugins the routines that make pictures and lock their descriptions.
 * NewPictureObject is where storage is made: the plugin routines, MakePicture and the QuickTime
 * conversions end up there, and it attaches a PictureData to the object as native data. PictureOf
 * fetches that record back and PictureView works out pixel addresses from it. InstallPictures has
 * to run before a picture is made, since it defines the class that NewPictureObject instantiates.
 */
#include "zelk/simhost/pictures.h"

#include <zelkqt/quicktime_calls.h>

#include <cstring>
#include <map>
#include <memory>

#include "offered_routine.h"
#include "zelk/checked_size.h"
#include "zelk/host_routines.h"
#include "zelk/one_bit.h"
#include "zelk/simhost/movies.h"
#include "zelkwin32/control.h"

namespace zelk::simhost {
namespace {

using zelk::BitmapRowBytes;
using zelk::CheckedSize;
using zelk::PictureDescription;
namespace qt = zelkqt;

// Belongs to the Picture object through its native data pointer. At most one of memory and bitmap
// is set, following shape.storage; kUnreachable leaves both null. Deleting the record frees
// neither handle, which is why DestroyPicture releases them itself.
struct PictureData {
  PictureShape shape;
  HGLOBAL memory = nullptr;  // packed DIB
  HBITMAP bitmap = nullptr;  // DIB section
  // Counts locks of both kinds together. It blocks nothing: it only lets an unmatched unlock, an
  // early death or a forgotten lock be reported.
  int descriptionLocks = 0;
  bool answersDibSectionLock = true;
  // A picture of QuickTime's: the movie plugins' descriptions hand out the
  // QuickTime object (type 1 a picture handle, 4 a graphics world); the
  // host's own pixels are a copy made when the picture was built.
  uint32_t quickTimeType = 0;
  // A picture handle has one picture as its owner, while a graphics world may be shared and is
  // counted in PictureState::worldPictures.
  void* quickTimeObject = nullptr;
};

// Per-host picture state.
struct PictureState {
  // Counted down by NewPictureRoutine alone; pictures made through MakePicture or from a DIB
  // ignore it.
  int failNewPictures = 0;
  // Graphics worlds the host took over, by the pictures that show them:
  // a world is disposed with the last of its pictures.
  std::map<void*, int> worldPictures;
};

PictureState& StateOf(Host& host) { return host.State<PictureState>(); }

// Drops a picture's hold on its QuickTime object.
void ReleaseQuickTimeObject(Host& host, const PictureData& data) {
  qt::QuickTimeLibrary* library = HostQuickTime(host);
  if (library == nullptr || data.quickTimeObject == nullptr) return;
  if (data.quickTimeType == kDescriptionQuickTimePicture) {
    // Picture handles are not counted: the picture that took the handle over kills it.
    qt::KillPicture(*library, static_cast<qt::PicHandle>(data.quickTimeObject));
    return;
  }
  auto& worlds = StateOf(host).worldPictures;
  auto it = worlds.find(data.quickTimeObject);
  // With two pictures kept from one world, the first death lowers the count from 2 to 1 and stops
  // here; the second reaches 0 and goes on to dispose the world.
  if (it == worlds.end() || --it->second > 0) return;
  worlds.erase(it);
  qt::DisposeGWorld(*library, static_cast<qt::GWorldPtr>(data.quickTimeObject));
}

bool SupportedDepth(int32_t depth) {
  return depth == 1 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// Palette entries that follow the header at each depth.
uint32_t PaletteEntries(int32_t depth) { return depth == 1 ? 2 : depth == 8 ? 256 : 0; }

// Bytes of pixels, or nullopt when the picture would be too large to hold.
std::optional<uint32_t> PixelBytes(int32_t width, int32_t height, int32_t depth) {
  // Refuses zero and negative sizes before any arithmetic, so the product below is made of
  // positive numbers and a known depth.
  if (width <= 0 || height <= 0 || !SupportedDepth(depth)) return std::nullopt;
  // A picture 10 pixels wide and 4 high at 24 bits needs 30 bytes a row, padded to 32 as DIB rows
  // are, so 128 bytes in all.
  const CheckedSize bytes = BitmapRowBytes(width, depth) * height;
  if (!bytes.AtMost(kMaxPictureBytes)) return std::nullopt;
  return bytes.As<uint32_t>();
}

BITMAPINFOHEADER HeaderFor(const PictureShape& shape, uint32_t pixelBytes) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = shape.width;
  // In a DIB header a negative height means that the first row in memory is the top one;
  // shape.height itself stays positive.
  h.biHeight = shape.topDown ? -shape.height : shape.height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(shape.depth);
  h.biCompression = BI_RGB;
  h.biSizeImage = pixelBytes;
  h.biClrUsed = PaletteEntries(shape.depth);
  return h;
}

// Black and white at 1 bit, a grey ramp at 8.
void WritePalette(RGBQUAD* palette, int32_t depth) {
  const uint32_t entries = PaletteEntries(depth);
  for (uint32_t i = 0; i < entries; ++i) {
    // At 1 bit, index 0 becomes level 0 and index 1 becomes 255; at 8 bits, index 200 is simply
    // grey 200. TableColour repeats this rule for pictures whose palette it cannot reach.
    const BYTE level = depth == 1 ? BYTE(i * 255) : BYTE(i);
    palette[i] = {level, level, level, 0};
  }
}

// Runs as the Picture class's destroy hook, which receives only the object, so the host is looked
// up again. The unique_ptr takes back what NewPictureObject released to the object and deletes the
// record on return.
void DestroyPicture(void* object) {
  Host* host = Host::CurrentOrNull();
  if (host == nullptr) return;
  std::unique_ptr<PictureData> data(static_cast<PictureData*>(host->NativeData(object)));
  if (!data) return;
  // Outstanding locks are reported but do not keep the storage alive: handles in a description
  // still held by a plugin are invalid after this.
  if (data->descriptionLocks > 0)
    host->ReportProblem(host->NameOf(object) + " died with " +
                        std::to_string(data->descriptionLocks) +
                        " description lock(s) outstanding");
  if (data->memory != nullptr) GlobalFree(data->memory);
  if (data->bitmap != nullptr) DeleteObject(data->bitmap);
  if (data->quickTimeType != 0) ReleaseQuickTimeObject(*host, *data);
}

// Native data is an untyped pointer, so the class test has to come before the cast: another
// class's data would be misread as a PictureData. Subclasses of Picture pass, and callers treat
// null as "not a picture".
PictureData* PictureOf(const Host& host, void* object) {
  const ClassInfo* cls = host.ClassOf(object);
  if (cls == nullptr || !cls->IsA("Picture")) return nullptr;
  return static_cast<PictureData*>(host.NativeData(object));
}

// A picture object around pixel storage made for `shape`; nil on failure.
void* NewPictureObject(Host& host, const PictureShape& shape) {
  auto pixelBytes = PixelBytes(shape.width, shape.height, shape.depth);
  if (!pixelBytes) return nullptr;
  auto data = std::make_unique<PictureData>();
  data->shape = shape;
  const BITMAPINFOHEADER header = HeaderFor(shape, *pixelBytes);
  const uint32_t paletteBytes = PaletteEntries(shape.depth) * sizeof(RGBQUAD);
  // kUnreachable matches neither branch: the object gets its shape and no pixels, so
  // PictureView::MemoryRow answers null for it. The size limits above apply to it all the same.
  if (shape.storage == PixelStorage::kDibSection) {
    // BITMAPINFO declares room for a single palette entry. CreateDIBSection reads 2 or 256 of them
    // at the palette depths, so the header is followed by a full table here.
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD palette[256];
    } info{header, {}};
    WritePalette(info.palette, shape.depth);
    void* bits = nullptr;
    // No device context is needed because DIB_RGB_COLORS means the table holds literal colours.
    // The pixel address returned in bits is not kept; PictureView::Of asks the bitmap for it
    // later.
    data->bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
    if (data->bitmap == nullptr) return nullptr;
  } else if (shape.storage == PixelStorage::kPackedDib) {
    // Header, palette and pixels lie in one block: a picture of 4 by 4 at 8 bits takes 40 + 1024 +
    // 16 = 1080 bytes.
    const auto total = (CheckedSize(sizeof header) + paletteBytes + *pixelBytes).As<SIZE_T>();
    if (!total) return nullptr;
    // GHND asks for movable, zero-filled memory, so a new picture starts black at each depth,
    // index 0 being black in the palettes.
    data->memory = GlobalAlloc(GHND, *total);
    if (data->memory == nullptr) return nullptr;
    auto* bytes = static_cast<uint8_t*>(GlobalLock(data->memory));
    std::memcpy(bytes, &header, sizeof header);
    WritePalette(reinterpret_cast<RGBQUAD*>(bytes + sizeof header), shape.depth);
    // The lock is given back at once, because the audit in InstallPictures reports global handles
    // that are left locked.
    GlobalUnlock(data->memory);
  }
  const ClassInfo* cls = host.FindClass("Picture");
  void* object = host.NewInstance(*cls);
  // From here the object owns the record and its handles. The failure returns above come before
  // any handle exists, so they have nothing to free.
  host.SetNativeData(object, data.release());
  return object;
}

// Hands out the picture's own handles, not copies: they stay the picture's property and last only
// as long as it does.
void FillDescription(const PictureData& data, PictureDescription* d) {
  // Tested before the storage, since a QuickTime picture also has a packed DIB and would otherwise
  // be described by that copy.
  if (data.quickTimeType != 0) {
    *d = {data.quickTimeType, data.quickTimeObject, data.shape.width,
          data.shape.height,  data.shape.depth,     0};
    return;
  }
  switch (data.shape.storage) {
    case PixelStorage::kPackedDib:
      *d = {kPackedDescriptionType, data.memory,      data.shape.width,
            data.shape.height,      data.shape.depth, 0};
      break;
    case PixelStorage::kDibSection:
      *d = {kDescriptionDibSection, data.bitmap,      data.shape.width,
            data.shape.height,      data.shape.depth, 0};
      break;
    // The size and depth are still filled in, so a caller learns the shape but gets a null handle.
    case PixelStorage::kUnreachable:
      *d = {kDescriptionUnreachable, nullptr,          data.shape.width,
            data.shape.height,       data.shape.depth, 0};
      break;
  }
}

// ---- Routines offered to plugins ----

// lockPictureDescription(picture, description): fills it; counted until unlocked.
void LockPictureDescriptionRoutine(Host& host, void* picture, PictureDescription* description) {
  // A failed lock leaves the description as the caller had it and counts nothing, so it must not
  // be matched by an unlock.
  PictureData* data = PictureOf(host, picture);
  if (data == nullptr || description == nullptr)
    return host.ReportProblem("lockPictureDescription on " + host.NameOf(picture));
  FillDescription(*data, description);
  ++data->descriptionLocks;
}

// ZELKLockPictureDescription(picture, description, type): true only for type 7
// on a DIB-section picture that answers it; false locks nothing.
bool LockPictureDescriptionAsRoutine(Host& host, void* picture, PictureDescription* description,
                                     int32_t type) {
  PictureData* data = PictureOf(host, picture);
  if (data == nullptr || description == nullptr) {
    host.ReportProblem("ZELKLockPictureDescription on " + host.NameOf(picture));
    return false;
  }
  // A refusal here is an ordinary answer and reports no problem, unlike a bad picture above.
  // Pictures with a QuickTime object are stored packed and so are refused too, which means
  // FillDescription below can only yield the DIB section.
  if (type != int32_t(kDescriptionDibSection) || data->shape.storage != PixelStorage::kDibSection ||
      !data->answersDibSectionLock)
    return false;
  FillDescription(*data, description);
  ++data->descriptionLocks;
  return true;
}

// unlockPictureDescription(picture): undoes one lock of either kind.
void UnlockPictureDescriptionRoutine(Host& host, void* picture) {
  PictureData* data = PictureOf(host, picture);
  if (data == nullptr)
    return host.ReportProblem("unlockPictureDescription on " + host.NameOf(picture));
  // The count never drops below zero; otherwise a surplus unlock would silently cancel a later
  // lock and hide it from the audit.
  if (data->descriptionLocks == 0)
    return host.ReportProblem("unlockPictureDescription without a lock on " + host.NameOf(picture));
  --data->descriptionLocks;
}

// newPicture(width, height, depth): a bottom-up packed picture, one reference
// for the caller; 32-bit pixels carry kNewPictureFourthByte. Nil for sizes it
// cannot hold or depths it does not make.
void* NewPictureRoutine(Host& host, int32_t width, int32_t height, int32_t depth) {
  PictureState& state = StateOf(host);
  // Each planned failure is used up by one call, whatever size it asks for: with a count of 2, two
  // calls answer nil and the third is served normally.
  if (state.failNewPictures > 0) {
    --state.failNewPictures;
    return nullptr;
  }
  void* picture = NewPictureObject(host, {width, height, depth, false, PixelStorage::kPackedDib});
  // Global memory starts at zero, so the fourth byte has to be written pixel by pixel. A picture
  // that was made has a positive size and reachable rows, so the view and its rows need no test.
  if (picture != nullptr && depth == 32) {
    auto view = PictureView::Of(host, picture);
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = view->MemoryRow(y);
      for (int32_t x = 0; x < width; ++x) row[x * 4 + 3] = kNewPictureFourthByte;
    }
  }
  return picture;
}
// Records the size as asked, before it is judged, so a refused call such as 0x480x32 can be
// recognised in the call record.
constexpr auto kSizeDetail = [](const Host&, int32_t width, int32_t height,
                                int32_t depth) -> CallDetail {
  return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
};

// The packed DIB at `dib` (header, palette, pixels) copied into a new picture,
// or nil when the header does not describe a bitmap this host makes. `available`
// is the bytes known to be readable (0 when the caller gave only an address).
void* PictureFromPackedDib(Host& host, const uint8_t* dib, size_t available) {
  BITMAPINFOHEADER h;
  if (available != 0 && available < sizeof h) return nullptr;
  // Copied out rather than read in place, as the address a caller gives need not be aligned for
  // the header type.
  std::memcpy(&h, dib, sizeof h);
  // Larger header forms are accepted and their extra fields skipped; a shorter one lays its fields
  // out differently. INT32_MIN is refused because the negation in the next statement would
  // overflow.
  if (h.biSize < sizeof h || h.biCompression != BI_RGB || h.biHeight == INT32_MIN) return nullptr;
  // A height of -480 becomes 480 with topDown set. The new picture keeps the source's row order,
  // so the rows can be copied without flipping.
  PictureShape shape{h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, h.biBitCount,
                     h.biHeight < 0, PixelStorage::kPackedDib};
  auto pixelBytes = PixelBytes(shape.width, shape.height, shape.depth);
  if (!pixelBytes) return nullptr;
  // A colour count of 0 stands for the full table of the depth, so an 8-bit DIB then has 256
  // entries before its pixels.
  uint32_t paletteEntries = h.biClrUsed != 0 ? h.biClrUsed : PaletteEntries(shape.depth);
  if (shape.depth > 8) paletteEntries = h.biClrUsed;  // optional table, skipped
  if (paletteEntries > 256) return nullptr;
  // biSize is the file's word: a huge one must not wrap the offset round.
  const auto pixelsAt =
      (CheckedSize(h.biSize) + CheckedSize(paletteEntries) * sizeof(RGBQUAD)).As<size_t>();
  if (!pixelsAt) return nullptr;
  // A picture of 2 by 2 at 24 bits with a 40-byte header has its pixels at 40 and two padded rows
  // of 8 bytes, so at least 56 bytes must be available. Without a known length the test is
  // skipped.
  if (available != 0 && !(CheckedSize(*pixelsAt) + *pixelBytes).AtMost(available)) return nullptr;
  void* picture = NewPictureObject(host, shape);
  if (picture == nullptr) return nullptr;
  auto view = PictureView::Of(host, picture);
  if (shape.depth <= 8) {
    // The source palette starts after biSize bytes, which may be more than the 40 of the new
    // header. The smaller count wins: 16 colours at 8 bits replace entries 0 to 15 and the grey
    // ramp stays in the other 240, while a long table at 1 bit gives only its first two.
    std::memcpy(view->palette(), dib + h.biSize,
                std::min(paletteEntries, PaletteEntries(shape.depth)) * 4);
  }
  // Both sides have the same row order and the same padded row length, so one copy moves all rows.
  std::memcpy(view->MemoryRow(0), dib + *pixelsAt, *pixelBytes);
  return picture;
}

// ZELKBuildPictureFromDIB(dib, form): form 0, the address of a packed DIB;
// form 1, a global memory handle holding one. Nil for anything else.
void* BuildPictureFromDibRoutine(Host& host, void* dib, int32_t form) {
  if (dib == nullptr) return nullptr;
  if (form == 0) return PictureFromPackedDib(host, static_cast<const uint8_t*>(dib), 0);
  if (form != 1) return nullptr;
  // GlobalSize answers 0 for an invalid handle. That must stop here, because passing 0 on would
  // mean "length unknown" to PictureFromPackedDib.
  const SIZE_T size = GlobalSize(dib);
  void* bytes = size != 0 ? GlobalLock(dib) : nullptr;
  if (bytes == nullptr) return nullptr;
  void* picture = PictureFromPackedDib(host, static_cast<const uint8_t*>(bytes), size);
  // The handle stays the caller's; only the lock taken above is undone, whether or not a picture
  // came out.
  GlobalUnlock(dib);
  return picture;
}
constexpr auto kFormDetail = [](const Host&, void*, int32_t form) -> CallDetail {
  return std::to_string(form);
};

// A packed 32-bit copy of the pixels a QuickTime pixel map shows (32 bits
// A, R, G, B; 24 bits R, G, B; 16 bits big-endian x1R5G5B5); nil for any
// other map.
void* PictureOfPixMap(Host& host, qt::QuickTimeLibrary& library, qt::PixMapHandle pixels) {
  // The pixels must be locked before the base address is used. Between this lock and UnlockPixels
  // at the end there is no early return, so the two stay paired.
  if (pixels == nullptr || *pixels == nullptr || !qt::LockPixels(library, pixels)) return nullptr;
  const qt::PixMap map = **pixels;
  const int32_t width = map.bounds.right - map.bounds.left;
  const int32_t height = map.bounds.bottom - map.bounds.top;
  // Depths of 32, 24 and 16 give 4, 3 and 2 bytes; an 8-bit map gives 1 and is turned down below,
  // as are smaller depths.
  const int bytes = map.pixelSize / 8;
  void* picture = nullptr;
  // Rows shorter than their pixels would make the loop read beyond the row. Empty or reversed
  // bounds are left to NewPictureObject, which answers nil for them.
  if ((bytes == 2 || bytes == 3 || bytes == 4) && map.baseAddr != nullptr &&
      map.rowBytes >= width * bytes)
    picture = NewPictureObject(host, {width, height, 32, false, PixelStorage::kPackedDib});
  if (picture != nullptr) {
    auto view = PictureView::Of(host, picture);
    for (int32_t y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint8_t*>(map.baseAddr) + size_t(y) * map.rowBytes;
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + size_t(x) * bytes;
        uint32_t rgb = 0;
        if (bytes == 4) rgb = uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        if (bytes == 3) rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        if (bytes == 2) {
          const uint32_t v = uint32_t(p[0]) << 8 | p[1];
          // Scales each 5-bit level to the full range: 31 gives 255 and 16 gives 4080 / 31 = 131.
          rgb = ((v >> 10 & 31) * 255 / 31) << 16 | ((v >> 5 & 31) * 255 / 31) << 8 |
                (v & 31) * 255 / 31;
        }
        // The map's rows run from the top and the new picture is bottom-up, so in a map of height
        // 10, row 0 is written to memory row 9.
        view->SetPixel(x, height - 1 - y, 0xFF000000u | rgb);
      }
    }
  }
  qt::UnlockPixels(library, pixels);
  return picture;
}

// ZELKBuildPictureFromGWorld(world, keepWorld): a picture of the world's
// pixels as they are now. Kept, the world is the host's from now on and its
// pictures hand it out as a type-4 description; otherwise the picture is a
// plain copy and the world stays the caller's.
void* BuildPictureFromGWorldRoutine(Host& host, void* world, bool keepWorld) {
  qt::QuickTimeLibrary* library = HostQuickTime(host);
  if (library == nullptr || world == nullptr) return nullptr;
  auto gworld = static_cast<qt::GWorldPtr>(world);
  void* picture = PictureOfPixMap(host, *library, qt::GetGWorldPixMap(*library, gworld));
  // When no picture could be made, the world remains the caller's even if it was to be kept.
  if (picture == nullptr || !keepWorld) return picture;
  PictureData* data = PictureOf(host, picture);
  data->quickTimeType = kDescriptionQuickTimeWorld;
  data->quickTimeObject = world;
  // A world not seen before starts at 0 and becomes 1; building a second kept picture from it
  // makes 2. ReleaseQuickTimeObject counts the same entry down.
  ++StateOf(host).worldPictures[world];
  return picture;
}
constexpr auto kKeepDetail = [](const Host&, void*, bool keep) -> CallDetail {
  return keep ? "kept" : "copied";
};

}  // namespace

// Takes the handle over once there is a library and a handle: it dies with the picture, or right
// here if the conversion fails.
ObjectRef MakeQuickTimePicture(Host& host, void* pictureHandle) {
  qt::QuickTimeLibrary* library = HostQuickTime(host);
  if (library == nullptr || pictureHandle == nullptr) return ObjectRef();
  auto handle = static_cast<qt::PicHandle>(pictureHandle);
  void* dib = nullptr;
  void* picture = nullptr;
  if (qt::PictureToPackedDib(*library, handle, &dib) == qt::noErr && dib != nullptr) {
    // Calling the routine's body directly skips OfferRecorded's opening, so the call is not
    // recorded and the fault plan cannot fail it. The body copies the pixels, which is why the DIB
    // can be freed straight after.
    picture = BuildPictureFromDibRoutine(host, dib, 1);
    GlobalFree(dib);
  }
  if (picture == nullptr) {
    qt::KillPicture(*library, handle);
    return ObjectRef();
  }
  // The object is attached only after the picture exists; from then on DestroyPicture kills the
  // handle and descriptions show it instead of the DIB.
  PictureData* data = PictureOf(host, picture);
  data->quickTimeType = kDescriptionQuickTimePicture;
  data->quickTimeObject = pictureHandle;
  return ObjectRef::Adopt(picture);
}

// Answers 0 when the row length does not fit 32 bits. A row of 33 pixels at 1 bit needs 5 bytes
// and is padded to 8.
uint32_t DibStride(int32_t width, int32_t depth) {
  return BitmapRowBytes(width, depth).As<uint32_t>().value_or(0);
}

// Judges size and depth only, not storage or free memory. LoadPictureFile relies on that to tell a
// picture that is too large from one the memory ran out for.
bool WithinPictureLimits(const PictureShape& shape) {
  return PixelBytes(shape.width, shape.height, shape.depth).has_value();
}

void InstallPictures(Host& host) {
  host.DefineHostClass("Picture", 0, NativeClass{.destroy = &DestroyPicture});
  OfferRecorded<abi::LockPictureDescription, kObjectName, &LockPictureDescriptionRoutine>(host);
  OfferRecorded<abi::LockPictureDescriptionAs, kObjectName, &LockPictureDescriptionAsRoutine>(host);
  OfferRecorded<abi::UnlockPictureDescription, kObjectName, &UnlockPictureDescriptionRoutine>(host);
  OfferRecorded<abi::NewPicture, kSizeDetail, &NewPictureRoutine>(host);
  OfferRecorded<abi::BuildPictureFromDib, kFormDetail, &BuildPictureFromDibRoutine>(host);
  OfferRecorded<abi::BuildPictureFromGWorld, kKeepDetail, &BuildPictureFromGWorldRoutine>(host);
  // Looks at living objects; those that died with locks were reported by DestroyPicture.
  // DescriptionLocks answers 0 for objects of other classes, so the loop needs no class test.
  host.AddAuditCheck([&host](std::vector<std::string>& findings) {
    for (void* picture : host.LiveObjectList())
      if (int locks = DescriptionLocks(host, picture))
        findings.push_back(host.NameOf(picture) + " left with " + std::to_string(locks) +
                           " description lock(s)");
    // This count is not tied to a host or to pictures, so a global handle that a plugin locked for
    // itself shows up as well.
    if (size_t locked = zelkwin32::LockedGlobalHandles())
      findings.push_back(std::to_string(locked) + " global memory handle(s) left locked");
  });
}

// Goes past the call record and the planned failures of newPicture, and leaves the fourth byte of
// 32-bit pixels at 0. A shape that cannot be made gives a nil reference.
ObjectRef MakePicture(Host& host, const PictureShape& shape) {
  return ObjectRef::Adopt(NewPictureObject(host, shape));
}

// Affects later lock attempts only: locks already counted stay, and an object that is no picture
// is ignored.
void SetAnswersDibSectionLock(Host& host, void* picture, bool answers) {
  if (PictureData* data = PictureOf(host, picture)) data->answersDibSectionLock = answers;
}

// Replaces what is left of an earlier count instead of adding to it.
void FailNextNewPictures(Host& host, int count) { StateOf(host).failNewPictures = count; }

int DescriptionLocks(const Host& host, void* picture) {
  PictureData* data = PictureOf(host, picture);
  return data != nullptr ? data->descriptionLocks : 0;
}

// The view copies the shape and header but points straight at the palette and pixels, so writes
// through it reach the picture. It holds no reference and must not be used after the picture dies.
std::optional<PictureView> PictureView::Of(const Host& host, void* picture) {
  PictureData* data = PictureOf(host, picture);
  if (data == nullptr) return std::nullopt;
  PictureView view;
  view.width_ = data->shape.width;
  view.height_ = data->shape.height;
  view.depth_ = data->shape.depth;
  view.topDown_ = data->shape.topDown;
  view.storage_ = data->shape.storage;
  view.stride_ = DibStride(view.width_, view.depth_);
  if (data->memory != nullptr) {
    // The host owns this memory and the kernel never moves a live block, so
    // the address stays valid without holding a lock that tests would see.
    auto* bytes = static_cast<uint8_t*>(GlobalLock(data->memory));
    GlobalUnlock(data->memory);
    std::memcpy(&view.header_, bytes, sizeof view.header_);
    if (PaletteEntries(view.depth_) != 0)
      view.palette_ = reinterpret_cast<RGBQUAD*>(bytes + sizeof(BITMAPINFOHEADER));
    // NewPictureObject writes a plain 40-byte header, so the pixels start at 40 for deep pictures,
    // 48 at 1 bit and 1064 at 8 bits.
    view.bits_ = bytes + sizeof(BITMAPINFOHEADER) + PaletteEntries(view.depth_) * sizeof(RGBQUAD);
  } else if (data->bitmap != nullptr) {
    DIBSECTION section;
    GetObjectA(data->bitmap, sizeof section, &section);
    view.bits_ = static_cast<uint8_t*>(section.dsBm.bmBits);
    view.header_ = section.dsBmih;
  }
  return view;
}

// Rows count in memory order, so row 0 is the bottom of a bottom-up picture. Pixel and SetPixel
// leave their row check to this null.
uint8_t* PictureView::MemoryRow(int32_t row) const {
  if (bits_ == nullptr || row < 0 || row >= height_) return nullptr;
  return bits_ + size_t(row) * stride_;
}

// Gives the stored value: a palette index at 1 and 8 bits, otherwise blue in the low byte, then
// green and red. Only 32-bit pixels carry a fourth byte, and a position outside the picture reads
// as 0.
uint32_t PictureView::Pixel(int32_t x, int32_t memoryRow) const {
  const uint8_t* row = MemoryRow(memoryRow);
  if (row == nullptr || x < 0 || x >= width_) return 0;
  switch (depth_) {
    case 32:
      // The last byte is widened before its shift, since a value of 128 or more moved up 24 places
      // would not fit a signed int.
      return row[x * 4] | row[x * 4 + 1] << 8 | row[x * 4 + 2] << 16 |
             uint32_t(row[x * 4 + 3]) << 24;
    case 24:
      return row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
    case 16: {
      const uint16_t v = uint16_t(row[x * 2] | row[x * 2 + 1] << 8);
      // Repeats the top three bits at the bottom so that the range is filled: 31 becomes 248 + 7 =
      // 255, and 16 becomes 128 + 4 = 132.
      auto expand = [](uint32_t five) { return (five << 3) | (five >> 2); };
      return expand(v & 31) | expand((v >> 5) & 31) << 8 | expand((v >> 10) & 31) << 16;
    }
    case 8:
      return row[x];
    case 1:
      return zelk::OneBitPixel(row, x);
  }
  return 0;
}

uint32_t PictureView::TableColour(uint32_t index) const {
  if (palette_ != nullptr && index < PaletteEntries(depth_))
    return palette_[index].rgbBlue | palette_[index].rgbGreen << 8 |
           uint32_t(palette_[index].rgbRed) << 16;
  // Reached when the view has no palette pointer, as for DIB sections. The formula gives the same
  // colours WritePalette stored there.
  const uint32_t level = depth_ == 1 ? (index != 0 ? 255u : 0u) : index & 255u;
  return level | level << 8 | level << 16;
}

// Drops the fourth byte, so pictures that differ only there compare equal in colour.
uint32_t PictureView::Colour(int32_t x, int32_t memoryRow) const {
  const uint32_t pixel = Pixel(x, memoryRow);
  return depth_ <= 8 ? TableColour(pixel) : pixel & 0x00FFFFFFu;
}

// Takes values as Pixel gives them, so at 1 and 8 bits the argument is an index: the colour
// 0x0000FF would store index 255, not red or blue. It is const because only the picture's memory
// changes.
void PictureView::SetPixel(int32_t x, int32_t memoryRow, uint32_t bgra) const {
  uint8_t* row = MemoryRow(memoryRow);
  if (row == nullptr || x < 0 || x >= width_) return;
  switch (depth_) {
    case 32:
      // Relies on little-endian order to put blue first in memory, as a DIB has it; the 24-bit
      // case copies the same bytes without the fourth.
      std::memcpy(row + x * 4, &bgra, 4);
      break;
    case 24:
      std::memcpy(row + x * 3, &bgra, 3);
      break;
    case 16: {
      // Keeps the top five bits of each level, so it undoes the expansion in Pixel: a blue of 132
      // goes back to 16.
      const uint16_t v =
          uint16_t(((bgra >> 3) & 31) | (((bgra >> 11) & 31) << 5) | (((bgra >> 19) & 31) << 10));
      std::memcpy(row + x * 2, &v, 2);
      break;
    }
    case 8:
      row[x] = uint8_t(bgra);
      break;
    case 1:
      zelk::SetOneBitPixel(row, x, (bgra & 1) != 0);
      break;
  }
}

}  // namespace zelk::simhost
