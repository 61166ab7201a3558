#include "zelk/simhost/graphics.h"

#include <limits>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "offered_routine.h"
#include "zelk/checked_size.h"
#include "zelk/host_routines.h"
#include "zelk/simhost/pictures.h"

namespace zelk::simhost {
namespace {

// Native data of a Graphics object; its address is the drawing context.
struct GraphicsData {
  void* picture = nullptr;  // one reference held while the Graphics lives
};

// Per-host graphics state: the contexts of live Graphics objects, so that a
// stale or made-up context is caught instead of followed.
struct GraphicsState {
  std::set<const GraphicsData*> contexts;
};

bool IsPicture(const Host& host, void* object) {
  const ClassInfo* cls = host.ClassOf(object);
  return cls != nullptr && cls->IsA("Picture");
}

void DestroyGraphics(void* object) {
  Host* host = Host::CurrentOrNull();
  if (host == nullptr) return;
  std::unique_ptr<GraphicsData> data(static_cast<GraphicsData*>(host->NativeData(object)));
  if (!data) return;
  host->State<GraphicsState>().contexts.erase(data.get());
  // While the host itself shuts down the picture may have gone first.
  if (host->IsLive(data->picture)) host->Release(data->picture);
}

// ---- Reading and writing colours ----

uint32_t TableEntries(int32_t depth) { return depth == 1 ? 2 : 256; }

// The table index nearest to `colour`: least squared distance, lowest index on ties.
uint32_t NearestIndex(const PictureView& view, uint32_t colour) {
  auto channel = [](uint32_t c, int shift) { return int32_t((c >> shift) & 255u); };
  uint32_t best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (uint32_t i = 0; i < TableEntries(view.depth()); ++i) {
    const uint32_t entry = view.TableColour(i);
    int64_t distance = 0;
    for (int shift : {0, 8, 16}) {
      const int64_t d = channel(entry, shift) - channel(colour, shift);
      distance += d * d;
    }
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// Whether an 8-bit target has the host's grey ramp, whose nearest entry is
// the rounded mean of the three channels (a mean never lies half-way).
bool HasGreyRamp(const PictureView& view) {
  if (view.depth() != 8) return false;
  for (uint32_t i = 0; i < 256; ++i)
    if (view.TableColour(i) != i * 0x010101u) return false;
  return true;
}

// Writes colours into one target picture, finding table indices once per colour.
class ColourWriter {
 public:
  explicit ColourWriter(const PictureView& target)
      : target_(target), greyRamp_(HasGreyRamp(target)) {}

  void Put(int32_t x, int32_t memoryRow, uint32_t colour) {
    switch (target_.depth()) {
      case 32:
        target_.SetPixel(x, memoryRow, (target_.Pixel(x, memoryRow) & 0xFF000000u) | colour);
        break;
      case 1:
      case 8:
        target_.SetPixel(x, memoryRow, IndexOf(colour));
        break;
      default:
        target_.SetPixel(x, memoryRow, colour);
        break;
    }
  }

 private:
  uint32_t IndexOf(uint32_t colour) {
    if (greyRamp_)
      return ((colour & 255u) + ((colour >> 8) & 255u) + ((colour >> 16) & 255u) + 1) / 3;
    auto [it, added] = indices_.try_emplace(colour, 0);
    if (added) it->second = NearestIndex(target_, colour);
    return it->second;
  }

  const PictureView& target_;
  bool greyRamp_;
  std::unordered_map<uint32_t, uint32_t> indices_;
};

// The source's colours by column and row from the top: read in place, or
// from a copy taken first when the source is the target itself, so that a
// picture drawn into itself is drawn as it was. The copy holds a colour per
// pixel, so its size is checked: a 1-bit picture may have more pixels than
// 32-bit sizes can count 4 bytes for.
class SourceColours {
 public:
  SourceColours(const PictureView& source, const PictureView& target) : source_(source) {
    const bool same = source.MemoryRow(0) != nullptr && source.MemoryRow(0) == target.MemoryRow(0);
    if (!same) return;
    const auto count = (CheckedSize(source.width()) * source.height()).As<size_t>();
    if (!count || !(CheckedSize(*count) * sizeof(uint32_t)).As<size_t>()) {
      usable_ = false;
      return;
    }
    try {
      copy_.resize(*count);
    } catch (const std::exception&) {  // bad_alloc or length_error
      usable_ = false;
      return;
    }
    for (int32_t y = 0; y < source.height(); ++y)
      for (int32_t x = 0; x < source.width(); ++x)
        copy_[size_t(y) * size_t(source.width()) + size_t(x)] = Read(x, y);
    copied_ = true;
  }

  // False when the copy could not be made; nothing is drawn then.
  bool usable() const { return usable_; }

  uint32_t At(int32_t column, int32_t row) const {
    return copied_ ? copy_[size_t(row) * size_t(source_.width()) + size_t(column)]
                   : Read(column, row);
  }

 private:
  uint32_t Read(int32_t column, int32_t row) const {
    if (source_.storage() == PixelStorage::kUnreachable) return kUnreachablePictureGrey * 0x010101u;
    return source_.Colour(column, source_.topDown() ? row : source_.height() - 1 - row);
  }

  const PictureView& source_;
  std::vector<uint32_t> copy_;
  bool copied_ = false;
  bool usable_ = true;
};

// Nearest-neighbour copy of `source` into `bounds` of `target`.
void DrawScaled(const PictureView& source, const PictureView& target, const Rect16& bounds) {
  const int64_t boundsWidth = int64_t(bounds.right) - bounds.left;
  const int64_t boundsHeight = int64_t(bounds.bottom) - bounds.top;
  if (boundsWidth <= 0 || boundsHeight <= 0 || source.width() <= 0 || source.height() <= 0) return;
  if (target.storage() == PixelStorage::kUnreachable) return;
  const SourceColours colours(source, target);
  if (!colours.usable()) return;
  ColourWriter writer(target);
  for (int64_t j = 0; j < boundsHeight; ++j) {
    const int64_t y = bounds.top + j;
    if (y < 0 || y >= target.height()) continue;
    const int64_t sourceRow = j * source.height() / boundsHeight;
    const int32_t memoryRow = target.topDown() ? int32_t(y) : target.height() - 1 - int32_t(y);
    for (int64_t i = 0; i < boundsWidth; ++i) {
      const int64_t x = bounds.left + i;
      if (x < 0 || x >= target.width()) continue;
      const int64_t sourceColumn = i * source.width() / boundsWidth;
      writer.Put(int32_t(x), memoryRow, colours.At(int32_t(sourceColumn), int32_t(sourceRow)));
    }
  }
}

// ---- Routines offered to plugins ----

void* PictureGraphicsGetterRoutine(Host& host, void* picture) {
  if (!IsPicture(host, picture)) {
    host.ReportProblem("pluginPictureGraphicsGetter on " + host.NameOf(picture));
    return nullptr;
  }
  void* graphics = host.NewInstance(*host.FindClass("Graphics"));
  auto data = std::make_unique<GraphicsData>();
  data->picture = picture;
  host.Retain(picture);
  host.State<GraphicsState>().contexts.insert(data.get());
  host.SetNativeData(graphics, data.release());
  return graphics;
}

void* GraphicsDcRoutine(Host& host, void* graphics) {
  const ClassInfo* cls = host.ClassOf(graphics);
  if (cls == nullptr || !cls->IsA("Graphics")) {
    host.ReportProblem("ZELKGraphicsDC on " + host.NameOf(graphics));
    return nullptr;
  }
  return host.NativeData(graphics);
}

void DrawPicturePrimitiveRoutine(Host& host, void* dc, void* picture, const Rect16* bounds,
                                 int32_t mode) {
  const auto& contexts = host.State<GraphicsState>().contexts;
  const auto* context = static_cast<const GraphicsData*>(dc);
  if (dc == nullptr || contexts.count(context) == 0)
    return host.ReportProblem("drawPicturePrimitive with a drawing context no Graphics has");
  if (bounds == nullptr) return host.ReportProblem("drawPicturePrimitive without bounds");
  if (mode != 0)
    return host.ReportProblem("drawPicturePrimitive with mode " + std::to_string(mode));
  if (!IsPicture(host, picture))
    return host.ReportProblem("drawPicturePrimitive of " + host.NameOf(picture));
  if (!IsPicture(host, context->picture))
    return host.ReportProblem("drawPicturePrimitive into a dead picture");
  auto source = PictureView::Of(host, picture);
  auto target = PictureView::Of(host, context->picture);
  if (!source || !target) return;  // the host's memory failed it: nothing is drawn
  DrawScaled(*source, *target, *bounds);
}
// The picture drawn, as the record names it.
constexpr auto kDrawnPicture = [](const Host& host, void*, void* picture, const Rect16*,
                                  int32_t) -> CallDetail { return host.NameOf(picture); };

}  // namespace

void InstallGraphics(Host& host) {
  host.DefineHostClass("Graphics", 0, NativeClass{.destroy = &DestroyGraphics});
  OfferRecorded<abi::PictureGraphics, kObjectName, &PictureGraphicsGetterRoutine>(host);
  OfferRecorded<abi::GraphicsDc, kObjectName, &GraphicsDcRoutine>(host);
  OfferRecorded<abi::DrawPicture, kDrawnPicture, &DrawPicturePrimitiveRoutine>(host);
}

}  // namespace zelk::simhost
