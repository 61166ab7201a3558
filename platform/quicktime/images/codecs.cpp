/*
 * Compresses and decompresses single pictures of QuickTime codec types through libavcodec, with
 * libswscale changing pixel layout and size. One table, built on first use, ties each type to its
 * encoder, decoder, pixel formats and permitted sizes, and the lookups, the encoder and the
 * decoder all start from it. Encoder::Open settles size, depth and quality and opens the codec;
 * Compress then turns one picture into one packet, repacking it where QuickTime's form differs
 * from libavcodec's, and Description gives the matching image description. DecodeFrame goes the
 * other way to 32-bit ARGB, using a new decoder for each call. CopyOf and DrawScaled move pictures
 * between ARGB frames and the caller's pixels.
 */
#include "images/codecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cstring>

namespace zelkqt::standin {
namespace {

// What a QuickTime codec type is in libavcodec.
enum class Special { None, ComponentVideo, MacPalette, H264, MotionJpegA };
struct Size {
  int width, height;
};
// One row of the codec table. A row with a null encoder can be decoded but not compressed, and its
// `formats` may then be empty. `sizes` runs from smallest to largest, which Open and
// MaxCompressedSize rely on when they take the last one as the largest.
struct Backend {
  CodecInfo info;
  const char* encoder;  // libavcodec name, null when there is none
  const char* decoder;
  std::vector<std::pair<int, AVPixelFormat>> formats;  // by depth, as `info.depths`
  Special special = Special::None;
  std::vector<Size> sizes = {};  // the only frame sizes the format has, if any
  bool intraOnly = true;
  bool otherSizesRefused = false;  // frames of other sizes fail rather than being scaled
};

// Built once and not changed afterwards, so pointers to its rows, as FindBackend and FindCodec
// return them, stay valid for the rest of the run.
const std::vector<Backend>& Backends() {
  static const std::vector<Backend> backends = [] {
    const std::vector<Size> ntsc = {{720, 480}}, pal = {{720, 576}};
    std::vector<Backend> all = {
        {{FourCC("raw "), "None", true, {24, 32, 16}},
         "rawvideo",
         "rawvideo",
         {{24, AV_PIX_FMT_RGB24}, {32, AV_PIX_FMT_ARGB}, {16, AV_PIX_FMT_RGB555BE}}},
        {{FourCC("rle "), "Animation", true, {24, 32, 16}},
         "qtrle",
         "qtrle",
         {{24, AV_PIX_FMT_RGB24}, {32, AV_PIX_FMT_ARGB}, {16, AV_PIX_FMT_RGB555BE}}},
        {{FourCC("png "), "PNG", true, {24, 32}},
         "png",
         "png",
         {{24, AV_PIX_FMT_RGB24}, {32, AV_PIX_FMT_RGBA}}},
        {{FourCC("tga "), "TGA", true, {24, 32}},
         "targa",
         "targa",
         {{24, AV_PIX_FMT_BGR24}, {32, AV_PIX_FMT_BGRA}}},
        {{FourCC("tiff"), "TIFF", true, {24, 32}},
         "tiff",
         "tiff",
         {{24, AV_PIX_FMT_RGB24}, {32, AV_PIX_FMT_RGBA}}},
        {{FourCC("jpeg"), "Photo - JPEG", true, {24}},
         "mjpeg",
         "mjpeg",
         {{24, AV_PIX_FMT_YUVJ420P}}},
        {{FourCC("mjpa"), "Motion JPEG A", true, {24}},
         "mjpeg",
         "mjpeg",
         {{24, AV_PIX_FMT_YUVJ420P}},
         Special::MotionJpegA},
        {{FourCC("cvid"), "Cinepak", true, {24}}, "cinepak", "cinepak", {{24, AV_PIX_FMT_RGB24}}},
        {{FourCC("smc "), "Graphics", true, {8}},
         "smc",
         "smc",
         {{8, AV_PIX_FMT_PAL8}},
         Special::MacPalette},
        {{FourCC("rpza"), "Video", true, {16}}, "rpza", "rpza", {{16, AV_PIX_FMT_RGB555LE}}},
        {{FourCC("yuv2"), "Component Video", true, {24}},
         "rawvideo",
         "rawvideo",
         {{24, AV_PIX_FMT_YUYV422}},
         Special::ComponentVideo},
        {{FourCC("SVQ1"), "Sorenson Video", true, {24}},
         "svq1",
         "svq1",
         {{24, AV_PIX_FMT_YUV410P}},
         Special::None,
         {},
         false},
        {{FourCC("mp4v"), "MPEG-4 Video", true, {24}},
         "mpeg4",
         "mpeg4",
         {{24, AV_PIX_FMT_YUV420P}},
         Special::None,
         {},
         false},
        {{FourCC("avc1"), "H.264", true, {24}},
         "libx264",
         "h264",
         {{24, AV_PIX_FMT_YUV420P}},
         Special::H264,
         {},
         false},
        {{FourCC("mjp2"), "JPEG 2000", true, {24}},
         "jpeg2000",
         "jpeg2000",
         {{24, AV_PIX_FMT_RGB24}}},
        {{FourCC("h263"), "H.263", true, {24}},
         "h263",
         "h263",
         {{24, AV_PIX_FMT_YUV420P}},
         Special::None,
         {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}},
         false},
        // H.261 codes QCIF and CIF pictures only.
        {{FourCC("h261"), "H.261", true, {24}},
         "h261",
         "h261",
         {{24, AV_PIX_FMT_YUV420P}},
         Special::None,
         {{176, 144}, {352, 288}},
         false,
         true},
        {{FourCC("dvc "), "DV - NTSC", true, {24}},
         "dvvideo",
         "dvvideo",
         {{24, AV_PIX_FMT_YUV411P}},
         Special::None,
         ntsc},
        {{FourCC("dvcp"), "DV - PAL", true, {24}},
         "dvvideo",
         "dvvideo",
         {{24, AV_PIX_FMT_YUV420P}},
         Special::None,
         pal},
        {{FourCC("dvpp"), "DVCPRO - PAL", true, {24}},
         "dvvideo",
         "dvvideo",
         {{24, AV_PIX_FMT_YUV411P}},
         Special::None,
         pal},
        {{FourCC("dv5n"), "DVCPRO50 - NTSC", true, {24}},
         "dvvideo",
         "dvvideo",
         {{24, AV_PIX_FMT_YUV422P}},
         Special::None,
         ntsc},
        {{FourCC("dv5p"), "DVCPRO50 - PAL", true, {24}},
         "dvvideo",
         "dvvideo",
         {{24, AV_PIX_FMT_YUV422P}},
         Special::None,
         pal},
        // Decoders only: this system has no encoder for them.
        {{FourCC("mjpb"), "Motion JPEG B", false, {24}}, nullptr, "mjpegb", {}},
        {{FourCC("8BPS"), "Planar RGB", false, {24}}, nullptr, "8bps", {}},
        {{FourCC("WRLE"), "BMP", false, {24}}, nullptr, "msrle", {}},
        {{FourCC("SVQ3"), "Sorenson Video 3", false, {24}}, nullptr, "svq3", {}},
        {{FourCC("pxlt"), "Apple Pixlet Video", false, {24}}, nullptr, "pixlet", {}},
        {{FourCC("IV41"), "Indeo 4", false, {24}}, nullptr, "indeo4", {}},
    };
    // This level holds for libavutil as a whole, so it also quiets other users of the library in
    // the process.
    av_log_set_level(AV_LOG_FATAL);  // failures are reported as statuses
    // A codec whose library is missing from this machine is not installed.
    std::erase_if(all, [](const Backend& b) {
      // A row that names an encoder needs both halves: without libx264, for instance, H.264 is
      // dropped for decoding as well. Rows with a null encoder need only their decoder.
      if (b.encoder != nullptr && avcodec_find_encoder_by_name(b.encoder) == nullptr) return true;
      return avcodec_find_decoder_by_name(b.decoder) == nullptr;
    });
    return all;
  }();
  return backends;
}

const Backend* FindBackend(CodecType type) {
  for (const Backend& b : Backends())
    if (b.info.type == type) return &b;
  return nullptr;
}

// The pixel format a codec takes at `depth`, or AV_PIX_FMT_NONE when the row lists no such depth.
// DepthFor picks from `info.depths`, so those depths and `formats` must be kept in step.
AVPixelFormat FormatFor(const Backend& b, int depth) {
  for (auto [d, f] : b.formats)
    if (d == depth) return f;
  return AV_PIX_FMT_NONE;
}

// The layout of a caller's pixels, high byte first, with alpha leading at 32 bits. Other pixel
// sizes give AV_PIX_FMT_NONE, which callers must test before converting.
AVPixelFormat ViewFormat(int pixelSize) {
  switch (pixelSize) {
    case 16:
      return AV_PIX_FMT_RGB555BE;
    case 24:
      return AV_PIX_FMT_RGB24;
    case 32:
      return AV_PIX_FMT_ARGB;
    default:
      return AV_PIX_FMT_NONE;
  }
}

// The Macintosh system palette of 256 colours that 8-bit frames use when
// their description names no colour table: a 6 x 6 x 6 cube from white,
// ramps of red, green, blue and grey, then black.
const std::array<std::array<uint8_t, 3>, 256>& MacPalette() {
  static const auto palette = [] {
    std::array<std::array<uint8_t, 3>, 256> p{};
    int i = 0;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) {
          // The cube gives 215 entries, 0 to 214, at index 36r + 6g + b: white is 0 and (255, 255,
          // 204) is 1. Its last colour, black, is left out here and set at 255, so that the four
          // ramps of ten fill 215 to 254 exactly.
          if (i == 215) break;  // black comes last
          p[i++] = {uint8_t(255 - 51 * r), uint8_t(255 - 51 * g), uint8_t(255 - 51 * b)};
        }
    // These values fall between the cube's steps of 51, so the ramps repeat none of its colours.
    const uint8_t ramp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (int channel = 0; channel < 4; ++channel)
      for (uint8_t v : ramp) {
        p[i] = {0, 0, 0};
        if (channel == 3) {
          p[i] = {v, v, v};
        } else {
          p[i][channel] = v;
        }
        ++i;
      }
    p[255] = {0, 0, 0};
    return p;
  }();
  return palette;
}

// Index of the palette entry with the least squared distance in RGB. The comparison is strict, so
// on a tie the lowest index wins. It searches all 256 entries for each pixel, which makes 8-bit
// compression slow for large frames.
uint8_t NearestMacColour(const uint8_t* rgb) {
  const auto& palette = MacPalette();
  int best = 0, bestDistance = INT32_MAX;
  for (int i = 0; i < 256; ++i) {
    int dr = rgb[0] - palette[i][0], dg = rgb[1] - palette[i][1], db = rgb[2] - palette[i][2];
    int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) best = i, bestDistance = distance;
  }
  return uint8_t(best);
}

// The libav free functions take the address of a pointer in order to clear it; here they clear the
// deleter's own copy, and the unique_ptr drops its pointer by itself.
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using ContextPtr = std::unique_ptr<AVCodecContext, ContextDeleter>;

// Converts and scales between pixel layouts with libswscale.
bool Convert(const uint8_t* const source[4], const int sourceStride[4], int sw, int sh,
             AVPixelFormat sourceFormat, uint8_t* const dest[4], const int destStride[4], int dw,
             int dh, AVPixelFormat destFormat) {
  // The scaler is made and freed within the call, so nothing carries over between pictures of
  // different sizes or layouts. A null result means that libswscale cannot handle this pair of
  // formats or sizes.
  SwsContext* sws = sws_getContext(sw, sh, sourceFormat, dw, dh, destFormat,
                                   SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                   nullptr, nullptr);
  if (sws == nullptr) return false;
  int rows = sws_scale(sws, source, sourceStride, 0, sh, dest, destStride);
  sws_freeContext(sws);
  return rows > 0;
}

// SPS and PPS units of an Annex B byte stream, as an 'avcC' record.
std::vector<uint8_t> AvcConfiguration(std::span<const uint8_t> annexB) {
  std::vector<std::span<const uint8_t>> sps, pps;
  size_t i = 0;
  auto startCode = [&](size_t at) {
    return at + 3 <= annexB.size() && annexB[at] == 0 && annexB[at + 1] == 0 && annexB[at + 2] == 1;
  };
  std::vector<size_t> starts;
  // Together with the loop's own step this moves 3 bytes on, past the start code just found.
  // `starts` holds the position of the first byte after each code.
  for (; i + 3 <= annexB.size(); ++i)
    if (startCode(i)) starts.push_back(i + 3), i += 2;
  for (size_t n = 0; n < starts.size(); ++n) {
    size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : annexB.size();
    while (end > starts[n] && annexB[end - 1] == 0) --end;  // the next start code's zero
    // A unit ends where the next 3-byte start code begins, less any zeros before it. In 00 00 00
    // 01 67 the code is found at 1 and the unit starts at 4; the extra leading zero would
    // otherwise be counted in the unit before.
    std::span<const uint8_t> unit = annexB.subspan(starts[n], end - starts[n]);
    if (unit.empty()) continue;
    // The low five bits of a unit's first byte are its type: 7 is a sequence parameter set and 8 a
    // picture parameter set. Other units are left out of the record.
    if ((unit[0] & 0x1F) == 7) sps.push_back(unit);
    if ((unit[0] & 0x1F) == 8) pps.push_back(unit);
  }
  // The record copies three bytes that follow the first SPS's type byte, hence the minimum of 4.
  // Open takes an empty result as failure.
  if (sps.empty() || pps.empty() || sps[0].size() < 4) return {};
  // Version 1, then profile, compatibility and level from the SPS. The low two bits of 0xFF are
  // the length size less one, so 3 announces the 4-byte lengths that LengthPrefixed writes; the
  // two must change together. The SPS count sits in the low five bits of the last byte.
  std::vector<uint8_t> c = {1, sps[0][1], sps[0][2], sps[0][3], 0xFF, uint8_t(0xE0 | sps.size())};
  auto add = [&c](std::span<const uint8_t> unit) {
    c.push_back(uint8_t(unit.size() >> 8));
    c.push_back(uint8_t(unit.size()));
    c.insert(c.end(), unit.begin(), unit.end());
  };
  for (auto u : sps) add(u);
  c.push_back(uint8_t(pps.size()));
  for (auto u : pps) add(u);
  return c;
}

// Annex B units to units led by their 4-byte big-endian length.
std::vector<uint8_t> LengthPrefixed(std::span<const uint8_t> annexB) {
  std::vector<uint8_t> out;
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 <= annexB.size(); ++i)
    if (annexB[i] == 0 && annexB[i + 1] == 0 && annexB[i + 2] == 1) starts.push_back(i + 3), i += 2;
  // Data without a start code is passed on unchanged.
  if (starts.empty()) return {annexB.begin(), annexB.end()};
  for (size_t n = 0; n < starts.size(); ++n) {
    size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : annexB.size();
    // Takes off the one zero that belongs to a 4-byte start code. The last unit has no code after
    // it and keeps its bytes as they are.
    if (n + 1 < starts.size() && end > starts[n] && annexB[end - 1] == 0) --end;
    // The length counts the unit alone, not these four bytes: a unit of 300 bytes is led by 00 00
    // 01 2C.
    uint32_t length = uint32_t(end - starts[n]);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(length >> shift));
    out.insert(out.end(), annexB.begin() + starts[n], annexB.begin() + end);
  }
  return out;
}

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A JPEG frame as Motion JPEG A has it: an 'mjpg' APP1 segment after the
// start of image telling where the tables, the frame header, the scan and
// its data lie (one field per frame). Empty when the JPEG cannot be read.
std::vector<uint8_t> MotionJpegA(std::span<const uint8_t> jpeg) {
  constexpr size_t kSegment = 2 + 2 + 40;  // marker, length, contents
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
  uint32_t quantisation = 0, huffman = 0, frame = 0, scan = 0, data = 0;
  // Walks the header segments and stops at the start of scan, because the coded data after it is
  // not divided into segments with lengths.
  for (size_t at = 2; at + 4 <= jpeg.size() && scan == 0;) {
    if (jpeg[at] != 0xFF) return {};
    uint8_t marker = jpeg[at + 1];
    // A segment's length counts its own two bytes but not the two of the marker, so anything below
    // 2 is malformed and the next segment lies 2 + length further on.
    size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (length < 2 || at + 2 + length > jpeg.size()) return {};
    // The new segment goes in right after the 2-byte start of image, so everything behind it moves
    // by 44: a table at 2 in the JPEG lies at 46 in the result.
    uint32_t where = uint32_t(at + kSegment);  // offsets in the frame with the segment
    // The first segment of each kind is the one recorded. An offset still 0 at the end says that
    // the JPEG has no such segment.
    if (marker == 0xDB && quantisation == 0) quantisation = where;
    if (marker == 0xC4 && huffman == 0) huffman = where;
    if (marker >= 0xC0 && marker <= 0xC3 && frame == 0) frame = where;
    if (marker == 0xDA) scan = where, data = uint32_t(where + 2 + length);
    at += 2 + length;
  }
  if (scan == 0) return {};
  uint32_t size = uint32_t(jpeg.size() + kSegment);
  // Start of image, then the APP1 marker and its length, 42: two bytes for the length itself and
  // 40 for the ten values that follow. Their order is fixed by the format.
  std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE1, 0, 42};
  for (uint32_t v : {0u, FourCC("mjpg"), size, size, 0u, quantisation, huffman, frame, scan, data})
    PutBigEndian32(out, v);
  // Leaves out the JPEG's own start of image, already written above. The total is 46 + size - 2,
  // which is the `size` stored in the segment.
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// The quantiser scale (2 best, 31 worst) for a quality.
int QuantiserFor(CodecQ quality) {
  // Runs in a straight line from 31 at quality 0 to 2 at lossless, and higher values are held at
  // lossless. Half of lossless gives 31 - 14 = 17, as the division rounds down.
  return 31 - int(std::min<CodecQ>(quality, codecLosslessQuality) * 29 / codecLosslessQuality);
}

}  // namespace

std::span<const CodecInfo> InstalledCodecs() {
  // Copied out of the table because a span needs the CodecInfo entries side by side, and in a
  // Backend other fields lie between them.
  static const std::vector<CodecInfo> infos = [] {
    std::vector<CodecInfo> v;
    for (const Backend& b : Backends()) v.push_back(b.info);
    return v;
  }();
  return infos;
}

const CodecInfo* FindCodec(CodecType type) {
  const Backend* b = FindBackend(type);
  return b == nullptr ? nullptr : &b->info;
}

int DepthFor(const CodecInfo& codec, int requested) {
  // Depths of the grey scales (33 to 40) and of fewer colours ask for the
  // nearest the codec writes; 0 asks for its best.
  const auto& depths = codec.depths;
  if (std::find(depths.begin(), depths.end(), requested) != depths.end()) return requested;
  // Grey depths are 32 more than their bits, so 40 asks for 8 and 33 for 1.
  int wanted = requested > 32 ? requested - 32 : requested;
  if (wanted <= 0) return depths.front();
  int best = depths.front();
  // Takes the smallest depth that is at least `wanted`. With depths 24, 32 and 16, a request for 8
  // starts at 24 and ends at 16. When none is large enough the first stays: 32 asked of a codec
  // with 24 alone gives 24.
  for (int d : depths)
    if (d >= wanted && (best < wanted || d < best)) best = d;
  return best;
}

uint32_t MaxCompressedSize(const CodecInfo& codec, int width, int height) {
  const Backend* b = FindBackend(codec.type);
  // Open may enlarge a frame to one of the fixed sizes, so the bound is taken for at least the
  // largest of them.
  if (b != nullptr && !b->sizes.empty()) {
    width = std::max(width, b->sizes.back().width);
    height = std::max(height, b->sizes.back().height);
  }
  // Twice the raw frame at 32 bits, whatever the depth, and a margin for
  // headers bound every encoder here.
  uint64_t raw = uint64_t(std::max(width, 1)) * uint64_t(std::max(height, 1)) * 4;
  // A 640 x 480 frame gives 1228800 bytes raw and a bound of 2523136. The cap keeps the result
  // within a signed 32-bit size.
  return uint32_t(std::min<uint64_t>(raw * 2 + 65536, INT32_MAX));
}

// What an open encoder keeps from one Compress to the next. The frame and packet are reused for
// each picture, so an Encoder can serve one call at a time.
struct Encoder::State {
  const Backend* backend = nullptr;
  ContextPtr context;
  FramePtr frame;
  PacketPtr packet;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  std::vector<uint8_t> configuration;  // 'avcC' for H.264
};

Encoder::Encoder(std::unique_ptr<State> state, const Settings& settings, int depth)
    : state_(std::move(state)), settings_(settings), depth_(depth) {}
// Defined here because destroying the unique_ptr needs the complete State.
Encoder::~Encoder() = default;

std::unique_ptr<Encoder> Encoder::Open(const Settings& requested, OSErr* status) {
  *status = noCodecErr;
  const Backend* b = FindBackend(requested.type);
  // `*status` is set before each group of checks, so that a plain null return carries the right
  // error: noCodecErr for a type that is unknown or can only be decoded, codecUnimpErr for
  // everything refused later.
  if (b == nullptr || b->encoder == nullptr) return nullptr;
  *status = codecUnimpErr;
  if (requested.width <= 0 || requested.height <= 0 || requested.width > 8192 ||
      requested.height > 8192)
    return nullptr;
  Settings settings = requested;
  if (!b->sizes.empty() && b->otherSizesRefused) {
    auto same = [&](Size s) { return s.width == settings.width && s.height == settings.height; };
    if (std::none_of(b->sizes.begin(), b->sizes.end(), same)) return nullptr;
  } else if (!b->sizes.empty()) {
    // Formats of fixed sizes take the smallest that holds the frame.
    Size chosen = b->sizes.back();
    // With sizes in rising order the first that fits is the smallest: H.263 at 200 x 100 becomes
    // 352 x 288. A frame larger than all of them takes the largest and is scaled down by Compress.
    for (Size s : b->sizes)
      if (s.width >= settings.width && s.height >= settings.height) {
        chosen = s;
        break;
      }
    settings.width = chosen.width;
    settings.height = chosen.height;
  }
  int depth = DepthFor(b->info, settings.depth);
  auto state = std::make_unique<State>();
  state->backend = b;
  state->format = FormatFor(*b, depth);
  const AVCodec* codec = avcodec_find_encoder_by_name(b->encoder);
  state->context.reset(avcodec_alloc_context3(codec));
  AVCodecContext* c = state->context.get();
  c->width = settings.width;
  c->height = settings.height;
  c->pix_fmt = state->format;
  // A nominal rate. Compress stamps pictures 0, 1, 2 and so on in this unit, and the stamps do not
  // carry the movie's real times.
  c->time_base = {1, 30};
  c->framerate = {30, 1};
  // With several threads an encoder may hold pictures back, but Compress expects the packet of
  // each picture at once.
  c->thread_count = 1;
  // Difference frames need a codec that has them and a temporal quality above 0; otherwise a group
  // of one makes each frame a key frame. A key frame rate of 0 or less also counts as 1.
  bool temporal = !b->intraOnly && settings.temporalQuality > 0;
  c->gop_size = temporal ? std::max(settings.keyFrameRate, 1) : 1;
  // B-frames wait for a later picture, which would leave Compress without a packet for the current
  // one.
  c->max_b_frames = 0;
  c->flags |= AV_CODEC_FLAG_QSCALE;
  // With the QSCALE flag the quality is fixed, not the bit rate, and libavcodec wants it in lambda
  // units, hence the factor.
  c->global_quality = FF_QP2LAMBDA * QuantiserFor(settings.spatialQuality);
  if (b->special == Special::H264) {
    // x264 is steered by its rate factor instead of a fixed quantiser. The global header flag puts
    // SPS and PPS into `extradata`, where the 'avcC' record is made from them below.
    c->flags &= ~AV_CODEC_FLAG_QSCALE;
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Quality 0 gives 51, the coarsest; 512 gives 51 - 25 = 26; 1024 and above give 0.
    int crf = 51 - int(std::min<CodecQ>(settings.spatialQuality, 1024) * 51 / 1024);
    av_opt_set_int(c->priv_data, "crf", crf, 0);
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    // Turns off lookahead and frame delay, so that each picture sent yields its packet straight
    // away.
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
  }
  if (b->info.type == FourCC("mjp2") && settings.spatialQuality >= codecLosslessQuality)
    av_opt_set_int(c->priv_data, "pred", 1, 0);  // the reversible transform
  if (avcodec_open2(c, codec, nullptr) < 0) return nullptr;
  if (b->special == Special::H264) {
    // `extradata` is filled in by avcodec_open2, so this cannot move above it.
    state->configuration = AvcConfiguration({c->extradata, size_t(c->extradata_size)});
    if (state->configuration.empty()) return nullptr;
  }
  state->frame.reset(av_frame_alloc());
  state->packet.reset(av_packet_alloc());
  AVFrame* f = state->frame.get();
  f->format = c->pix_fmt;
  f->width = c->width;
  f->height = c->height;
  // Allocates from the format, width and height just set, so those must come first.
  if (av_frame_get_buffer(f, 0) < 0) return nullptr;
  *status = noErr;
  return std::unique_ptr<Encoder>(new Encoder(std::move(state), settings, depth));
}

OSErr Encoder::Compress(const PixelView& source, bool forceKey, std::vector<uint8_t>* out,
                        bool* key) {
  AVCodecContext* c = state_->context.get();
  AVFrame* f = state_->frame.get();
  AVPixelFormat sourceFormat = ViewFormat(source.pixelSize);
  if (source.base == nullptr || sourceFormat == AV_PIX_FMT_NONE || source.width <= 0 ||
      source.height <= 0)
    return paramErr;
  // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
  // new one in that case, so that writing does not alter what the encoder is using.
  if (av_frame_make_writable(f) < 0) return memFullErr;
  const uint8_t* planes[4] = {source.base};
  int strides[4] = {source.rowBytes};
  if (state_->backend->special == Special::MacPalette) {
    // Palette frames take two steps: scale to RGB at the coded size, then pick the nearest system
    // colour for each pixel.
    std::vector<uint8_t> rgb(size_t(c->width) * c->height * 3);
    uint8_t* rgbPlanes[4] = {rgb.data()};
    int rgbStrides[4] = {c->width * 3};
    if (!Convert(planes, strides, source.width, source.height, sourceFormat, rgbPlanes, rgbStrides,
                 c->width, c->height, AV_PIX_FMT_RGB24))
      return codecErr;
    for (int y = 0; y < c->height; ++y)
      for (int x = 0; x < c->width; ++x)
        f->data[0][y * f->linesize[0] + x] = NearestMacColour(&rgb[(size_t(y) * c->width + x) * 3]);
    // A PAL8 frame carries its palette in the second plane, as 256 native 32-bit words with alpha
    // on top.
    auto* palette = reinterpret_cast<uint32_t*>(f->data[1]);
    for (int i = 0; i < 256; ++i) {
      const auto& p = MacPalette()[i];
      palette[i] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  } else if (!Convert(planes, strides, source.width, source.height, sourceFormat, f->data,
                      f->linesize, c->width, c->height, state_->format)) {
    return codecErr;
  }
  if (state_->backend->special == Special::ComponentVideo) {
    // Component video's chroma is signed.
    for (int y = 0; y < c->height; ++y)
      for (int x = 1; x < c->width * 2; x += 2) f->data[0][y * f->linesize[0] + x] ^= 0x80;
  }
  // Encoders want rising time stamps, so the count goes on over the whole life of the Encoder and
  // pictures must come in display order.
  f->pts = frameNumber_++;
  f->quality = c->global_quality;
  // NONE leaves the choice to the encoder, which follows the group size set in Open.
  f->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  AVPacket* p = state_->packet.get();
  if (avcodec_send_frame(c, f) < 0) return codecErr;
  // One picture in must give one packet out. An encoder that asks for more input first counts as
  // failed here, which is why Open rules out delay.
  int got = avcodec_receive_packet(c, p);
  if (got < 0) return codecErr;
  // A view into the packet, so the packet may be released only after the bytes have been copied to
  // `out`.
  std::span<const uint8_t> data(p->data, size_t(p->size));
  if (state_->backend->special == Special::H264) {
    *out = LengthPrefixed(data);
  } else if (state_->backend->special == Special::MotionJpegA) {
    *out = MotionJpegA(data);
    if (out->empty()) {
      av_packet_unref(p);
      return codecErr;
    }
  } else {
    out->assign(data.begin(), data.end());
  }
  // Codecs without temporal compression make frames that stand alone.
  *key = state_->backend->intraOnly || (p->flags & AV_PKT_FLAG_KEY) != 0;
  av_packet_unref(p);
  return noErr;
}

std::vector<uint8_t> Encoder::Description() const {
  ImageDescription d{};
  d.idSize = sizeof d;
  d.cType = settings_.type;
  d.version = 1;
  d.revisionLevel = 1;
  d.vendor = FourCC("zelk");
  d.temporalQuality = settings_.temporalQuality;
  d.spatialQuality = settings_.spatialQuality;
  // The size settled in Open, which for formats of fixed sizes can differ from the one requested.
  d.width = int16_t(settings_.width);
  d.height = int16_t(settings_.height);
  // 72 dots per inch as a 16.16 fixed-point number.
  d.hRes = d.vRes = 72 << 16;
  d.frameCount = 1;
  const char* name = state_->backend->info.name;
  // A Pascal string in a 32-byte field: one length byte and at most 31 characters.
  d.name[0] = uint8_t(std::min<size_t>(strlen(name), 31));
  memcpy(d.name + 1, name, d.name[0]);
  d.depth = int16_t(depth_);
  // No colour table of its own; for 8-bit frames this is what makes DecodeFrame supply the system
  // palette.
  d.clutID = -1;
  std::vector<uint8_t> bytes(sizeof d);
  const auto& config = state_->configuration;
  if (!config.empty()) {
    // Extension atoms are stored as in files, big-endian.
    PutBigEndian32(bytes, uint32_t(8 + config.size()));
    PutBigEndian32(bytes, FourCC("avcC"));
    bytes.insert(bytes.end(), config.begin(), config.end());
    // The size takes in the extension. A record of 40 bytes makes an atom of 48, counting its size
    // and type fields.
    d.idSize = int32_t(bytes.size());
  }
  // Copied last, into the room kept at the front, because `idSize` is final only now. The
  // structure keeps the machine's byte order, unlike the atom after it.
  memcpy(bytes.data(), &d, sizeof d);
  return bytes;
}

// Decodes one frame by itself. The decoder is opened anew and closed on return, so `data` must not
// depend on earlier frames. As in Open, `*status` is set ahead of each stage so that an early
// return reports that stage: codec, description, then data.
std::optional<ArgbFrame> DecodeFrame(const ImageDescription& description,
                                     std::span<const uint8_t> extensions,
                                     std::span<const uint8_t> data, OSErr* status) {
  *status = noCodecErr;
  const Backend* b = FindBackend(description.cType);
  if (b == nullptr) return std::nullopt;
  *status = badImageDescription;
  int width = description.width, height = description.height;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return std::nullopt;
  const AVCodec* codec = avcodec_find_decoder_by_name(b->decoder);
  ContextPtr context(avcodec_alloc_context3(codec));
  AVCodecContext* c = context.get();
  c->width = width;
  c->height = height;
  c->thread_count = 1;
  // Several decoders, Animation among them, learn the pixel depth from this field alone.
  c->bits_per_coded_sample = description.depth;
  if (std::string(b->decoder) == "rawvideo") {
    // Raw layouts are told by depth alone.
    c->pix_fmt = FormatFor(*b, description.depth);
    if (c->pix_fmt == AV_PIX_FMT_NONE) return std::nullopt;
  } else {
    c->codec_tag = description.cType;
  }
  // An 'avcC' extension configures H.264.
  for (size_t at = 0; at + 8 <= extensions.size();) {
    uint32_t size = uint32_t(extensions[at]) << 24 | uint32_t(extensions[at + 1]) << 16 |
                    uint32_t(extensions[at + 2]) << 8 | extensions[at + 3];
    // The size includes the 8-byte header. Less than 8 would keep the walk from advancing
    // properly, a size of 0 forever, and more than what remains would read past the end; either
    // ends the walk.
    if (size < 8 || size > extensions.size() - at) break;
    if (memcmp(&extensions[at + 4], "avcC", 4) == 0) {
      // libavcodec reads a little beyond the configuration, so it asks for zeroed padding there.
      // The block comes from its own allocator because the context frees it.
      c->extradata = static_cast<uint8_t*>(av_mallocz(size - 8 + AV_INPUT_BUFFER_PADDING_SIZE));
      memcpy(c->extradata, &extensions[at + 8], size - 8);
      c->extradata_size = int(size - 8);
    }
    at += size;
  }
  if (avcodec_open2(c, codec, nullptr) < 0) return std::nullopt;
  *status = codecBadDataErr;
  PacketPtr packet(av_packet_alloc());
  // Copies the data into a packet that has the padding decoders need, which the caller's span need
  // not have.
  if (av_new_packet(packet.get(), int(data.size())) < 0) return std::nullopt;
  memcpy(packet->data, data.data(), data.size());
  if (b->special == Special::ComponentVideo) {
    // Undoes the sign change that Compress makes to the chroma bytes, the odd ones of each row.
    for (size_t i = 1; i < data.size(); i += 2) packet->data[i] ^= 0x80;
  }
  if (description.depth == 8 && description.clutID == -1) {
    // 8-bit frames without a colour table of their own use the system palette.
    auto* palette = reinterpret_cast<uint32_t*>(
        av_packet_new_side_data(packet.get(), AV_PKT_DATA_PALETTE, AVPALETTE_SIZE));
    if (palette == nullptr) return std::nullopt;
    for (int i = 0; i < 256; ++i) {
      const auto& p = MacPalette()[i];
      palette[i] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  }
  FramePtr frame(av_frame_alloc());
  if (avcodec_send_packet(c, packet.get()) < 0) return std::nullopt;
  avcodec_send_packet(c, nullptr);  // no more: frames held back come out now
  if (avcodec_receive_frame(c, frame.get()) < 0) return std::nullopt;
  ArgbFrame out;
  // The size comes from the decoded frame, not the description, and the two can differ; callers
  // must go by the result.
  out.width = frame->width;
  out.height = frame->height;
  out.pixels.resize(size_t(out.width) * out.height * 4);
  uint8_t* planes[4] = {out.pixels.data()};
  int strides[4] = {out.width * 4};
  if (!Convert(frame->data, frame->linesize, frame->width, frame->height,
               AVPixelFormat(frame->format), planes, strides, out.width, out.height,
               AV_PIX_FMT_ARGB))
    return std::nullopt;
  *status = noErr;
  return out;
}

// An ARGB copy at the same size with rows packed at 4 bytes per pixel, whatever padding `rowBytes`
// has in the source. A view that has no pixels or an unsupported pixel size gives a default
// ArgbFrame.
ArgbFrame CopyOf(const PixelView& view) {
  ArgbFrame out;
  AVPixelFormat format = ViewFormat(view.pixelSize);
  if (format == AV_PIX_FMT_NONE || view.base == nullptr || view.width <= 0 || view.height <= 0)
    return out;
  out.width = view.width;
  out.height = view.height;
  out.pixels.resize(size_t(view.width) * view.height * 4);
  const uint8_t* planes[4] = {view.base};
  int strides[4] = {view.rowBytes};
  uint8_t* destPlanes[4] = {out.pixels.data()};
  int destStrides[4] = {view.width * 4};
  Convert(planes, strides, view.width, view.height, format, destPlanes, destStrides, view.width,
          view.height, AV_PIX_FMT_ARGB);
  return out;
}

// Stretches the whole frame over the destination without keeping its proportions. `destView`
// supplies the size, row length and layout, while the pixels go to `dest`; its `base` is not used.
// An unsupported pixel size or an empty width on either side leaves the destination untouched.
void DrawScaled(const ArgbFrame& frame, uint8_t* dest, const PixelView& destView) {
  AVPixelFormat format = ViewFormat(destView.pixelSize);
  if (format == AV_PIX_FMT_NONE || frame.width <= 0 || destView.width <= 0) return;
  const uint8_t* planes[4] = {frame.pixels.data()};
  int strides[4] = {frame.width * 4};
  uint8_t* destPlanes[4] = {dest};
  int destStrides[4] = {destView.rowBytes};
  Convert(planes, strides, frame.width, frame.height, AV_PIX_FMT_ARGB, destPlanes, destStrides,
          destView.width, destView.height, format);
}

}  // namespace zelkqt::standin
