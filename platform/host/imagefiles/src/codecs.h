// Private to the picture file library: the per-format codecs and the checks they
// share. Codec errors are causes only ("truncated PNG data"); the public entry
// points put the file name in front.
#pragma once

#include <zelk/imagefiles.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zelk::imagefiles::detail {

using Bytes = std::vector<uint8_t>;

// Each decodes into the rows `provider` gives once the dimensions are known.
Status DecodePng(std::span<const uint8_t> file, const RowProvider& provider);
Status DecodeJpeg(std::span<const uint8_t> file, const RowProvider& provider);
Status DecodeBmp(std::span<const uint8_t> file, const RowProvider& provider);

// The image passed in has been checked by CheckImage.
Result<Bytes> EncodePng(const Image& image);
Result<Bytes> EncodeJpeg(const Image& image, int quality);
Result<Bytes> EncodeBmp(const Image& image, BmpDepth depth);

// Empty when width x height pixels may be decoded into memory; otherwise the
// reason it may not (not positive, or larger than kMaxImagePixels).
std::string CheckDimensions(int64_t width, int64_t height);

// Empty when image is well formed (dimensions allowed, pixel buffer of exactly
// width * height * 4 bytes); otherwise the reason it is not.
std::string CheckImage(const Image& image);

// An image of width x height pixels with its pixel buffer allocated and zeroed,
// or nullopt when memory ran out. The dimensions have passed CheckDimensions.
std::optional<Image> AllocateImage(int32_t width, int32_t height);

// The rows `provider` gives for width x height pixels, nullopt when it has
// none; no exception leaves it.
std::optional<PixelRows> ProvideRows(const RowProvider& provider, int32_t width, int32_t height);

}  // namespace zelk::imagefiles::detail
