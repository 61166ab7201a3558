// EnsurePictureCompatible and EnsurePictureBits: a picture of a depth the
// effects accept. A source that already qualifies comes back itself with one
// more reference; any other (and every picture without reachable pixels) is
// drawn by the host into a new picture of the wanted depth.
#include <windows.h>

#include "tonefx.h"
#include "zelk/picture.h"

namespace tonefx {
namespace {

using zelk::PictureDescription;

// The conversion passes the size through 16-bit fields; larger pictures
// would be cut, so they are refused instead.
constexpr int32_t kLargestConvertibleSide = 32767;

// Outcome of reading the source's depth.
enum class SourceDepth { kKnown, kUnreachable, kLockFailed };

// Reads the depth behind a held description: from the DIB section's header
// at type 7, from the packed DIB's header otherwise; type 0 has none.
SourceDepth ReadDepth(const PictureDescription& description, int32_t& depth) {
  if (description.type == zelk::kDescriptionUnreachable) return SourceDepth::kUnreachable;
  if (description.type == zelk::kDescriptionDibSection) {
    DIBSECTION section{};
    GetObjectA(static_cast<HBITMAP>(description.handle), sizeof section, &section);
    depth = section.dsBmih.biBitCount;  // 0 for a handle that is no bitmap: converted
    return SourceDepth::kKnown;
  }
  auto memory = static_cast<HGLOBAL>(description.handle);
  auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(memory));
  if (header == nullptr) return SourceDepth::kLockFailed;
  depth = header->biBitCount;
  GlobalUnlock(memory);
  return SourceDepth::kKnown;
}

// Lets the host draw `src` into a new picture of `depth` and its size.
HostObject DrawIntoNewPicture(HostObject src, const PictureDescription& description,
                              int32_t depth) {
  if (description.width > kLargestConvertibleSide || description.height > kLargestConvertibleSide) {
    zelk::host::unlockPictureDescription(src);
    return nullptr;
  }
  const zelk::Rect16 bounds = {0, 0, static_cast<int16_t>(description.height),
                               static_cast<int16_t>(description.width)};
  zelk::host::unlockPictureDescription(src);
  HostObject picture = zelk::host::newPicture(bounds.right, bounds.bottom, depth);
  if (picture == nullptr) return nullptr;
  // Without a Graphics or a context there is nothing to draw with: the new
  // picture comes back as the host made it.
  if (HostObject graphics = zelk::host::pluginPictureGraphicsGetter(picture)) {
    if (void* context = zelk::host::ZELKGraphicsDC(graphics))
      zelk::host::drawPicturePrimitive(context, src, &bounds, 0);
    zelk::host::ZELKUnlockObject(graphics);
  }
  return picture;
}

// The shared steps; `accepts` tells whether a source depth qualifies as it is.
template <class Accepts>
HostObject Ensure(HostObject src, int32_t wantedDepth, Accepts accepts) {
  if (src == nullptr) return nullptr;
  PictureDescription description;
  if (!zelk::LockDescription(src, description)) return nullptr;
  int32_t depth = 0;
  switch (ReadDepth(description, depth)) {
    case SourceDepth::kLockFailed:
      zelk::host::unlockPictureDescription(src);
      return nullptr;
    case SourceDepth::kKnown:
      if (accepts(depth)) {
        zelk::host::unlockPictureDescription(src);
        zelk::host::ZELKLockObject(src);
        return src;
      }
      break;
    case SourceDepth::kUnreachable:
      break;
  }
  return DrawIntoNewPicture(src, description, wantedDepth);
}

}  // namespace

HostObject EnsurePictureCompatible(HostObject src) {
  return Ensure(src, 32, [](int32_t depth) { return depth == 24 || depth == 32; });
}

HostObject EnsurePictureBits(HostObject src, int32_t depth) {
  return Ensure(src, depth, [depth](int32_t d) { return d == depth; });
}

}  // namespace tonefx
