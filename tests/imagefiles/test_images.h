// Pictures and files made in code for the picture file tests.
#pragma once

#include <zelk/imagefiles.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zelk::imagefiles::testing {

using Bytes = std::vector<uint8_t>;
using Bgra = std::array<uint8_t, 4>;  // blue, green, red, alpha

// width x height pixels given top-down, left to right.
Image MakeImage(int32_t width, int32_t height, const std::vector<Bgra>& pixels);

// A smooth colour gradient; with alpha, alpha varies too, else it is 255.
Image Gradient(int32_t width, int32_t height, bool withAlpha);

// Largest difference of any colour channel (blue, green, red) between two
// pictures of equal size.
int MaxColourDifference(const Image& a, const Image& b);

// A PNG file written by libpng from packed rows as they lie in the file
// (bitDepth bits per sample, big-endian 16-bit samples).
struct PngDescription {
  uint32_t width = 0, height = 0;
  int bitDepth = 8;
  int colorType = 0;  // PNG_COLOR_TYPE_*
  bool interlaced = false;
  std::vector<Bytes> rows;
  std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
  Bytes paletteAlpha;                           // tRNS for palette pictures
  std::vector<uint16_t> transparentColour;      // tRNS for grey (1 value) or RGB (3)
};
Bytes WritePng(const PngDescription& description);

// A JPEG file written by libjpeg from interleaved samples of the given colour
// space (JCS_GRAYSCALE, JCS_RGB or JCS_CMYK, one byte per sample).
Bytes WriteJpeg(uint32_t width, uint32_t height, int components, int colorSpace,
                const Bytes& samples, bool progressive = false);

// A BMP file laid out field by field, for variants the library never writes.
struct BmpDescription {
  uint32_t headerSize = 40;       // 12, 40, 52, 56, 108, 124 (others are written as given)
  int32_t width = 0, height = 0;  // pixels; negative height for top-down rows
  uint16_t bitsPerPixel = 24;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  std::vector<uint32_t>
      masks;                  // red, green, blue[, alpha]: inside headers of 52+ bytes, else after
  std::vector<Bgra> palette;  // 4 bytes an entry, 3 under a 12-byte header
  std::vector<Bytes> rows;    // as stored: file order, padding included
  int64_t pixelOffset = -1;   // bytes; -1: right after the palette
};
Bytes BuildBmp(const BmpDescription& description);

// A directory removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);

}  // namespace zelk::imagefiles::testing
