/*
 * Implements the script-facing facilities on top of a simhost host. Making, loading or saving a
 * picture first checks that the host has a Picture class, and ShapeFor settles how new and loaded
 * pictures are stored. Member calls divide by object: a picture's members are answered here
 * through a PictureView, those of other objects are handed to the host. Refusals and the
 * HostErrors caught here reach the script as FacilityError.
 */
#include "facilities.h"

#include "zelk/simhost/folder_items.h"
#include "zelk/simhost/memory_blocks.h"
#include "zelk/simhost/pictures.h"

namespace zelk::script {
namespace {

// Pictures through the host's own picture support (files in PNG, JPEG and
// BMP); folder items, memory blocks and the members of the host's own
// classes through the host.
class HostFacilities : public Facilities {
 public:
  HostFacilities(simhost::Host& host, ScriptPictures pictures) : host_(host), pictures_(pictures) {}

  simhost::ObjectRef LoadPicture(const std::string& path, bool fileRowOrder) override {
    RequirePictures();
    // Only the storage and row order of this shape are used; the 1 x 1 size is a filler. Depth 32
    // keeps clear of the exception ShapeFor makes for 1-bit pictures.
    const simhost::PictureShape shape = ShapeFor(1, 1, 32);
    std::string error;
    simhost::ObjectRef picture =
        simhost::LoadPictureFile(host_, path, &error, {shape.storage, shape.topDown, fileRowOrder});
    // The loader's own message wins; the general one fills in when it left none.
    if (!picture) throw FacilityError(error.empty() ? "cannot load " + path : error);
    return picture;
  }

  void SavePicture(const simhost::ObjectRef& picture, const std::string& path) override {
    RequirePictures();
    if (!simhost::PictureView::Of(host_, picture.get()))
      throw FacilityError("needs a Picture, not " + host_.NameOf(picture.get()));
    std::string error;
    if (!simhost::SavePictureFile(host_, picture.get(), path, &error))
      throw FacilityError(error.empty() ? "cannot save " + path : error);
  }

  simhost::ObjectRef NewPicture(int32_t width, int32_t height, int32_t depth) override {
    RequirePictures();
    if (width <= 0 || height <= 0)
      throw FacilityError("a Picture needs a width and a height of at least 1, not " +
                          std::to_string(width) + " x " + std::to_string(height));
    if (depth != 1 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
      throw FacilityError("a Picture is 1, 8, 16, 24 or 32 bits deep, not " +
                          std::to_string(depth));
    simhost::ObjectRef picture = simhost::MakePicture(host_, ShapeFor(width, height, depth));
    if (!picture)
      throw FacilityError("the host cannot make a " + std::to_string(width) + " x " +
                          std::to_string(height) + " picture of depth " + std::to_string(depth));
    return picture;
  }

  std::optional<simhost::Value> CallMember(const simhost::ObjectRef& object, std::string_view name,
                                           const std::vector<simhost::Value>& arguments) override {
    // An empty view means the object is no picture, and the host's classes get the call instead.
    const auto view = simhost::PictureView::Of(host_, object.get());
    if (!view) return HostMember(object, name, arguments);
    using simhost::SameName;
    // Demands the exact number of arguments, all integers, colours included. On a wrong count
    // `fits` is false before the loop starts, so a short list is not read past its end.
    auto takes = [&](size_t count, const char* declaration) {
      bool fits = arguments.size() == count;
      for (size_t i = 0; fits && i < count; ++i) fits = arguments[i].IsInteger();
      if (!fits)
        throw FacilityError(std::string("Picture.") + declaration +
                            " does not take these arguments");
    };
    // The comma operator runs the argument check first; when it throws, no value is returned.
    if (SameName(name, "Width")) return takes(0, "Width"), simhost::Value(view->width());
    if (SameName(name, "Height")) return takes(0, "Height"), simhost::Value(view->height());
    if (SameName(name, "Depth")) return takes(0, "Depth"), simhost::Value(view->depth());
    if (SameName(name, "Storage")) return takes(0, "Storage"), simhost::Value(StorageOf(*view));
    const bool get = SameName(name, "Pixel");
    // Nullopt tells the caller that a picture has no such member, as distinct from the errors
    // thrown for a known member with bad arguments.
    if (!get && !SameName(name, "SetPixel")) return std::nullopt;
    takes(get ? 2 : 3, get ? "Pixel(x As Integer, y As Integer) As Color"
                           : "SetPixel(x As Integer, y As Integer, c As Color)");
    const int32_t x = arguments[0].AsInteger();
    const int32_t y = arguments[1].AsInteger();
    if (x < 0 || y < 0 || x >= view->width() || y >= view->height())
      throw FacilityError("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                          ") lies outside the " + std::to_string(view->width()) + " x " +
                          std::to_string(view->height()) + " picture");
    // Asked only after the range check, so y is a valid screen row here.
    if (view->ScreenRow(y) == nullptr)
      throw FacilityError("this picture's pixels are out of reach");
    // Scripts count y from the top, while Colour and SetPixel get the row as stored. In a
    // bottom-up picture 10 rows high, y 0 is row 9 and y 9 is row 0.
    const int32_t row = view->topDown() ? y : view->height() - 1 - y;
    if (get) return simhost::Value(static_cast<int32_t>(view->Colour(x, row)));
    view->SetPixel(x, row, RawOf(*view, x, row, arguments[2].AsInteger()));
    // An empty Value, not nullopt: the member exists but has no result.
    return simhost::Value();
  }

  simhost::ObjectRef FolderItem(const std::string& path) override {
    if (path.empty()) throw FacilityError("a FolderItem needs a path");
    return simhost::MakeFolderItem(host_, path);
  }
  simhost::ObjectRef NewMemoryBlock(int32_t bytes) override {
    simhost::ObjectRef block = simhost::MakeMemoryBlock(host_, bytes);
    if (!block)
      throw FacilityError("a MemoryBlock of " + std::to_string(bytes) + " bytes cannot be had");
    return block;
  }

 private:
  // The members the host's own classes answer (a FolderItem's Path, a
  // MemoryBlock's Long(offset), a MoviePlayer's Play...).
  std::optional<simhost::Value> HostMember(const simhost::ObjectRef& object, std::string_view name,
                                           const std::vector<simhost::Value>& arguments) {
    // The call gets a copy of the argument list, because the caller's is const.
    std::vector<simhost::Value> given = arguments;
    simhost::NativeCall call{name, given};
    try {
      return host_.NativeMember(object.get(), call);
    } catch (const simhost::HostError& e) {
      throw FacilityError(e.what());
    }
  }

  simhost::PictureShape ShapeFor(int32_t width, int32_t height, int32_t depth) const {
    // kPacked alone gives bottom-up rows. With kDibSection a 24-bit picture becomes a top-down DIB
    // section, whereas a 1-bit one stays packed but still top-down.
    simhost::PictureShape shape{width, height, depth, pictures_ != ScriptPictures::kPacked,
                                simhost::PixelStorage::kPackedDib};
    if (pictures_ == ScriptPictures::kDibSection && depth != 1)
      shape.storage = simhost::PixelStorage::kDibSection;
    return shape;
  }

  static std::string StorageOf(const simhost::PictureView& view) {
    const char* order = view.topDown() ? ", top-down" : ", bottom-up";
    switch (view.storage()) {
      case simhost::PixelStorage::kPackedDib:
        return std::string("packed") + order;
      case simhost::PixelStorage::kDibSection:
        return std::string("DIB section") + order;
      case simhost::PixelStorage::kUnreachable:
        break;
    }
    return "unreachable";
  }

  // A host without a Picture class (or with pictures withdrawn) has none to give.
  void RequirePictures() const {
    // Looked up on every call, so the answer follows the host's current classes.
    if (host_.FindClass("Picture") == nullptr)
      throw FacilityError("pictures are not available in this build");
  }

  // The raw value for `colour`: at 1 and 8 bits the entry of its grey level
  // (the host's palettes are black and white, and a grey ramp); at 32 bits
  // the pixel's fourth byte is kept.
  static uint32_t RawOf(const simhost::PictureView& view, int32_t x, int32_t row, int32_t colour) {
    const uint32_t c = static_cast<uint32_t>(colour) & 0xFFFFFF;
    // The shift binds tighter than the mask, so each term is one colour byte. 0xFF8000 averages
    // (255 + 128 + 0) / 3 = 127: entry 127 at 8 bits, and 0 at 1 bit, where white starts at 128.
    const uint32_t grey = ((c >> 16 & 255) + (c >> 8 & 255) + (c & 255)) / 3;
    if (view.depth() == 1) return grey >= 128 ? 1 : 0;
    if (view.depth() == 8) return grey;
    // Writing 0x445566 over 0x80112233 stores 0x80445566. This reads the old pixel, so it has to
    // run before the new one is set.
    if (view.depth() == 32) return c | (view.Pixel(x, row) & 0xFF000000u);
    return c;
  }

  // Held by reference: the host has to outlive the facilities.
  simhost::Host& host_;
  ScriptPictures pictures_;
};

}  // namespace

bool Facilities::IsHostTypeName(std::string_view name) {
  for (std::string_view known : {"Picture", "FolderItem", "MemoryBlock"})
    if (simhost::SameName(known, name)) return true;
  return false;
}

std::unique_ptr<Facilities> MakeFacilities(simhost::Host& host, ScriptPictures pictures) {
  return std::make_unique<HostFacilities>(host, pictures);
}

}  // namespace zelk::script
