// Format choice, file reading and writing, and the checks every codec shares.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "codecs.h"

namespace zelk::imagefiles {
namespace {

using detail::Bytes;

std::string Named(std::string_view name, std::string_view cause) {
  std::string message(name);
  message += ": ";
  message += cause;
  return message;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string SystemCause(std::string_view what, int error) {
  std::string cause(what);
  cause += " (";
  cause += std::strerror(error);
  cause += ")";
  return cause;
}

// The whole file as bytes, or the cause it could not be read.
Result<Bytes> ReadWholeFile(const std::string& path) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return Result<Bytes>::Fail(SystemCause("cannot open", errno));
  struct stat info {};
  if (fstat(fileno(file.get()), &info) != 0)
    return Result<Bytes>::Fail(SystemCause("cannot read", errno));
  if (S_ISDIR(info.st_mode)) return Result<Bytes>::Fail(SystemCause("cannot read", EISDIR));

  // Read until the end rather than trusting st_size, so that pipes and files
  // that change while read still give exactly the bytes read.
  Bytes bytes;
  try {
    size_t chunk = 64 * 1024;
    if (S_ISREG(info.st_mode) && info.st_size > 0 && uint64_t(info.st_size) < SIZE_MAX / 2) {
      chunk = size_t(info.st_size) + 1;  // one read, and one more to see the end
    }
    for (;;) {
      const size_t before = bytes.size();
      bytes.resize(before + chunk);
      const size_t got = std::fread(bytes.data() + before, 1, chunk, file.get());
      bytes.resize(before + got);
      if (got < chunk) break;
      chunk = std::max<size_t>(chunk, 64 * 1024);
    }
  } catch (const std::bad_alloc&) {
    return Result<Bytes>::Fail("file too large to read into memory");
  } catch (const std::length_error&) {
    return Result<Bytes>::Fail("file too large to read into memory");
  }
  if (std::ferror(file.get())) return Result<Bytes>::Fail(SystemCause("cannot read", errno));
  return Result<Bytes>::Ok(std::move(bytes));
}

Status WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::FILE* raw = std::fopen(path.c_str(), "wb");
  if (!raw) return Status::Fail(SystemCause("cannot create", errno));
  FilePtr file(raw);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return Status::Fail(SystemCause("cannot write", errno));
  }
  // fclose flushes: its failure is a failed write too.
  if (std::fclose(file.release()) != 0) return Status::Fail(SystemCause("cannot write", errno));
  return Status::Ok();
}

}  // namespace

namespace detail {

std::string CheckDimensions(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) {
    return "bad dimensions " + std::to_string(width) + "x" + std::to_string(height);
  }
  // Both are below 2^32 here, so the product fits in 64 bits.
  if (width > INT32_MAX || height > INT32_MAX ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxImagePixels) {
    return "image too large (" + std::to_string(width) + "x" + std::to_string(height) +
           " pixels, at most " + std::to_string(kMaxImagePixels) + ")";
  }
  return {};
}

std::string CheckImage(const Image& image) {
  std::string bad = CheckDimensions(image.width, image.height);
  if (!bad.empty()) return bad;
  uint64_t expected = uint64_t(image.width) * uint64_t(image.height) * kBytesPerPixel;
  if (image.pixels.size() != expected) {
    return "pixel buffer holds " + std::to_string(image.pixels.size()) + " bytes, " +
           std::to_string(image.width) + "x" + std::to_string(image.height) + " needs " +
           std::to_string(expected);
  }
  return {};
}

std::optional<Image> AllocateImage(int32_t width, int32_t height) {
  try {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height) * kBytesPerPixel);
    return image;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

}  // namespace detail

std::optional<Format> FormatFromPath(std::string_view path) {
  size_t slash = path.find_last_of('/');
  std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = leaf.find_last_of('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view extension = leaf.substr(dot + 1);
  if (EqualsIgnoringCase(extension, "png")) return Format::Png;
  if (EqualsIgnoringCase(extension, "jpg") || EqualsIgnoringCase(extension, "jpeg"))
    return Format::Jpeg;
  if (EqualsIgnoringCase(extension, "bmp")) return Format::Bmp;
  return std::nullopt;
}

std::optional<Format> FormatFromSignature(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static constexpr uint8_t kJpeg[3] = {0xFF, 0xD8, 0xFF};  // SOI, then any marker
  static constexpr uint8_t kBmp[2] = {'B', 'M'};
  auto startsWith = [&](std::span<const uint8_t> signature) {
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin());
  };
  if (startsWith(kPng)) return Format::Png;
  if (startsWith(kJpeg)) return Format::Jpeg;
  if (startsWith(kBmp)) return Format::Bmp;
  return std::nullopt;
}

std::string_view FormatName(Format format) {
  switch (format) {
    case Format::Png:
      return "PNG";
    case Format::Jpeg:
      return "JPEG";
    case Format::Bmp:
      return "BMP";
  }
  return "unknown";
}

Result<Image> DecodeImage(std::span<const uint8_t> bytes, std::string_view name) {
  if (bytes.empty()) return Result<Image>::Fail(Named(name, "empty file"));
  std::optional<Format> format = FormatFromSignature(bytes);
  if (!format) return Result<Image>::Fail(Named(name, "not a PNG, JPEG or BMP file"));
  Result<Image> decoded;
  try {
    switch (*format) {
      case Format::Png:
        decoded = detail::DecodePng(bytes);
        break;
      case Format::Jpeg:
        decoded = detail::DecodeJpeg(bytes);
        break;
      case Format::Bmp:
        decoded = detail::DecodeBmp(bytes);
        break;
    }
  } catch (const std::bad_alloc&) {
    // The codecs catch their own large allocations; this is the last line for
    // the small ones, so that the promise of no exceptions holds.
    decoded = Result<Image>::Fail("not enough memory");
  }
  if (!decoded) decoded.error = Named(name, decoded.error);
  return decoded;
}

Result<Image> LoadImage(const std::string& path) {
  Result<Bytes> file = ReadWholeFile(path);
  if (!file) return Result<Image>::Fail(Named(path, file.error));
  return DecodeImage(*file.value, path);
}

namespace {

// Encoding errors without a file name; the callers name the file or "image".
Result<Bytes> Encode(const Image& image, Format format, int jpegQuality, BmpDepth bmpDepth) {
  std::string bad = detail::CheckImage(image);
  if (!bad.empty())
    return Result<Bytes>::Fail("cannot encode " + std::string(FormatName(format)) + ": " + bad);
  switch (format) {
    case Format::Png:
      return detail::EncodePng(image);
    case Format::Jpeg:
      if (jpegQuality < 1 || jpegQuality > 100) {
        return Result<Bytes>::Fail("JPEG quality " + std::to_string(jpegQuality) +
                                   " outside 1..100");
      }
      return detail::EncodeJpeg(image, jpegQuality);
    case Format::Bmp:
      return detail::EncodeBmp(image, bmpDepth);
  }
  return Result<Bytes>::Fail("unknown format");
}

Result<Bytes> EncodeCatchingMemoryErrors(const Image& image, Format format, int jpegQuality,
                                         BmpDepth bmpDepth) {
  try {
    return Encode(image, format, jpegQuality, bmpDepth);
  } catch (const std::bad_alloc&) {
    return Result<Bytes>::Fail("not enough memory");
  }
}

}  // namespace

Result<std::vector<uint8_t>> EncodeImage(const Image& image, Format format, int jpegQuality,
                                         BmpDepth bmpDepth) {
  Result<Bytes> encoded = EncodeCatchingMemoryErrors(image, format, jpegQuality, bmpDepth);
  if (!encoded) encoded.error = Named("image", encoded.error);
  return encoded;
}

Status SaveImage(const std::string& path, const Image& image, std::optional<Format> format,
                 int jpegQuality, BmpDepth bmpDepth) {
  if (!format) format = FormatFromPath(path);
  if (!format)
    return Status::Fail(
        Named(path, "unknown picture file extension (use .png, .jpg, .jpeg or .bmp)"));
  Result<Bytes> encoded = EncodeCatchingMemoryErrors(image, *format, jpegQuality, bmpDepth);
  if (!encoded) return Status::Fail(Named(path, encoded.error));
  Status written = WriteWholeFile(path, *encoded.value);
  if (!written) written.error = Named(path, written.error);
  return written;
}

}  // namespace zelk::imagefiles
