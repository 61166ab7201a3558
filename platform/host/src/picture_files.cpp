#include <cstring>
#include <fstream>
#include <optional>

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

ObjectRef LoadPictureFile(Host& host, const std::string& path, std::string* error,
                          const LoadedPictureForm& form) {
  auto loaded = imagefiles::LoadImage(path);
  if (!loaded) {
    if (error != nullptr) *error = loaded.error;
    return {};
  }
  const imagefiles::Image& image = *loaded.value;
  const bool topDown =
      form.fileRowOrder ? BmpRowsTopDown(path).value_or(form.topDown) : form.topDown;
  ObjectRef picture = MakePicture(host, {image.width, image.height, 32, topDown, form.storage});
  auto view = PictureView::Of(host, picture.get());
  if (!view) {
    if (error != nullptr) *error = path + ": too large for a picture";
    return {};
  }
  const size_t rowBytes = size_t(image.width) * imagefiles::kBytesPerPixel;
  for (int32_t y = 0; y < image.height; ++y)
    std::memcpy(view->ScreenRow(y), image.pixels.data() + size_t(y) * rowBytes, rowBytes);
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
  image.pixels.resize(size_t(image.width) * image.height * imagefiles::kBytesPerPixel);
  for (int32_t y = 0; y < image.height; ++y) {
    const int32_t row = view->topDown() ? y : image.height - 1 - y;
    uint8_t* out = image.pixels.data() + size_t(y) * image.width * 4;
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
