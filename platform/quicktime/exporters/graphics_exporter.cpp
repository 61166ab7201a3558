/*
 * Writes one picture to a PNG, JPEG, BMP or TIFF file, as a component driven by numbered calls.
 * NewGraphicsExporter picks the format by subtype, and Call then stores the input, output path and
 * settings in the exporter until DoExport uses them. The input is copied into an A, R, G, B frame
 * when it is set, so the source may change or go away before the export. An input and an output
 * path must both be set first, in either order; they stay set, so an exporter can export again.
 * The writers drop the alpha channel.
 */
#include "exporters/graphics_exporter.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "images/image_calls.h"

namespace zelkqt::standin {
namespace {

enum class Format { Png, Jpeg, Bmp, Tiff };

struct FormatInfo {
  OSType subtype;
  Format format;
  OSType extension;  // the default file name extension, in reading order
  OSType fileType;
};
// The extension code has room for four characters, so the three-letter ones end in a zero byte.
constexpr FormatInfo kFormats[] = {
    {FourCC("PNGf"), Format::Png, FourCC("png\0"), FourCC("PNGf")},
    {FourCC("JPEG"), Format::Jpeg, FourCC("jpg\0"), FourCC("JPEG")},
    {FourCC("BMPf"), Format::Bmp, FourCC("bmp\0"), FourCC("BMPf")},
    {FourCC("TIFF"), Format::Tiff, FourCC("tif\0"), FourCC("TIFF")},
};

// Rows of R, G, B from an A, R, G, B frame.
std::vector<uint8_t> RgbRows(const ArgbFrame& f) {
  // Skips byte 0 of each pixel, its alpha: FF 10 20 30 becomes 10 20 30.
  std::vector<uint8_t> rgb(size_t(f.width) * f.height * 3);
  for (size_t i = 0, n = size_t(f.width) * f.height; i < n; ++i)
    memcpy(&rgb[i * 3], &f.pixels[i * 4 + 1], 3);
  return rgb;
}

bool WritePng(FILE* file, const ArgbFrame& f) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // Built before setjmp so that a jump back does not pass over the vector's construction, and it
  // is still freed on return.
  std::vector<uint8_t> rgb = RgbRows(f);
  // libpng reports errors by jumping back to this point, so a failure in any of the writing steps
  // below ends in this cleanup. A failed info allocation shares it.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, uint32_t(f.width), uint32_t(f.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < f.height; ++y) png_write_row(png, &rgb[size_t(y) * f.width * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct JpegError {
  // Must stay the first member: libjpeg hands back a pointer to the manager, and OnJpegError casts
  // it to the whole structure.
  jpeg_error_mgr manager;
  jmp_buf jump;
};
// libjpeg requires that this handler does not return, and its default one ends the process. The
// jump turns an error into a false result from EncodeJpeg.
void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// The JPEG bytes of `f` at a quality of 1 to 100.
bool EncodeJpeg(const ArgbFrame& f, int quality, std::vector<uint8_t>* out) {
  jpeg_compress_struct c{};
  JpegError error{};
  c.err = jpeg_std_error(&error.manager);
  // Set after jpeg_std_error, which fills in the whole manager and would overwrite the handler.
  error.manager.error_exit = OnJpegError;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> rgb = RgbRows(f);
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&c);
    free(buffer);
    return false;
  }
  jpeg_create_compress(&c);
  // libjpeg allocates this buffer and enlarges it as needed, but leaves freeing it to the caller.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(f.width);
  c.image_height = JDIMENSION(f.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline itself, which is what ends the loop.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &rgb[size_t(c.next_scanline) * f.width * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  // Valid only after jpeg_finish_compress, which flushes the last bytes and sets the final buffer
  // and size.
  out->assign(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  free(buffer);
  return true;
}

// A JPEG at the quality asked for, or, with a target size, at the best
// quality that fits it (the lowest when none does).
bool WriteJpeg(FILE* file, const ArgbFrame& f, CodecQ quality, uint32_t targetSize) {
  std::vector<uint8_t> bytes;
  // Maps the codec scale to libjpeg's 1 to 100: codecLosslessQuality gives 100, and 0 is raised to
  // 1.
  int q = std::clamp(int(quality * 100 / codecLosslessQuality), 1, 100);
  if (!EncodeJpeg(f, q, &bytes)) return false;
  if (targetSize > 0 && bytes.size() > targetSize) {
    // The quality asked for has just proved too large, so the search ends one below it. From here
    // on the bytes kept are those of quality low, starting with the lowest as the fallback. If q
    // was 1, the loop does not run.
    int low = 1, high = q - 1;
    if (!EncodeJpeg(f, low, &bytes)) return false;
    while (low < high) {
      // Rounds up so that the middle is always above low: with 7 and 8 it tries 8, where rounding
      // down would try 7 again for ever. From 1 and 79 it tries 40, and if that fits, 60 next.
      int mid = (low + high + 1) / 2;
      std::vector<uint8_t> tried;
      if (!EncodeJpeg(f, mid, &tried)) return false;
      if (tried.size() <= targetSize) {
        low = mid;
        bytes = std::move(tried);
      } else {
        high = mid - 1;
      }
    }
  }
  return fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// BMP fields are stored low byte first: 24 in 2 bytes is 18 00 in hexadecimal.
void PutLittle(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A 24-bit BMP, rows bottom-up, each padded to 4 bytes.
bool WriteBmp(FILE* file, const ArgbFrame& f) {
  // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and takes 16, while a width of 4
  // needs 12 and takes 12.
  uint32_t rowBytes = (uint32_t(f.width) * 3 + 3) & ~3u;
  uint32_t pixelBytes = rowBytes * uint32_t(f.height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  // The 54 bytes are a 14-byte file header and a 40-byte information header, so pixels start at
  // offset 54. A 5 by 2 picture has 32 pixel bytes and a file of 86.
  PutLittle(out, 54 + pixelBytes, 4);
  PutLittle(out, 0, 4);
  PutLittle(out, 54, 4);
  PutLittle(out, 40, 4);
  PutLittle(out, uint32_t(f.width), 4);
  // A positive height tells readers that the bottom row comes first, which the loop below must
  // match.
  PutLittle(out, uint32_t(f.height), 4);
  PutLittle(out, 1, 2);
  PutLittle(out, 24, 2);
  PutLittle(out, 0, 4);  // no compression
  PutLittle(out, pixelBytes, 4);
  PutLittle(out, 2835, 4);  // 72 dots per inch
  PutLittle(out, 2835, 4);
  PutLittle(out, 0, 4);
  PutLittle(out, 0, 4);
  for (int y = f.height - 1; y >= 0; --y) {
    size_t start = out.size();
    for (int x = 0; x < f.width; ++x) {
      const uint8_t* p = &f.pixels[(size_t(y) * f.width + x) * 4];
      // BMP wants blue, green, red, the reverse of the frame's order.
      out.push_back(p[3]);
      out.push_back(p[2]);
      out.push_back(p[1]);
    }
    out.resize(start + rowBytes, 0);
  }
  return fwrite(out.data(), 1, out.size(), file) == out.size();
}

bool WriteTiff(const std::string& path, const ArgbFrame& f) {
  TIFFSetErrorHandler(nullptr);  // failures are reported as statuses
  TIFFSetWarningHandler(nullptr);
  // libtiff opens the file by path, which is why Export does not hand this writer an open file as
  // it does the others.
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) return false;
  std::vector<uint8_t> rgb = RgbRows(f);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(f.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(f.height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // Makes the whole picture one strip. The fields have to be set before the first scanline, since
  // libtiff lays out the strips from them.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(f.height));
  bool ok = true;
  for (int y = 0; y < f.height && ok; ++y)
    ok = TIFFWriteScanline(tiff, &rgb[size_t(y) * f.width * 3], uint32_t(y), 0) >= 0;
  // Closing also writes the directory that makes the file readable, and it is needed after a
  // failed scanline too, to release the file.
  TIFFClose(tiff);
  return ok;
}

class GraphicsExporter : public Component {
 public:
  explicit GraphicsExporter(const FormatInfo& format)
      : format_(format), fileType_(format.fileType) {}

  bool Implements(int16_t what) const override {
    // Relies on the call numbers lying between these two. A number in the range without a case in
    // Call still gets badComponentSelector, and a call added outside the range needs these bounds
    // moved.
    return what >= int16_t(ExportCall::DoExport) &&
           what <= int16_t(ExportCall::GetOutputFileTypeAndCreator);
  }

  int32_t Call(int16_t what, const ComponentParameters& b) override {
    switch (ExportCall(what)) {
      case ExportCall::DoExport:
        return Export(ParamPointer<uint32_t>(b, 0));
      case ExportCall::SetInputPicture:
        return SetInputPicture(ParamPointer<char*>(b, 0));
      case ExportCall::SetInputGWorld:
        // A world is reduced to its pixel map, so both kinds of input share one path.
        return SetInputPixels(PixMapOfWorld(uint32_t(Param(b, 0))));
      case ExportCall::SetInputPixels:
        return SetInputPixels(ParamPointer<PixelBuffer*>(b, 0));
      case ExportCall::SetOutputFile: {
        const FSSpec* location = ParamPointer<const FSSpec>(b, 0);
        if (location == nullptr || location->path[0] == 0 ||
            strnlen(location->path, sizeof location->path) > kMaxPathBytes)
          return paramErr;
        output_ = location->path;
        return noErr;
      }
      case ExportCall::GetDefaultFileNameExtension:
        if (auto* out = ParamPointer<OSType>(b, 0)) *out = format_.extension;
        return noErr;
      case ExportCall::SetTargetDataSize:
        targetSize_ = uint32_t(Param(b, 0));
        return noErr;
      case ExportCall::GetTargetDataSize:
        Put(ParamPointer<uint32_t>(b, 0), targetSize_);
        return noErr;
      case ExportCall::SetCompressionQuality:
        quality_ = std::min(CodecQ(Param(b, 0)), codecLosslessQuality);
        return noErr;
      case ExportCall::GetCompressionQuality:
        Put(ParamPointer<CodecQ>(b, 0), quality_);
        return noErr;
      case ExportCall::RequestSettings: {
        DialogAnswer answer = CurrentDialogAnswer();
        if (answer.cancel) return userCanceledErr;
        if (answer.withSettings) quality_ = answer.quality;
        return noErr;
      }
      case ExportCall::SetOutputFileTypeAndCreator:
        fileType_ = OSType(Param(b, 0));
        fileCreator_ = OSType(Param(b, 1));
        return noErr;
      case ExportCall::GetOutputFileTypeAndCreator:
        Put(ParamPointer<OSType>(b, 0), fileType_);
        Put(ParamPointer<OSType>(b, 1), fileCreator_);
        return noErr;
      default:
        break;
    }
    return badComponentSelector;
  }

 private:
  int32_t SetInputPixels(PixelBuffer** pixels) {
    auto view = ViewOf(pixels);
    if (!view) return paramErr;
    input_ = CopyOf(*view);
    return noErr;
  }

  // A picture: its header, then rows of B, G, R, A.
  int32_t SetInputPicture(Handle picture) {
    HandleRecord* r = FindHandle(picture);
    if (r == nullptr || r->size < sizeof(PictureHeader)) return paramErr;
    PictureHeader header;
    memcpy(&header, r->bytes, sizeof header);
    if (header.width <= 0 || header.height <= 0 ||
        (r->size - sizeof header) / 4 / uint32_t(header.width) < uint32_t(header.height))
      return paramErr;
    ArgbFrame f;
    f.width = header.width;
    f.height = header.height;
    f.pixels.resize(size_t(f.width) * f.height * 4);
    const auto* bgra = reinterpret_cast<const uint8_t*>(r->bytes) + sizeof header;
    for (size_t i = 0, n = size_t(f.width) * f.height; i < n; ++i) {
      f.pixels[i * 4] = bgra[i * 4 + 3];
      f.pixels[i * 4 + 1] = bgra[i * 4 + 2];
      f.pixels[i * 4 + 2] = bgra[i * 4 + 1];
      f.pixels[i * 4 + 3] = bgra[i * 4];
    }
    input_ = std::move(f);
    return noErr;
  }

  int32_t Export(uint32_t* written) {
    Put(written, 0u);
    if (output_.empty() || !input_ || input_->width <= 0) return paramErr;
    // Written beside the destination, then renamed over it.
    std::string temporary = output_ + ".partial";
    // A read-only destination, or folder, is kept as it is.
    if (OSErr access = WriteAccess(output_); access != noErr) return access;
    if (OSErr access = WriteAccess(temporary); access != noErr) return access;
    bool ok = false;
    if (format_.format == Format::Tiff) {
      ok = WriteTiff(temporary, *input_);
    } else if (FILE* file = fopen(temporary.c_str(), "wb")) {
      switch (format_.format) {
        case Format::Png:
          ok = WritePng(file, *input_);
          break;
        case Format::Jpeg:
          ok = WriteJpeg(file, *input_, quality_, targetSize_);
          break;
        default:
          ok = WriteBmp(file, *input_);
          break;
      }
      ok = fclose(file) == 0 && ok;
    } else {
      return fnfErr;
    }
    if (!ok || rename(temporary.c_str(), output_.c_str()) != 0) {
      unlink(temporary.c_str());
      return ioErr;
    }
    if (written != nullptr) {
      if (FILE* file = fopen(output_.c_str(), "rb")) {
        fseek(file, 0, SEEK_END);
        *written = uint32_t(ftell(file));
        fclose(file);
      }
    }
    return noErr;
  }

  FormatInfo format_;
  OSType fileType_;
  OSType fileCreator_ = FourCC("ogle");
  std::optional<ArgbFrame> input_;
  std::string output_;
  uint32_t targetSize_ = 0;
  CodecQ quality_ = codecNormalQuality;
};

}  // namespace

std::unique_ptr<Component> NewGraphicsExporter(OSType subtype) {
  for (const FormatInfo& f : kFormats)
    if (f.subtype == subtype) return std::make_unique<GraphicsExporter>(f);
  return nullptr;
}

}  // namespace zelkqt::standin
