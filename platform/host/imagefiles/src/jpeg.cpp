// JPEG files through libjpeg(-turbo), from and to memory.
//
// libjpeg's default error handler prints and calls exit(); ours records the
// message and longjmps back. Each libjpeg sequence runs in a function of its own
// that calls setjmp and keeps no local with a destructor; all state it changes
// lives in a caller-owned struct, and the caller always destroys the libjpeg
// object, so an error in the middle leaks nothing.
// clang-format off
#include <cstdio>    // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>  // after jpeglib.h, whose configuration decides its codes
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "codecs.h"
#include "zelk/checked_size.h"

namespace zelk::imagefiles::detail {
namespace {

// Most scans a progressive or multi-scan file may have. Each scan costs a pass
// over the whole picture's coefficients, and a few bytes can repeat a scan, so
// a 57 KB file of 2,000 scans would take seconds; real files have about ten.
constexpr int kMaxScans = 100;

// Most memory libjpeg may take for its own work (the whole-picture coefficient
// buffers of progressive files, mostly), besides the decoded picture.
constexpr uint64_t kMaxWorkingBytes = uint64_t{512} << 20;

struct ErrorManager {
  jpeg_error_mgr base;  // first, so that cinfo->err leads back to the whole record
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
  bool tooManyScans;
};

[[noreturn]] void Jump(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
  errors->base.format_message(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

void OnError(j_common_ptr cinfo) { Jump(cinfo); }

// libjpeg goes on after a damaged or missing stretch of entropy data, filling
// the rest with grey; a picture decoded from such data is not the file's, so
// those warnings end the decode. Other warnings are harmless and dropped.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
      errors->truncated = true;
      Jump(cinfo);
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
      Jump(cinfo);
    default:
      break;
  }
}

void OnOutput(j_common_ptr) {}  // nothing is ever printed

void InstallErrorManager(ErrorManager* errors) {
  jpeg_std_error(&errors->base);
  errors->base.error_exit = OnError;
  errors->base.emit_message = OnMessage;
  errors->base.output_message = OnOutput;
  errors->message[0] = '\0';
  errors->truncated = false;
  errors->tooManyScans = false;
}

// Called by libjpeg as it goes; ends a decode whose file has too many scans.
void OnProgress(j_common_ptr cinfo) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (decompress->input_scan_number <= kMaxScans) return;
  reinterpret_cast<ErrorManager*>(cinfo->err)->tooManyScans = true;
  Jump(cinfo);
}

// The memory libjpeg needs for a file whose header it has read: whole-picture
// coefficient buffers (64 two-byte coefficients a block, every component)
// when the file comes in more than one scan, else a few rows.
uint64_t WorkingBytes(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.progressive_mode && cinfo.comps_in_scan >= cinfo.num_components) return 0;
  CheckedSize bytes = 0;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    bytes = bytes + CheckedSize(c.width_in_blocks) * c.height_in_blocks * DCTSIZE2 * sizeof(JCOEF);
  }
  return bytes.As<uint64_t>().value_or(UINT64_MAX);
}

std::string Mebibytes(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); }

struct DecodeState {
  ErrorManager errors;
  jpeg_progress_mgr progress{};
  jpeg_decompress_struct cinfo;  // zeroed, so destroying it before creation is a no-op
  std::span<const uint8_t> file;
  std::string problem;  // set when the picture is refused before decoding
  bool outOfMemory = false;
  const RowProvider* provider = nullptr;
  PixelRows rows;
  Bytes cmykRow;  // one row of 4-channel CMYK samples
};

uint8_t MultiplyScaled(uint32_t a, uint32_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// Adobe writes CMYK inverted (255 = no ink); others write it plain.
void CmykRowToBgra(const uint8_t* cmyk, int32_t width, bool inverted, uint8_t* dst) {
  for (int32_t x = 0; x < width; ++x, cmyk += 4, dst += 4) {
    uint32_t c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    dst[0] = MultiplyScaled(y, k);
    dst[1] = MultiplyScaled(m, k);
    dst[2] = MultiplyScaled(c, k);
    dst[3] = 255;
  }
}

bool AllocateOutput(DecodeState* state, bool cmyk) {
  j_decompress_ptr cinfo = &state->cinfo;
  const std::optional<PixelRows> rows =
      ProvideRows(*state->provider, int32_t(cinfo->output_width), int32_t(cinfo->output_height));
  if (!rows) return false;
  state->rows = *rows;
  if (!cmyk) return true;
  try {
    state->cmykRow.resize(size_t(cinfo->output_width) * 4);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Returns false after a libjpeg error (message in state->errors) or when
// state->problem or state->outOfMemory says why it stopped.
bool RunDecode(DecodeState* state) {
  if (setjmp(state->errors.jump)) return false;
  j_decompress_ptr cinfo = &state->cinfo;
  cinfo->err = &state->errors.base;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = long(kMaxWorkingBytes);
  state->progress.progress_monitor = OnProgress;
  cinfo->progress = &state->progress;
  jpeg_mem_src(cinfo, state->file.data(), static_cast<unsigned long>(state->file.size()));
  jpeg_read_header(cinfo, TRUE);

  state->problem = CheckDimensions(cinfo->image_width, cinfo->image_height);
  if (!state->problem.empty()) return false;
  // Known before anything large is allocated, so the cause is reported as it is.
  const uint64_t working = WorkingBytes(*cinfo);
  if (working > kMaxWorkingBytes) {
    state->problem = "not enough memory to decode a " + std::to_string(cinfo->image_width) + "x" +
                     std::to_string(cinfo->image_height) + " multi-scan JPEG (it needs " +
                     Mebibytes(working) + " MiB besides the picture, at most " +
                     Mebibytes(kMaxWorkingBytes) + " MiB)";
    return false;
  }
  bool cmyk = false;
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      cinfo->out_color_space = JCS_EXT_BGRA;  // alpha filled with 255
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo->out_color_space = JCS_CMYK;
      cmyk = true;
      break;
    default:
      state->problem =
          "unsupported JPEG colour space " + std::to_string(int(cinfo->jpeg_color_space));
      return false;
  }
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != 4 || cinfo->output_width != cinfo->image_width ||
      cinfo->output_height != cinfo->image_height) {
    state->problem = "unexpected JPEG output layout";
    return false;
  }
  if (!AllocateOutput(state, cmyk)) {
    state->outOfMemory = true;
    return false;
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    uint8_t* dst = state->rows.Row(int32_t(cinfo->output_scanline));
    JSAMPROW row = cmyk ? state->cmykRow.data() : dst;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) {
      state->problem = "truncated JPEG data";  // a memory source never suspends
      return false;
    }
    if (cmyk) CmykRowToBgra(row, int32_t(cinfo->output_width), cinfo->saw_Adobe_marker, dst);
  }
  jpeg_finish_decompress(cinfo);  // reads on to the end-of-image marker
  return true;
}

struct EncodeState {
  ErrorManager errors;
  jpeg_compress_struct cinfo;       // zeroed, so destroying it before creation is a no-op
  unsigned char* buffer = nullptr;  // malloc'ed by libjpeg's memory destination
  unsigned long size = 0;           // bytes
};

bool RunEncode(const Image& image, int quality, EncodeState* state) {
  if (setjmp(state->errors.jump)) return false;
  j_compress_ptr cinfo = &state->cinfo;
  cinfo->err = &state->errors.base;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, &state->buffer, &state->size);
  cinfo->image_width = JDIMENSION(image.width);
  cinfo->image_height = JDIMENSION(image.height);
  cinfo->input_components = 4;
  cinfo->in_color_space = JCS_EXT_BGRA;  // alpha is ignored
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  const size_t stride = size_t(image.width) * kBytesPerPixel;
  while (cinfo->next_scanline < cinfo->image_height) {
    // libjpeg only reads the rows it is given.
    JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + stride * cinfo->next_scanline);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

Status DecodeJpeg(std::span<const uint8_t> file, const RowProvider& provider) {
  DecodeState state;
  std::memset(&state.cinfo, 0, sizeof state.cinfo);
  state.file = file;
  state.provider = &provider;
  InstallErrorManager(&state.errors);
  const bool ok = RunDecode(&state);
  jpeg_destroy_decompress(&state.cinfo);

  if (ok) return Status::Ok();
  if (state.outOfMemory) return Status::Fail("not enough memory for the JPEG picture");
  if (!state.problem.empty()) return Status::Fail(state.problem);
  if (state.errors.truncated) return Status::Fail("truncated JPEG data");
  if (state.errors.tooManyScans)
    return Status::Fail("JPEG of more than " + std::to_string(kMaxScans) + " scans");
  switch (state.errors.base.msg_code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
      return Status::Fail("not enough memory to decode the JPEG picture");
    default:
      break;
  }
  return Status::Fail(std::string("damaged JPEG data (") + state.errors.message + ")");
}

Result<Bytes> EncodeJpeg(const Image& image, int quality) {
  EncodeState state;
  std::memset(&state.cinfo, 0, sizeof state.cinfo);
  InstallErrorManager(&state.errors);
  const bool ok = RunEncode(image, quality, &state);
  jpeg_destroy_compress(&state.cinfo);

  Result<Bytes> result;
  if (!ok) {
    result = Result<Bytes>::Fail(std::string("cannot write JPEG (") + state.errors.message + ")");
  } else {
    try {
      result = Result<Bytes>::Ok(Bytes(state.buffer, state.buffer + state.size));
    } catch (const std::bad_alloc&) {
      result = Result<Bytes>::Fail("not enough memory to write JPEG");
    }
  }
  std::free(state.buffer);
  return result;
}

}  // namespace zelk::imagefiles::detail
