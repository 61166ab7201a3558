/*
 * Makes the pictures and files that the picture tests feed to the library, and gives them file
 * helpers. PNG and JPEG files come from libpng and libjpeg, while BMP files are assembled byte by
 * byte so that unusual headers can be produced. Both codec writers have an outer function that
 * owns the buffers and an inner one that holds the setjmp point, so an error jumps back into the
 * inner function and the outer one still cleans up. Mistakes in test data are reported through
 * GoogleTest expectations, which let the caller carry on.
 */
#include "test_images.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zelk::imagefiles::testing {

Image MakeImage(int32_t width, int32_t height, const std::vector<Bgra>& pixels) {
  EXPECT_EQ(pixels.size(), size_t(width) * size_t(height));
  Image image;
  image.width = width;
  image.height = height;
  for (const Bgra& p : pixels) image.pixels.insert(image.pixels.end(), p.begin(), p.end());
  return image;
}

// Blue grows with x, green with y and red with their sum, each reaching 255 at the far edge: at
// width 5, x = 2 gives 2 * 255 / 4 = 127. The max with 1 keeps one-pixel sides from dividing by
// zero.
Image Gradient(int32_t width, int32_t height, bool withAlpha) {
  Image image;
  image.width = width;
  image.height = height;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      image.pixels.push_back(uint8_t(x * 255 / std::max(1, width - 1)));
      image.pixels.push_back(uint8_t(y * 255 / std::max(1, height - 1)));
      image.pixels.push_back(uint8_t((x + y) * 255 / std::max(1, width + height - 2)));
      image.pixels.push_back(withAlpha ? uint8_t((x * 7 + y * 13) % 256) : 255);
    }
  }
  return image;
}

int MaxColourDifference(const Image& a, const Image& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  // 256 is above any possible byte difference, so pictures of unequal size fail every upper bound
  // a test may set up to 255.
  if (a.pixels.size() != b.pixels.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    if (i % 4 == 3) continue;
    worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  }
  return worst;
}

namespace {

// libpng calls this repeatedly with pieces of the file; the io pointer is the output vector set by
// png_set_write_fn.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

bool RunPngWrite(png_structp png, png_infop info, const PngDescription& description,
                 std::vector<png_bytep>& rows, std::vector<png_color>& palette, Bytes* out) {
  // libpng's default error handler jumps back here. The vectors are passed in by the caller,
  // because a jump over their destructors would be undefined behaviour.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendPng, nullptr);
  png_set_IHDR(png, info, description.width, description.height, description.bitDepth,
               description.colorType,
               description.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!description.paletteAlpha.empty()) {
    png_set_tRNS(png, info, description.paletteAlpha.data(), int(description.paletteAlpha.size()),
                 nullptr);
  }
  // tRNS means different things by colour type: one value is a grey level, three are red, green
  // and blue. A list of any other length than one is read as three values.
  if (!description.transparentColour.empty()) {
    png_color_16 colour{};
    if (description.transparentColour.size() == 1) {
      colour.gray = description.transparentColour[0];
    } else {
      colour.red = description.transparentColour[0];
      colour.green = description.transparentColour[1];
      colour.blue = description.transparentColour[2];
    }
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

Bytes WritePng(const PngDescription& description) {
  Bytes out;
  std::vector<Bytes> rows = description.rows;
  std::vector<png_bytep> rowPointers;
  // The pointers refer to the local copy of the rows, which must neither grow nor go away before
  // writing ends. The copy also provides the non-const bytes libpng's signature asks for.
  for (Bytes& row : rows) rowPointers.push_back(row.data());
  std::vector<png_color> palette;
  for (const auto& c : description.palette) palette.push_back(png_color{c[0], c[1], c[2]});
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = RunPngWrite(png, info, description, rowPointers, palette, &out);
  png_destroy_write_struct(&png, &info);
  EXPECT_TRUE(ok) << "test PNG could not be written";
  return out;
}

namespace {

struct JpegWriteErrors {
  // Must stay the first member: libjpeg hands back a pointer to this base, and the error handler
  // casts it to the whole struct.
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void JumpOnJpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegWriteErrors*>(cinfo->err)->jump, 1);
}

struct JpegWriteState {
  JpegWriteErrors errors;
  jpeg_compress_struct cinfo;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool RunJpegWrite(JpegWriteState* s, uint32_t width, uint32_t height, int components,
                  int colorSpace, const Bytes& samples, bool progressive) {
  // Set before any libjpeg call, since even creating the compressor can report an error through
  // the jump.
  if (setjmp(s->errors.jump)) return false;
  s->cinfo.err = jpeg_std_error(&s->errors.base);
  s->errors.base.error_exit = JumpOnJpegError;
  jpeg_create_compress(&s->cinfo);
  jpeg_mem_dest(&s->cinfo, &s->buffer, &s->size);
  s->cinfo.image_width = width;
  s->cinfo.image_height = height;
  s->cinfo.input_components = components;
  s->cinfo.in_color_space = J_COLOR_SPACE(colorSpace);
  // Picks the file's colour space from in_color_space, so that field must be set first; quality
  // and progression come after because this call resets them.
  jpeg_set_defaults(&s->cinfo);
  jpeg_set_quality(&s->cinfo, 95, TRUE);
  if (progressive) jpeg_simple_progression(&s->cinfo);
  jpeg_start_compress(&s->cinfo, TRUE);
  // libjpeg advances next_scanline itself as rows are written, so it serves as both loop counter
  // and row index.
  while (s->cinfo.next_scanline < height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(samples.data() + size_t(s->cinfo.next_scanline) * width * components);
    jpeg_write_scanlines(&s->cinfo, &row, 1);
  }
  jpeg_finish_compress(&s->cinfo);
  return true;
}

}  // namespace

Bytes WriteJpeg(uint32_t width, uint32_t height, int components, int colorSpace,
                const Bytes& samples, bool progressive) {
  JpegWriteState state;
  // Zeroed so that jpeg_destroy_compress finds a null memory manager and does nothing if creation
  // failed early.
  std::memset(&state.cinfo, 0, sizeof state.cinfo);
  bool ok = RunJpegWrite(&state, width, height, components, colorSpace, samples, progressive);
  jpeg_destroy_compress(&state.cinfo);
  Bytes out;
  // jpeg_mem_dest allocated the buffer with malloc, so the bytes are copied out before it is
  // released with free.
  if (ok) out.assign(state.buffer, state.buffer + state.size);
  std::free(state.buffer);
  EXPECT_TRUE(ok) << "test JPEG could not be written";
  return out;
}

namespace {

// BMP numbers are little-endian: 0x1234 is stored as 34 12.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

Bytes BuildBmp(const BmpDescription& description) {
  Bytes header;
  Put32(header, description.headerSize);
  // The 12-byte header stores width and height in 16 bits and ends after the bit count, with no
  // compression or colour fields.
  if (description.headerSize == 12) {
    Put16(header, uint32_t(description.width));
    Put16(header, uint32_t(description.height));
    Put16(header, 1);
    Put16(header, description.bitsPerPixel);
  } else {
    Put32(header, uint32_t(description.width));
    // The cast keeps the two's complement bits, so a height of -2 is stored as 0xFFFFFFFE, marking
    // top-down rows.
    Put32(header, uint32_t(description.height));
    Put16(header, 1);
    Put16(header, description.bitsPerPixel);
    Put32(header, description.compression);
    Put32(header, 0);     // image size
    Put32(header, 2835);  // pixels per meter
    Put32(header, 2835);
    Put32(header, description.colorsUsed);
    Put32(header, 0);  // important colours
    if (description.headerSize > 40) {
      for (uint32_t mask : description.masks) Put32(header, mask);
    }
    // Pads longer headers with zeros up to their declared size. Taking the maximum means fields
    // already written are not cut off when the declared size is smaller.
    header.resize(std::max<size_t>(header.size(), description.headerSize), 0);
    if (description.headerSize == 40) {
      for (uint32_t mask : description.masks) Put32(header, mask);
    }
  }
  for (const Bgra& entry : description.palette) {
    header.insert(header.end(), entry.begin(),
                  entry.begin() + (description.headerSize == 12 ? 3 : 4));
  }
  Bytes pixels;
  for (const Bytes& row : description.rows) pixels.insert(pixels.end(), row.begin(), row.end());

  // The header vector now also holds masks and palette, so adding the 14-byte file header gives
  // the start of the pixels: 14 + 40 + 2 * 4 = 62 for a two-entry palette. A given offset is
  // written as it is and moves no data.
  const uint32_t offset = description.pixelOffset >= 0 ? uint32_t(description.pixelOffset)
                                                       : uint32_t(14 + header.size());
  Bytes file = {'B', 'M'};
  Put32(file, uint32_t(14 + header.size() + pixels.size()));
  Put32(file, 0);
  Put32(file, offset);
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "zelk-imagefiles-XXXXXX").string();
  // mkdtemp replaces the X characters in place and creates the directory, so the path may be kept
  // only after it succeeds.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which matters in a destructor.
  std::filesystem::remove_all(path_, ignored);
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A fatal assertion returns from this function alone; the calling test keeps running with the
  // failure recorded.
  ASSERT_TRUE(out.good()) << path;
}

}  // namespace zelk::imagefiles::testing
