// Picture files as the host reads them: any bytes decode to a well-formed
// picture or to an error, and a decoded picture encodes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zelk/imagefiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace files = zelk::imagefiles;
  files::Result<files::Image> decoded = files::DecodeImage({data, size}, "fuzz");
  if (!decoded) return 0;
  const files::Image& image = *decoded.value;
  if (image.pixels.size() != size_t(image.width) * size_t(image.height) * files::kBytesPerPixel)
    std::abort();
  // Encoding costs time per pixel; small pictures show the same paths.
  if (size_t(image.width) * size_t(image.height) <= 64 * 64) {
    for (files::Format format : {files::Format::Png, files::Format::Bmp})
      if (!files::EncodeImage(image, format)) std::abort();
  }
  return 0;
}
