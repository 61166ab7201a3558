// BMP files: read uncompressed 1, 4 and 8-bit palettised, 16, 24 and 32-bit
// pictures (plain or placed by bit masks), bottom-up and top-down; write 24-bit
// and 32-bit with alpha, bottom-up.
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "bmp_layout.h"
#include "codecs.h"
#include "zelk/checked_size.h"

namespace zelk::imagefiles::detail {
namespace {

using namespace bmp;

template <class T>
T ReadRecord(std::span<const uint8_t> file, size_t offset) {
  T record;
  std::memcpy(&record, file.data() + offset, sizeof record);
  return record;
}

// One channel placed by a bit mask, scaled to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t maxValue = 0;  // mask >> shift
  uint8_t absent = 0;     // value when mask is 0

  static Channel FromMask(uint32_t mask, uint8_t absent) {
    Channel c;
    c.mask = mask;
    c.absent = absent;
    if (mask != 0) {
      c.shift = std::countr_zero(mask);
      c.maxValue = mask >> c.shift;
    }
    return c;
  }
  // A mask must be one run of bits: anything else places no sensible channel.
  bool IsContiguous() const { return mask == 0 || (maxValue & (maxValue + 1)) == 0; }

  uint8_t Extract(uint32_t pixel) const {
    if (mask == 0) return absent;
    const uint32_t value = (pixel & mask) >> shift;
    if (maxValue == 255) return static_cast<uint8_t>(value);  // the common 8-bit channel
    return static_cast<uint8_t>((uint64_t{value} * 255 + maxValue / 2) / maxValue);
  }
};

using Bgra = std::array<uint8_t, 4>;

struct Layout {
  int32_t width = 0;   // pixels
  int32_t height = 0;  // pixels, positive
  bool topDown = false;
  uint16_t bitsPerPixel = 0;
  Channel red, green, blue, alpha;  // for 16 and 32 bits per pixel
  std::array<Bgra, 256> palette{};  // for 1, 4 and 8 bits per pixel
  uint32_t paletteSize = 0;         // entries
  uint32_t pixelOffset = 0;         // bytes from the start of the file
  uint64_t stride = 0;              // bytes per row in the file
  bool alphaUnlessAllZero = false;  // 32-bit without masks: see SetChannels
};

std::string ToString(uint64_t v) { return std::to_string(v); }

bool IsSupportedInfoHeaderSize(uint32_t size) {
  return size == kInfoHeaderSize || size == kV2HeaderSize || size == kV3HeaderSize ||
         size == kV4HeaderSize || size == kV5HeaderSize;
}

// The header fields as read, before they are checked against each other.
struct Headers {
  int64_t width = 0, height = 0;  // pixels; height negative for top-down rows
  uint16_t bitsPerPixel = 0;
  uint32_t compression = kRgb;
  uint32_t colorsUsed = 0;
  ChannelMasks masks{};
  uint64_t paletteStart = 0;  // bytes from the start of the file
  uint32_t paletteEntryBytes = 4;
  uint32_t pixelOffset = 0;  // bytes from the start of the file
};

bool IsMasked(uint32_t compression) {
  return compression == kBitfields || compression == kAlphaBitfields;
}

// The file header, the OS/2 or Windows header and the masks after it.
Result<Headers> ReadHeaders(std::span<const uint8_t> file) {
  using R = Result<Headers>;
  if (file.size() < sizeof(FileHeader) + 4) return R::Fail("truncated BMP header");
  const uint32_t headerSize = ReadRecord<uint32_t>(file, sizeof(FileHeader));
  if (headerSize != kCoreHeaderSize && !IsSupportedInfoHeaderSize(headerSize)) {
    return R::Fail("unsupported BMP header size " + ToString(headerSize));
  }
  if (sizeof(FileHeader) + uint64_t{headerSize} > file.size())
    return R::Fail("truncated BMP header");

  Headers h;
  h.pixelOffset = ReadRecord<FileHeader>(file, 0).pixelOffset;
  h.paletteStart = sizeof(FileHeader) + uint64_t{headerSize};
  if (headerSize == kCoreHeaderSize) {
    const CoreHeader core = ReadRecord<CoreHeader>(file, sizeof(FileHeader));
    h.width = core.width;
    h.height = core.height;
    h.bitsPerPixel = core.bitsPerPixel;
    h.paletteEntryBytes = 3;
    return R::Ok(h);
  }
  const InfoHeader info = ReadRecord<InfoHeader>(file, sizeof(FileHeader));
  h.width = info.width;
  h.height = info.height;
  h.bitsPerPixel = info.bitsPerPixel;
  h.compression = info.compression;
  h.colorsUsed = info.colorsUsed;
  if (IsMasked(h.compression)) {
    // The masks follow a 40-byte header, or sit inside a longer one.
    const size_t masksOffset = sizeof(FileHeader) + kInfoHeaderSize;
    size_t maskCount = h.compression == kAlphaBitfields ? 4 : 3;
    if (headerSize == kInfoHeaderSize) {
      if (masksOffset + maskCount * 4 > file.size()) return R::Fail("truncated BMP bit masks");
      h.paletteStart += maskCount * 4;
    } else {
      maskCount = headerSize >= kV3HeaderSize ? 4 : 3;
    }
    std::memcpy(&h.masks, file.data() + masksOffset, maskCount * 4);
  }
  return R::Ok(h);
}

// Empty when depth and compression are ones this reader handles.
std::string CheckEncoding(const Headers& h) {
  const uint16_t bpp = h.bitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    return "unsupported BMP bit depth " + ToString(bpp);
  }
  if (h.compression == kRgb || (IsMasked(h.compression) && (bpp == 16 || bpp == 32))) return {};
  std::string cause = "unsupported BMP compression " + ToString(h.compression);
  if (IsMasked(h.compression)) cause += " at " + ToString(bpp) + " bits per pixel";
  return cause;
}

std::string SetDimensions(const Headers& h, Layout& layout) {
  int64_t height = h.height;
  if (height < 0) {
    layout.topDown = true;
    height = -height;  // int64: no overflow for INT32_MIN
  }
  if (h.width <= 0 || height <= 0) {
    return "bad BMP dimensions " + std::to_string(h.width) + "x" + std::to_string(height);
  }
  if (std::string bad = CheckDimensions(h.width, height); !bad.empty()) return bad;
  layout.width = static_cast<int32_t>(h.width);
  layout.height = static_cast<int32_t>(height);
  return {};
}

// For 16 and 32 bits per pixel: the channels from the masks, or the defaults.
std::string SetChannels(const Headers& h, Layout& layout) {
  ChannelMasks masks = h.masks;
  if (!IsMasked(h.compression)) {
    // The fourth byte of a plain 32-bit pixel is reserved, and many writers
    // leave it 0; others (ffmpeg, for one) store alpha there. As other
    // readers do, it is alpha unless it is 0 in every pixel.
    masks = h.bitsPerPixel == 16 ? ChannelMasks{0x7C00, 0x03E0, 0x001F, 0}
                                 : ChannelMasks{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    layout.alphaUnlessAllZero = h.bitsPerPixel == 32;
  }
  layout.red = Channel::FromMask(masks.red, 0);
  layout.green = Channel::FromMask(masks.green, 0);
  layout.blue = Channel::FromMask(masks.blue, 0);
  layout.alpha = Channel::FromMask(masks.alpha, 255);
  const uint32_t allMasks = masks.red | masks.green | masks.blue | masks.alpha;
  const bool fits = h.bitsPerPixel == 32 || (allMasks >> 16) == 0;
  if (!fits || !layout.red.IsContiguous() || !layout.green.IsContiguous() ||
      !layout.blue.IsContiguous() || !layout.alpha.IsContiguous() ||
      (masks.red | masks.green | masks.blue) == 0) {
    return "bad BMP bit masks";
  }
  return {};
}

// For 1, 4 and 8 bits per pixel. The pixel offset is known to lie past the
// palette start and inside the file.
std::string ReadPalette(std::span<const uint8_t> file, const Headers& h, Layout& layout) {
  const uint32_t maxEntries = 1u << h.bitsPerPixel;
  uint64_t entries = h.colorsUsed == 0 || h.colorsUsed > maxEntries ? maxEntries : h.colorsUsed;
  // Some writers leave colorsUsed 0 with a shorter palette: the pixels start
  // where the palette ends, so take only the entries before them.
  const uint64_t roomBeforePixels = (h.pixelOffset - h.paletteStart) / h.paletteEntryBytes;
  if (entries > roomBeforePixels) entries = roomBeforePixels;
  if (entries == 0) return "BMP palette is empty";
  // The palette now ends at or before the pixel offset, which is inside the file.
  layout.paletteSize = static_cast<uint32_t>(entries);
  for (uint32_t i = 0; i < layout.paletteSize; ++i) {
    const uint8_t* entry = file.data() + h.paletteStart + uint64_t{i} * h.paletteEntryBytes;
    // The fourth byte of an entry is reserved, not alpha.
    layout.palette[i] = {entry[0], entry[1], entry[2], 255};
  }
  return {};
}

// Rows are padded to 4 bytes; the last row's padding may be missing.
std::string CheckPixelRows(uint64_t fileSize, Layout& layout) {
  const CheckedSize rowBits = CheckedSize(layout.width) * layout.bitsPerPixel;
  layout.stride = BitmapRowBytes(layout.width, layout.bitsPerPixel).As<uint64_t>().value_or(0);
  const CheckedSize needed = CheckedSize(layout.stride) * (layout.height - 1) + (rowBits + 7) / 8;
  if (!needed.AtMost(fileSize - layout.pixelOffset)) {
    return "truncated BMP pixel data (" + ToString(needed.As<uint64_t>().value_or(UINT64_MAX)) +
           " bytes needed, " + ToString(fileSize - layout.pixelOffset) + " present)";
  }
  return {};
}

// Reads and checks every header field, so that the pixel loops only move rows
// that are known to lie inside the file.
Result<Layout> ReadLayout(std::span<const uint8_t> file) {
  using R = Result<Layout>;
  Result<Headers> read = ReadHeaders(file);
  if (!read) return R::Fail(read.error);
  const Headers& h = *read.value;
  Layout layout;
  layout.bitsPerPixel = h.bitsPerPixel;
  layout.pixelOffset = h.pixelOffset;
  if (std::string bad = CheckEncoding(h); !bad.empty()) return R::Fail(bad);
  if (std::string bad = SetDimensions(h, layout); !bad.empty()) return R::Fail(bad);
  if (h.pixelOffset < h.paletteStart) {
    return R::Fail("bad BMP pixel offset " + ToString(h.pixelOffset) + " (inside the headers)");
  }
  if (h.pixelOffset >= file.size()) {
    return R::Fail("BMP pixel offset " + ToString(h.pixelOffset) + " past the end of the file (" +
                   ToString(file.size()) + " bytes)");
  }
  std::string bad = h.bitsPerPixel <= 8    ? ReadPalette(file, h, layout)
                    : h.bitsPerPixel == 24 ? std::string()
                                           : SetChannels(h, layout);
  if (!bad.empty()) return R::Fail(bad);
  if (bad = CheckPixelRows(file.size(), layout); !bad.empty()) return R::Fail(bad);
  return R::Ok(layout);
}

// Palette indices of kBits each, most significant bits first. Returns false at
// the first index past the palette, with that index in *badIndex.
template <int kBits>
bool DecodeIndexedRow(const uint8_t* src, const Layout& layout, uint8_t* dst, uint32_t* badIndex) {
  constexpr int kPerByte = 8 / kBits;
  constexpr uint32_t kMask = (1u << kBits) - 1;
  for (int32_t x = 0; x < layout.width; ++x) {
    const int shift = 8 - kBits * (x % kPerByte + 1);
    const uint32_t index = (src[x / kPerByte] >> shift) & kMask;
    if (index >= layout.paletteSize) {
      *badIndex = index;
      return false;
    }
    std::memcpy(dst + size_t(x) * 4, layout.palette[index].data(), 4);
  }
  return true;
}

template <int kBytes>
void DecodeMaskedRow(const uint8_t* src, const Layout& layout, uint8_t* dst) {
  for (int32_t x = 0; x < layout.width; ++x, src += kBytes, dst += 4) {
    uint32_t pixel = src[0] | uint32_t{src[1]} << 8;
    if constexpr (kBytes == 4) pixel |= uint32_t{src[2]} << 16 | uint32_t{src[3]} << 24;
    dst[0] = layout.blue.Extract(pixel);
    dst[1] = layout.green.Extract(pixel);
    dst[2] = layout.red.Extract(pixel);
    dst[3] = layout.alpha.Extract(pixel);
  }
}

void DecodeBgrRow(const uint8_t* src, const Layout& layout, uint8_t* dst) {
  for (int32_t x = 0; x < layout.width; ++x, src += 3, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = 255;
  }
}

void MakeOpaqueIfAllTransparent(const PixelRows& rows, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (rows.Row(y)[size_t(x) * 4 + 3] != 0) return;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) rows.Row(y)[size_t(x) * 4 + 3] = 255;
}

Result<Bytes> Allocated(size_t size) {
  try {
    return Result<Bytes>::Ok(Bytes(size));
  } catch (const std::bad_alloc&) {
    return Result<Bytes>::Fail("not enough memory for the BMP file");
  }
}

}  // namespace

Status DecodeBmp(std::span<const uint8_t> file, const RowProvider& provider) {
  Result<Layout> read = ReadLayout(file);
  if (!read) return Status::Fail(read.error);
  const Layout& layout = *read.value;
  const std::optional<PixelRows> rows = ProvideRows(provider, layout.width, layout.height);
  if (!rows) return Status::Fail("not enough memory for the BMP picture");

  for (int32_t row = 0; row < layout.height; ++row) {
    const uint8_t* src = file.data() + layout.pixelOffset + layout.stride * uint64_t(row);
    const int32_t y = layout.topDown ? row : layout.height - 1 - row;
    uint8_t* dst = rows->Row(y);
    uint32_t badIndex = 0;
    bool ok = true;
    switch (layout.bitsPerPixel) {
      case 1:
        ok = DecodeIndexedRow<1>(src, layout, dst, &badIndex);
        break;
      case 4:
        ok = DecodeIndexedRow<4>(src, layout, dst, &badIndex);
        break;
      case 8:
        ok = DecodeIndexedRow<8>(src, layout, dst, &badIndex);
        break;
      case 16:
        DecodeMaskedRow<2>(src, layout, dst);
        break;
      case 24:
        DecodeBgrRow(src, layout, dst);
        break;
      case 32:
        DecodeMaskedRow<4>(src, layout, dst);
        break;
    }
    if (!ok) {
      return Status::Fail("BMP palette index " + ToString(badIndex) + " past the end of the " +
                          ToString(layout.paletteSize) + "-colour palette");
    }
  }
  if (layout.alphaUnlessAllZero) MakeOpaqueIfAllTransparent(*rows, layout.width, layout.height);
  return Status::Ok();
}

Result<Bytes> EncodeBmp(const Image& image, BmpDepth depth) {
  const bool withAlpha = depth == BmpDepth::Bits32;
  const uint32_t headerSize = withAlpha ? kV4HeaderSize : kInfoHeaderSize;
  const uint64_t stride =
      BitmapRowBytes(image.width, withAlpha ? 32 : 24).As<uint64_t>().value_or(UINT64_MAX);
  const uint64_t pixelOffset = sizeof(FileHeader) + headerSize;
  const auto total = (CheckedSize(pixelOffset) + CheckedSize(stride) * image.height).As<uint32_t>();
  if (!total) return Result<Bytes>::Fail("picture too large for a BMP file");

  Result<Bytes> out = Allocated(static_cast<size_t>(*total));
  if (!out) return out;
  Bytes& bytes = *out.value;

  FileHeader fileHeader{};
  fileHeader.magic[0] = 'B';
  fileHeader.magic[1] = 'M';
  fileHeader.fileSize = *total;
  fileHeader.pixelOffset = static_cast<uint32_t>(pixelOffset);
  std::memcpy(bytes.data(), &fileHeader, sizeof fileHeader);

  V4Header header{};
  header.info.headerSize = headerSize;
  header.info.width = image.width;
  header.info.height = image.height;  // positive: bottom-up
  header.info.planes = 1;
  header.info.bitsPerPixel = withAlpha ? 32 : 24;
  header.info.compression = withAlpha ? kBitfields : kRgb;
  header.info.imageSize = static_cast<uint32_t>(stride * uint64_t(image.height));
  header.info.xPixelsPerMeter = k72DotsPerInch;
  header.info.yPixelsPerMeter = k72DotsPerInch;
  header.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  header.colorSpaceType = kColorSpaceSrgb;
  std::memcpy(bytes.data() + sizeof fileHeader, &header, headerSize);

  const size_t srcStride = size_t(image.width) * 4;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* src = image.pixels.data() + srcStride * size_t(image.height - 1 - y);
    uint8_t* dst = bytes.data() + pixelOffset + stride * uint64_t(y);
    if (withAlpha) {
      // Memory order blue, green, red, alpha is the masks' little-endian order.
      std::memcpy(dst, src, srcStride);
    } else {
      for (int32_t x = 0; x < image.width; ++x, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
    }
  }
  return out;
}

}  // namespace zelk::imagefiles::detail
