#include <cstring>
#include <new>

#include "zelk/checked_size.h"
#include "zelk/imagefiles.h"
#include "zelk/simhost/pictures.h"

namespace zelk::simhost {

// Decoded straight into the new picture's rows, so that loading holds the
// picture once, not a decoded copy as well.
ObjectRef LoadPictureFile(Host& host, const std::string& path, std::string* error) {
  ObjectRef picture;
  std::string cause;  // set when the host could not make the picture
  auto rows = [&](int32_t width, int32_t height) -> std::optional<imagefiles::PixelRows> {
    const PictureShape shape{width, height, 32, false};
    picture = MakePicture(host, shape);
    auto view = PictureView::Of(host, picture.get());
    if (!view || view->MemoryRow(0) == nullptr) {
      // A shape inside the host's limits failed for want of memory; say so.
      const std::string size = std::to_string(width) + "x" + std::to_string(height);
      cause = WithinPictureLimits(shape) ? path + ": not enough memory for a " + size + " picture"
                                         : path + ": too large for a picture (" + size + " pixels)";
      return std::nullopt;
    }
    // Bottom-up storage: the top row is the last in memory.
    return imagefiles::PixelRows{view->ScreenRow(0), -ptrdiff_t(view->stride())};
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
