// Picture files for the host stand-in and the zelk command: PNG, JPEG and BMP
// loaded into and saved from one plain in-memory picture layout.
//
// Every entry point returns a result the caller must look at. Failures carry a
// message naming the file (or the name given) and the cause, for example
// "photo.png: truncated PNG data". Nothing here throws, prints or exits; a
// damaged file is an error result, never a crash.
//
// Thread safety: every call is independent and may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk::imagefiles {

// A picture in memory: rows top-down, 4 bytes per pixel in memory order blue,
// green, red, alpha (alpha 255 when the file has none). Stride = width * 4 bytes,
// so pixels.size() == width * height * 4 for a well-formed image.
struct Image {
  int32_t width = 0;   // pixels
  int32_t height = 0;  // pixels (rows)
  std::vector<uint8_t> pixels;

  friend bool operator==(const Image&, const Image&) = default;
};

inline constexpr int kBytesPerPixel = 4;

// Largest picture accepted for decoding or encoding, in pixels (width * height).
// Checked before anything is allocated, so a file claiming absurd dimensions is
// refused instead of exhausting memory. At 4 bytes per pixel this is 1 GiB.
inline constexpr uint64_t kMaxImagePixels = uint64_t{1} << 28;

enum class Format { Png, Jpeg, Bmp };

// Bits per pixel of a written BMP file. 24-bit drops alpha; 32-bit keeps it
// (written with explicit bit masks so that readers know the fourth byte is alpha).
enum class BmpDepth { Bits24, Bits32 };

// The outcome of a call that produces a T: either value is set, or error says why.
template <class T>
struct [[nodiscard]] Result {
  std::optional<T> value;
  std::string error;

  static Result Ok(T v) { return Result{std::optional<T>(std::move(v)), {}}; }
  static Result Fail(std::string message) { return Result{std::nullopt, std::move(message)}; }
  explicit operator bool() const { return value.has_value(); }
};

// The outcome of a call that produces nothing but success or an error message.
template <>
struct [[nodiscard]] Result<void> {
  bool ok = false;
  std::string error;

  static Result Ok() { return Result{true, {}}; }
  static Result Fail(std::string message) { return Result{false, std::move(message)}; }
  explicit operator bool() const { return ok; }
};
using Status = Result<void>;

// The format a path's extension names: .png, .jpg or .jpeg, .bmp (any case).
// nullopt for any other or no extension.
std::optional<Format> FormatFromPath(std::string_view path);

// The format a file's first bytes identify (PNG signature, JPEG SOI marker, "BM").
// nullopt when they match none.
std::optional<Format> FormatFromSignature(std::span<const uint8_t> bytes);

// "PNG", "JPEG" or "BMP".
std::string_view FormatName(Format format);

// Reads the file at path and decodes it by its content signature (the extension
// is not consulted). Errors name the path as given. Only regular files are
// read ("not a regular file" for devices, FIFOs and sockets, which are never
// waited on), and nothing past the first bytes unless they are a PNG, JPEG or
// BMP signature.
Result<Image> LoadImage(const std::string& path);

// Decodes a complete file held in memory, by its content signature. name is
// used only in error messages. The bytes are not kept.
Result<Image> DecodeImage(std::span<const uint8_t> bytes, std::string_view name);

// Rows a caller gives a decoder to write into, so that a picture is decoded
// straight into its final storage instead of a copy: the first (top) row's
// address and the distance in bytes from one row to the next (negative for
// storage that is bottom-up). Each row holds width * 4 bytes: blue, green,
// red, alpha.
struct PixelRows {
  uint8_t* top = nullptr;
  ptrdiff_t stride = 0;
  uint8_t* Row(int32_t y) const { return top + ptrdiff_t(y) * stride; }
};
// Asked once, with the file's dimensions (already checked against
// kMaxImagePixels), before anything is decoded; nullopt when there is no
// room, which fails the decode with "not enough memory for the ... picture".
using RowProvider = std::function<std::optional<PixelRows>(int32_t width, int32_t height)>;

// LoadImage and DecodeImage writing into rows the caller provides. On
// failure the rows may have been written in part.
Status LoadImageInto(const std::string& path, const RowProvider& rows);
Status DecodeImageInto(std::span<const uint8_t> bytes, std::string_view name,
                       const RowProvider& rows);

// Encodes image as a complete file in memory. jpegQuality is 1..100 and is used
// for JPEG only; bmpDepth for BMP only. PNG is lossless (written as RGB when every
// pixel is opaque, RGBA otherwise); JPEG drops alpha.
Result<std::vector<uint8_t>> EncodeImage(const Image& image, Format format, int jpegQuality = 90,
                                         BmpDepth bmpDepth = BmpDepth::Bits24);

// Encodes image and writes it to path, replacing any file there. With no format
// given, the path's extension chooses it. The file is written to a temporary
// file in the same folder, flushed to the disk and then renamed over path, so
// a failure at any step (disk full, say) removes the temporary and leaves the
// file that was at path as it was. An existing file keeps its permissions; a
// symbolic link is followed and the file it names replaced.
Status SaveImage(const std::string& path, const Image& image,
                 std::optional<Format> format = std::nullopt, int jpegQuality = 90,
                 BmpDepth bmpDepth = BmpDepth::Bits24);

}  // namespace zelk::imagefiles
