#include <cstring>
#include <fstream>
#include <new>
#include <optional>

#include "zelk/checked_size.h"
#include "zelk/imagefiles.h"
#include "zelk/simhost/pictures.h"

namespace zelk::simhost {

namespace {

// Whether the BMP file at `path` stores its rows top-down (a negative height
// in an info header); nullopt for a file that is no BMP.
std::optional<bool> BmpRowsTopDown(const std::string& path) {
  uint8_t head[26] = {};
  std::ifstream file(path, std::ios::binary);
  if (!file.read(reinterpret_cast<char*>(head), sizeof head) || head[0] != 'B' || head[1] != 'M')
    return std::nullopt;
  auto word = [&](size_t at) {
    return uint32_t(head[at]) | uint32_t(head[at + 1]) << 8 | uint32_t(head[at + 2]) << 16 |
           uint32_t(head[at + 3]) << 24;
  };
  // A 12-byte core header has unsigned heights: always bottom-up.
  return word(14) >= 40 && static_cast<int32_t>(word(22)) < 0;
}

}  // namespace

// Decoded straight into the new picture's rows, so that loading holds the
// picture once, not a decoded copy as well.
ObjectRef LoadPictureFile(Host& host, const std::string& path, std::string* error,
                          const LoadedPictureForm& form) {
  ObjectRef picture;
  std::string cause;  // set when the host could not make the picture
  auto rows = [&](int32_t width, int32_t height) -> std::optional<imagefiles::PixelRows> {
    // Called once the file is known to be a regular picture file.
    const bool topDown =
        form.fileRowOrder ? BmpRowsTopDown(path).value_or(form.topDown) : form.topDown;
    const PictureShape shape{width, height, 32, topDown, form.storage};
    picture = MakePicture(host, shape);
    auto view = PictureView::Of(host, picture.get());
    if (!view || view->MemoryRow(0) == nullptr) {
      // A shape inside the host's limits failed for want of memory; say so.
      const std::string size = std::to_string(width) + "x" + std::to_string(height);
      cause = WithinPictureLimits(shape) ? path + ": not enough memory for a " + size + " picture"
                                         : path + ": too large for a picture (" + size + " pixels)";
      return std::nullopt;
    }
    // Rows from the top on screen: downwards in memory for top-down storage.
    const ptrdiff_t stride = ptrdiff_t(view->stride());
    return imagefiles::PixelRows{view->ScreenRow(0), view->topDown() ? stride : -stride};
  };
  imagefiles::Status loaded = imagefiles::LoadImageInto(path, rows);
  if (!loaded) {
    if (error != nullptr) *error = cause.empty() ? loaded.error : cause;
    return {};
  }
  return picture;
}

bool SavePictureFile(Host& host, void* picture, const std::string& path, std::string* error) {
  auto view = PictureView::Of(host, picture);
  if (!view || view->MemoryRow(0) == nullptr) {
    if (error != nullptr) *error = path + ": the picture has no pixels to save";
    return false;
  }
  imagefiles::Image image;
  image.width = view->width();
  image.height = view->height();
  // A 1-bit picture holds 32 times the pixels its bytes would at 32 bits.
  const CheckedSize pixels = CheckedSize(image.width) * image.height;
  const auto bytes = (pixels * imagefiles::kBytesPerPixel).As<size_t>();
  if (!pixels.AtMost(imagefiles::kMaxImagePixels) || !bytes) {
    if (error != nullptr)
      *error = path + ": too large to save (" + std::to_string(image.width) + "x" +
               std::to_string(image.height) + " pixels, at most " +
               std::to_string(imagefiles::kMaxImagePixels) + ")";
    return false;
  }
  try {
    image.pixels.resize(*bytes);
  } catch (const std::bad_alloc&) {
    if (error != nullptr) *error = path + ": not enough memory to save the picture";
    return false;
  }
  for (int32_t y = 0; y < image.height; ++y) {
    const int32_t row = view->topDown() ? y : image.height - 1 - y;
    uint8_t* out = image.pixels.data() + size_t(y) * size_t(image.width) * 4;
    for (int32_t x = 0; x < image.width; ++x, out += 4) {
      const uint32_t bgra = view->Colour(x, row);
      out[0] = uint8_t(bgra);
      out[1] = uint8_t(bgra >> 8);
      out[2] = uint8_t(bgra >> 16);
      out[3] = 255;  // pictures are opaque; the fourth byte is no alpha to the host
    }
  }
  auto saved = imagefiles::SaveImage(path, image);
  if (!saved) {
    if (error != nullptr) *error = saved.error;
    return false;
  }
  return true;
}

}  // namespace zelk::simhost
