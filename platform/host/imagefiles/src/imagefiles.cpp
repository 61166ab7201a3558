// Format choice, file reading and writing, and the checks every codec shares.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <random>

#include "codecs.h"
#include "zelk/checked_size.h"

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

std::string SystemCause(std::string_view what, int error) {
  std::string cause(what);
  cause += " (";
  cause += std::strerror(error);
  cause += ")";
  return cause;
}

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now; false (errno set) when the system reports a failure.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Reads up to `count` bytes at `out`, retrying after interruptions; the bytes
// read (fewer only at the end of the file), or -1 with errno set.
ssize_t ReadFully(int fd, uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, out + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += size_t(got);
  }
  return ssize_t(done);
}

constexpr size_t kSignatureBytes = 8;  // the longest signature, PNG's

// The whole file as bytes, or the cause it could not be read. Only regular
// files are read: a device (/dev/zero) would give bytes without end and a
// FIFO would block, so the file is opened without blocking and looked at
// before anything is read. Its first bytes must be a picture file's
// signature before the rest is read.
Result<Bytes> ReadWholeFile(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return Result<Bytes>::Fail(SystemCause("cannot open", errno));
  struct stat info {};
  if (fstat(file.get(), &info) != 0) return Result<Bytes>::Fail(SystemCause("cannot read", errno));
  if (S_ISDIR(info.st_mode)) return Result<Bytes>::Fail(SystemCause("cannot read", EISDIR));
  if (!S_ISREG(info.st_mode)) return Result<Bytes>::Fail("not a regular file");
  const auto size = CheckedSize(info.st_size).As<size_t>();
  if (!size || *size == SIZE_MAX) return Result<Bytes>::Fail("file too large to read into memory");

  Bytes bytes;
  try {
    bytes.resize(std::min(*size, kSignatureBytes));
    ssize_t got = ReadFully(file.get(), bytes.data(), bytes.size());
    if (got < 0) return Result<Bytes>::Fail(SystemCause("cannot read", errno));
    bytes.resize(size_t(got));
    if (bytes.empty()) return Result<Bytes>::Fail("empty file");
    if (!FormatFromSignature(bytes)) return Result<Bytes>::Fail("not a PNG, JPEG or BMP file");
    // The rest, and one byte more to notice a file that grew while read.
    const size_t before = bytes.size();
    bytes.resize(std::max(*size, before) + 1);
    got = ReadFully(file.get(), bytes.data() + before, bytes.size() - before);
    if (got < 0) return Result<Bytes>::Fail(SystemCause("cannot read", errno));
    bytes.resize(before + size_t(got));
    if (bytes.size() > *size) return Result<Bytes>::Fail("the file changed while it was read");
  } catch (const std::bad_alloc&) {
    return Result<Bytes>::Fail("file too large to read into memory");
  } catch (const std::length_error&) {
    return Result<Bytes>::Fail("file too large to read into memory");
  }
  return Result<Bytes>::Ok(std::move(bytes));
}

// Where the bytes for `path` go while they are written: a new file in the
// same folder (so that renaming it over `path` is one step on one file
// system), created exclusively with the usual permissions for new files.
struct TemporaryFile {
  std::string path;
  int fd = -1;
};

Result<TemporaryFile> CreateTemporaryBeside(const std::string& target) {
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    TemporaryFile temp;
    temp.path = folder + "." + leaf + "." + std::to_string(entropy()) + ".tmp";
    temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (temp.fd >= 0) return Result<TemporaryFile>::Ok(std::move(temp));
    if (errno != EEXIST) return Result<TemporaryFile>::Fail(SystemCause("cannot create", errno));
  }
  return Result<TemporaryFile>::Fail(SystemCause("cannot create", EEXIST));
}

Status WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return Status::Fail(SystemCause("cannot write", put < 0 ? errno : ENOSPC));
    done += size_t(put);
  }
  return Status::Ok();
}

// A device or FIFO named as the target is written in place: there is no
// file to keep, and renaming over a device node would replace the node.
Status WriteToDevice(const std::string& path, std::span<const uint8_t> bytes) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return Status::Fail(SystemCause("cannot create", errno));
  Status written = WriteAll(file.get(), bytes);
  if (!file.Close() && written) written = Status::Fail(SystemCause("cannot write", errno));
  return written;
}

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk,
// and only then renames it over `path`: a failure at any step removes the
// temporary and leaves whatever file was at `path` as it was. A symbolic link
// at `path` is followed, so the file it names is the one replaced.
Status WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::string target = path;
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return Status::Fail(SystemCause("cannot create", EISDIR));
  if (exists && !S_ISREG(info.st_mode)) return WriteToDevice(path, bytes);
  if (exists) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  Result<TemporaryFile> temp = CreateTemporaryBeside(target);
  if (!temp) return Status::Fail(temp.error);
  FileDescriptor file(temp.value->fd);
  Status written = WriteAll(file.get(), bytes);
  // An existing file keeps its permissions, as it did when written in place.
  if (written && exists && ::fchmod(file.get(), info.st_mode & 07777) != 0)
    written = Status::Fail(SystemCause("cannot write", errno));
  if (written && ::fsync(file.get()) != 0)
    written = Status::Fail(SystemCause("cannot write", errno));
  if (!file.Close() && written) written = Status::Fail(SystemCause("cannot write", errno));
  if (written && ::rename(temp.value->path.c_str(), target.c_str()) != 0)
    written = Status::Fail(SystemCause("cannot replace the file", errno));
  if (!written) ::unlink(temp.value->path.c_str());
  return written;
}

}  // namespace

namespace detail {

std::string CheckDimensions(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) {
    return "bad dimensions " + std::to_string(width) + "x" + std::to_string(height);
  }
  if (width > INT32_MAX || height > INT32_MAX ||
      !(CheckedSize(width) * height).AtMost(kMaxImagePixels)) {
    return "image too large (" + std::to_string(width) + "x" + std::to_string(height) +
           " pixels, at most " + std::to_string(kMaxImagePixels) + ")";
  }
  return {};
}

std::string CheckImage(const Image& image) {
  std::string bad = CheckDimensions(image.width, image.height);
  if (!bad.empty()) return bad;
  const auto expected = (CheckedSize(image.width) * image.height * kBytesPerPixel).As<size_t>();
  if (!expected || image.pixels.size() != *expected) {
    return "pixel buffer holds " + std::to_string(image.pixels.size()) + " bytes, " +
           std::to_string(image.width) + "x" + std::to_string(image.height) + " needs " +
           std::to_string(uint64_t(image.width) * uint64_t(image.height) * kBytesPerPixel);
  }
  return {};
}

std::optional<Image> AllocateImage(int32_t width, int32_t height) {
  const auto bytes = (CheckedSize(width) * height * kBytesPerPixel).As<size_t>();
  if (!bytes) return std::nullopt;
  try {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(*bytes);
    return image;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

std::optional<PixelRows> ProvideRows(const RowProvider& provider, int32_t width, int32_t height) {
  try {
    return provider(width, height);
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

Status DecodeImageInto(std::span<const uint8_t> bytes, std::string_view name,
                       const RowProvider& rows) {
  if (bytes.empty()) return Status::Fail(Named(name, "empty file"));
  std::optional<Format> format = FormatFromSignature(bytes);
  if (!format) return Status::Fail(Named(name, "not a PNG, JPEG or BMP file"));
  Status decoded;
  try {
    switch (*format) {
      case Format::Png:
        decoded = detail::DecodePng(bytes, rows);
        break;
      case Format::Jpeg:
        decoded = detail::DecodeJpeg(bytes, rows);
        break;
      case Format::Bmp:
        decoded = detail::DecodeBmp(bytes, rows);
        break;
    }
  } catch (const std::bad_alloc&) {
    // The codecs catch their own large allocations; this is the last line for
    // the small ones, so that the promise of no exceptions holds.
    decoded = Status::Fail("not enough memory");
  }
  if (!decoded) decoded.error = Named(name, decoded.error);
  return decoded;
}

Result<Image> DecodeImage(std::span<const uint8_t> bytes, std::string_view name) {
  std::optional<Image> image;
  Status decoded =
      DecodeImageInto(bytes, name, [&](int32_t width, int32_t height) -> std::optional<PixelRows> {
        image = detail::AllocateImage(width, height);
        if (!image) return std::nullopt;
        return PixelRows{image->pixels.data(), ptrdiff_t(width) * kBytesPerPixel};
      });
  if (!decoded) return Result<Image>::Fail(std::move(decoded.error));
  return Result<Image>::Ok(std::move(*image));
}

Status LoadImageInto(const std::string& path, const RowProvider& rows) {
  Result<Bytes> file = ReadWholeFile(path);
  if (!file) return Status::Fail(Named(path, file.error));
  return DecodeImageInto(*file.value, path, rows);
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
