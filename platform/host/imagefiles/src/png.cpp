// PNG files through libpng, from and to memory.
//
// libpng reports errors by longjmp. Each libpng sequence runs in a function of
// its own that calls setjmp and keeps no local with a destructor, and all state
// it changes lives in a caller-owned struct, so the jump skips no destructor and
// leaves no local indeterminate. The caller always destroys the libpng structs.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "codecs.h"

namespace zelk::imagefiles::detail {
namespace {

constexpr const char kTruncated[] = "truncated PNG data";
// Largest single chunk libpng may allocate for (colour profiles, palettes and
// the like), and the most ancillary chunks it keeps.
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;
constexpr png_uint_32 kMaxAncillaryChunks = 1000;

// The ancillary chunks libpng knows and decoding never uses, five bytes each.
constexpr png_byte kUnusedChunks[] = {
    'b', 'K', 'G', 'D', 0,   'c', 'H', 'R', 'M', 0,   'e', 'X', 'I', 'f', 0,   'g', 'A',
    'M', 'A', 0,   'h', 'I', 'S', 'T', 0,   'i', 'C', 'C', 'P', 0,   'i', 'T', 'X', 't',
    0,   'o', 'F', 'F', 's', 0,   'p', 'C', 'A', 'L', 0,   'p', 'H', 'Y', 's', 0,   's',
    'B', 'I', 'T', 0,   's', 'C', 'A', 'L', 0,   's', 'P', 'L', 'T', 0,   's', 'R', 'G',
    'B', 0,   't', 'E', 'X', 't', 0,   't', 'I', 'M', 'E', 0,   'z', 'T', 'X', 't', 0};

// What a libpng error handler records before jumping back.
struct ErrorState {
  char message[200] = {};
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* errors = static_cast<ErrorState*>(png_get_error_ptr(png));
  std::snprintf(errors->message, sizeof errors->message, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}  // warnings are not errors; nothing is printed

struct DecodeState {
  ErrorState errors;
  std::span<const uint8_t> file;
  size_t position = 0;           // bytes of file consumed
  std::string dimensionProblem;  // set when the header's dimensions are refused
  bool outOfMemory = false;
  const RowProvider* provider = nullptr;
  std::vector<png_bytep> rows;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<DecodeState*>(png_get_io_ptr(png));
  if (length > state->file.size() - state->position) png_error(png, kTruncated);
  std::memcpy(out, state->file.data() + state->position, length);
  state->position += length;
}

// Asks for the picture's rows and makes libpng's row table; no exception
// leaves it.
bool AllocateRows(DecodeState* state, png_uint_32 width, png_uint_32 height) {
  const std::optional<PixelRows> rows =
      ProvideRows(*state->provider, static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (!rows) return false;
  try {
    state->rows.resize(height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = rows->Row(int32_t(y));
  return true;
}

// Returns false after a libpng error (message in state->errors) or when
// state->dimensionProblem or state->outOfMemory says why it stopped.
bool RunDecode(png_structp png, png_infop info, DecodeState* state) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, state, ReadFromMemory);
  // Dimensions are checked here, against kMaxImagePixels; libpng's own limits
  // only keep it from reading a header no picture could pass.
  png_set_user_limits(png, png_uint_32(kMaxImagePixels), png_uint_32(kMaxImagePixels));
  // A chunk's length is the file's word: a 57-byte file can claim a 2 GB
  // chunk, which libpng would allocate and clear before it found the file
  // short. No chunk a picture needs is that large (the image data is read in
  // pieces), so larger ones fail, and the ancillary chunks that are never
  // used (everything but transparency) are skipped unread.
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxAncillaryChunks);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks,
                              int(sizeof kUnusedChunks / 5));
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  state->dimensionProblem = CheckDimensions(width, height);
  if (!state->dimensionProblem.empty()) return false;

  // Everything to 8-bit blue, green, red, alpha.
  const int colorType = png_get_color_type(png, info);
  png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // no effect when alpha is present
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * kBytesPerPixel)
    png_error(png, "unexpected row layout");

  if (!AllocateRows(state, width, height)) {
    state->outOfMemory = true;
    return false;
  }
  png_read_image(png, state->rows.data());
  png_read_end(png, nullptr);  // checks the rest of the file up to IEND
  return true;
}

struct EncodeState {
  ErrorState errors;
  Bytes out;
  bool outOfMemory = false;
  std::vector<png_bytep> rows;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<EncodeState*>(png_get_io_ptr(png));
  bool appended = false;
  try {
    state->out.insert(state->out.end(), data, data + length);
    appended = true;
  } catch (const std::bad_alloc&) {
    state->outOfMemory = true;
  }
  if (!appended) png_error(png, "not enough memory");  // outside the catch: nothing left to unwind
}

void FlushMemory(png_structp) {}

bool RunEncode(png_structp png, png_infop info, const Image& image, bool opaque,
               EncodeState* state) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, state, WriteToMemory, FlushMemory);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the alpha byte
  png_write_image(png, state->rows.data());
  png_write_end(png, nullptr);
  return true;
}

bool IsOpaque(const Image& image) {
  for (size_t i = 3; i < image.pixels.size(); i += kBytesPerPixel) {
    if (image.pixels[i] != 255) return false;
  }
  return true;
}

}  // namespace

Status DecodePng(std::span<const uint8_t> file, const RowProvider& provider) {
  DecodeState state;
  state.file = file;
  state.provider = &provider;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &state.errors, OnError, OnWarning);
  if (!png) return Status::Fail("not enough memory to read PNG");
  png_infop info = png_create_info_struct(png);
  const bool haveInfo = info != nullptr;  // destroying clears info
  const bool ok = haveInfo && RunDecode(png, info, &state);
  png_destroy_read_struct(&png, haveInfo ? &info : nullptr, nullptr);

  if (ok) return Status::Ok();
  if (!haveInfo || state.outOfMemory) return Status::Fail("not enough memory for the PNG picture");
  if (!state.dimensionProblem.empty()) return Status::Fail(state.dimensionProblem);
  if (std::strcmp(state.errors.message, kTruncated) == 0) return Status::Fail(kTruncated);
  return Status::Fail(std::string("damaged PNG data (") + state.errors.message + ")");
}

Result<Bytes> EncodePng(const Image& image) {
  EncodeState state;
  try {
    state.rows.resize(size_t(image.height));
    // A first guess at the output size saves most of the regrowth.
    state.out.reserve(image.pixels.size() / 4 + 1024);
  } catch (const std::bad_alloc&) {
    return Result<Bytes>::Fail("not enough memory to write PNG");
  }
  for (int32_t y = 0; y < image.height; ++y) {
    // libpng only reads the rows while writing.
    state.rows[size_t(y)] = const_cast<png_bytep>(image.pixels.data() +
                                                  size_t(y) * size_t(image.width) * kBytesPerPixel);
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state.errors, OnError, OnWarning);
  if (!png) return Result<Bytes>::Fail("not enough memory to write PNG");
  png_infop info = png_create_info_struct(png);
  const bool haveInfo = info != nullptr;  // destroying clears info
  const bool ok = haveInfo && RunEncode(png, info, image, IsOpaque(image), &state);
  png_destroy_write_struct(&png, haveInfo ? &info : nullptr);

  if (ok) return Result<Bytes>::Ok(std::move(state.out));
  if (!haveInfo || state.outOfMemory) return Result<Bytes>::Fail("not enough memory to write PNG");
  return Result<Bytes>::Fail(std::string("cannot write PNG (") + state.errors.message + ")");
}

}  // namespace zelk::imagefiles::detail
