// Image compression: the codec name list, compression sequences of every
// codec written into movie files that ffmpeg decodes, decompression by the
// stand-in, and the standard compression component with its dialog.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

// Pixels of the test's own, shown to QuickTime as a pixel map.
struct Pixels {
  // Rows are packed with no padding: 64 x 48 at 32 bits gives 256 bytes a row and 12288 in all.
  // The map takes its address from the vector, so `bytes` has to stay declared before `map`, since
  // members are initialised in declaration order.
  Pixels(int width, int height, int pixelSize = 32)
      : bytes(size_t(width) * height * (pixelSize / 8)),
        map{reinterpret_cast<char*>(bytes.data()),
            width * (pixelSize / 8),
            {0, 0, int16_t(height), int16_t(width)},
            int16_t(pixelSize),
            0} {}
  // The map points into this object's own bytes and the master pointer at its own map, so a copy
  // would still refer to the original's pixels.
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;
  int width() const { return map.bounds.right; }
  int height() const { return map.bounds.bottom; }
  PixMapHandle handle() { return &master; }
  // R, G, B of pixel (x, y) of a 32-bit buffer.
  const uint8_t* Rgb(int x, int y) const { return &bytes[(size_t(y) * width() + x) * 4 + 1]; }

  std::vector<uint8_t> bytes;
  PixMap map;
  // A PixMapHandle is a pointer to a pointer, and handle() gives the address of this member. The
  // object must therefore outlive each call that uses the handle.
  PixMap* master = &map;
};

// Frame `n` of a test movie: smooth gradients that move, a few flat
// blocks, opaque.
void Paint(Pixels& p, int n) {
  // Squares of 16 pixels are flat where column + row + n is a multiple of 5. In a 64 x 48 frame 0
  // those are the squares at (0, 0) and (3, 2); in frame 1 the sum of column and row must be 4, so
  // they move to (3, 1) and (2, 2).
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) {
      uint8_t* q = &p.bytes[(size_t(y) * p.width() + x) * 4];
      bool block = ((x / 16 + y / 16 + n) % 5) == 0;
      // Alpha comes first in memory, which is why Rgb starts one byte in. It matters in tests that
      // compare whole buffers, because the decoder then has to write 0xFF here as well.
      q[0] = 0xFF;
      // Red wraps past 255: at x = 63 of 64 in frame 2 it is 251 + 40 = 291, stored as 35. This
      // gives lossy codecs a sharp edge as well as smooth slopes.
      q[1] = block ? 200 : uint8_t((x * 255 / p.width() + n * 20) & 0xFF);
      q[2] = block ? 40 : uint8_t(y * 255 / p.height());
      q[3] = block ? 90 : uint8_t(128 + n * 30);
    }
}

// Mean absolute difference per channel between a frame and R, G, B rows.
double MeanError(const Pixels& p, const uint8_t* rgb) {
  // `rgb` must hold width * height * 3 bytes in packed rows. The sum is spread over the three
  // channels, so a frame whose red alone is off by 3 everywhere has a mean error of 1.
  double sum = 0;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x)
      for (int c = 0; c < 3; ++c)
        sum += std::abs(int(p.Rgb(x, y)[c]) - int(rgb[(size_t(y) * p.width() + x) * 3 + c]));
  return sum / (double(p.width()) * p.height() * 3);
}

// Dropping alpha gives the same packed layout as ffmpeg's rgb24 output, so the two can be compared
// byte for byte.
std::vector<uint8_t> RgbOf(const Pixels& p) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) rgb.insert(rgb.end(), p.Rgb(x, y), p.Rgb(x, y) + 3);
  return rgb;
}

// With -count_frames ffprobe reads the whole stream, so nb_read_frames counts frames it really got
// and not what the header claims. The output format prints the bare value, leaving only line ends
// to strip. A failed run returns a text that matches no expected value.
std::string ProbeEntry(const std::string& path, const std::string& entry) {
  ProgramResult r = Run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                         "-show_entries", "stream=" + entry, "-of", "default=nw=1:nk=1", path});
  std::string out = r.output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return r.status == 0 ? out : "ffprobe failed";
}

// One row drives both the writing and the checking. A maxMeanError of 0 also switches the ffmpeg
// check from a mean to a byte-by-byte comparison.
struct CodecCase {
  const char* code;
  int depth;
  double maxMeanError;  // 0: every pixel exactly
  const char* ffmpegName;
  int width = 64, height = 48;
  // At 0 each frame has to come out as a key frame; above 0 the codec may write frames that build
  // on earlier ones.
  CodecQ temporalQuality = 0;
};

std::string Name(const CodecCase& c) {
  std::string s = std::string(c.code) + " at " + std::to_string(c.depth) + ", " +
                  std::to_string(c.width) + " x " + std::to_string(c.height);
  return c.temporalQuality > 0 ? s + " with temporal compression" : s;
}

// What the stand-in writes, codec by codec: lossless ones exactly, lossy
// ones within the stated mean error per channel (0 to 255).
const CodecCase kCodecs[] = {
    {"raw ", 24, 0, "rawvideo"},
    {"raw ", 32, 0, "rawvideo"},
    {"rle ", 24, 0, "qtrle"},
    {"rle ", 32, 0, "qtrle"},
    {"png ", 24, 0, "png"},
    {"png ", 32, 0, "png"},
    {"tga ", 24, 0, "targa"},
    {"tiff", 24, 0, "tiff"},
    {"raw ", 24, 0, "rawvideo", 37, 21},  // rows of an odd number of bytes
    {"rle ", 32, 0, "qtrle", 37, 21},
    {"png ", 24, 0, "png", 37, 21},
    {"raw ", 16, 5, "rawvideo"},  // five bits a channel
    {"rle ", 16, 5, "qtrle"},
    {"jpeg", 24, 5, "mjpeg"},
    {"mjpa", 24, 5, "mjpeg"},
    {"cvid", 24, 12, "cinepak"},
    {"smc ", 8, 16, "smc"},  // the 256-colour system palette
    {"rpza", 16, 8, "rpza"},
    {"yuv2", 24, 3, "rawvideo"},
    {"SVQ1", 24, 10, "svq1"},
    {"mp4v", 24, 6, "mpeg4"},
    {"mp4v", 24, 6, "mpeg4", 64, 48, codecNormalQuality},
    {"avc1", 24, 6, "h264"},
    {"avc1", 24, 6, "h264", 64, 48, codecNormalQuality},
    {"mjp2", 24, 6, "jpeg2000"},
    {"h263", 24, 6, "h263", 176, 144},
    {"h261", 24, 8, "h261", 176, 144},
    {"h261", 24, 8, "h261", 176, 144, codecNormalQuality},
    {"h261", 24, 8, "h261", 352, 288},
    {"dvc ", 24, 6, "dvvideo", 720, 480},
    {"dvcp", 24, 6, "dvvideo", 720, 576},
};

// WriteMovie returns void because the ASSERT macros need that. A failed ASSERT leaves only
// WriteMovie, so the calling test goes on with whatever file there is.
class CompressionTest : public QuickTimeTest {
 protected:
  // Writes `frames` frames of the case into a movie file at 15 frames a
  // second, checking what the stand-in decodes of each key frame.
  void WriteMovie(const CodecCase& c, const std::string& path, int frames) {
    FSSpec fileLocation = FileLocation(qt, path);
    int16_t ref = 0;
    Movie movie = nullptr;
    ASSERT_EQ(CreateMovieFile(qt, &fileLocation, FourCC("TVOD"), 0, 0x90000001u, &ref, &movie),
              noErr);
    // Track sizes are 16.16 fixed point, so 64 pixels are passed as 64 << 16.
    Track track = NewMovieTrack(qt, movie, Fixed(c.width) << 16, Fixed(c.height) << 16, 0);
    // With a media time scale of 15, a sample of duration 1 lasts a fifteenth of a second. That is
    // where the 15/1 frame rate expected of ffprobe comes from.
    Media media = NewTrackMedia(qt, track, VideoMediaType, 15, nullptr, 0);
    ASSERT_EQ(BeginMediaEdits(qt, media), noErr);

    Pixels source(c.width, c.height);
    QDRect rect = source.map.bounds;
    // FourCC is given five characters here, as a string literal of four letters would give it,
    // with its closing zero.
    CodecType type = FourCC({c.code[0], c.code[1], c.code[2], c.code[3], 0});
    int32_t maxSize = 0;
    // The buffer is allocated once from this bound and reused for each frame, so a frame larger
    // than maxSize would overrun it. The loop checks the bound against each size returned.
    ASSERT_EQ(GetMaxCompressionSize(qt, source.handle(), &rect, int16_t(c.depth), codecHighQuality,
                                    type, nullptr, &maxSize),
              noErr);
    Handle data = NewHandle(qt, maxSize);
    Handle description = NewHandle(qt, 0);
    ImageSequence sequence = 0;
    // The key frame interval of 5 is longer than the three frames the caller asks for, so a case
    // with temporal quality can have difference frames after its first. The description handle
    // starts empty and is filled by this call.
    ASSERT_EQ(
        CompressSequenceBegin(qt, &sequence, source.handle(), nullptr, &rect, nullptr,
                              int16_t(c.depth), type, nullptr, codecHighQuality, c.temporalQuality,
                              5, nullptr, codecFlagWasCompressed, description),
        noErr);
    ASSERT_NE(sequence, 0u);
    // This pointer is taken only after the sequence has begun, since before that the handle held
    // no bytes.
    auto* d = reinterpret_cast<ImageDescription*>(*description);
    EXPECT_EQ(d->cType, type);
    EXPECT_EQ(d->width, c.width);
    EXPECT_EQ(d->height, c.height);
    EXPECT_EQ(d->depth, c.depth);
    EXPECT_EQ(d->frameCount, 1);

    Pixels decoded(c.width, c.height);
    for (int n = 0; n < frames; ++n) {
      Paint(source, n);
      int32_t size = 0;
      // Starting at 0xFF means a call that never sets the similarity counts as a difference frame,
      // which fails the check below for cases without temporal compression.
      uint8_t similarity = 0xFF;
      // The compressor is given the raw address *data, so the block is locked to keep it in place
      // for the length of the call.
      HLock(qt, data);
      ASSERT_EQ(CompressSequenceFrame(qt, sequence, source.handle(), &rect, codecFlagWasCompressed,
                                      *data, &size, &similarity),
                noErr);
      HUnlock(qt, data);
      ASSERT_GT(size, 0);
      ASSERT_LE(size, maxSize);
      if (type == FourCC("mjpa")) {
        // Motion JPEG A frames say where their parts are, after the start of image.
        ASSERT_GT(size, 14);
        // The tag fills bytes 10 to 13, so the size check above has to come first to keep these
        // reads inside the frame.
        EXPECT_EQ(memcmp(*data, "\xFF\xD8\xFF\xE1", 4), 0);
        EXPECT_EQ(memcmp(*data + 10, "mjpg", 4), 0);
      }
      // A similarity of 0 means the frame owes nothing to the one before it, so it can be decoded
      // alone.
      bool key = similarity == 0;
      EXPECT_TRUE(key || c.temporalQuality > 0) << "frame " << n;
      // Difference frames are marked as not sync, which tells readers of the file that they cannot
      // start decoding there.
      ASSERT_EQ(AddMediaSample(qt, media, data, 0, size, 1, description, 1,
                               int16_t(key ? 0 : mediaSampleNotSync), nullptr),
                noErr);
      // DecompressImage gets one frame and no predecessor, so only key frames can be checked here.
      // Difference frames are checked by the caller, through ffmpeg's decoding of the whole file.
      if (key) {
        ASSERT_EQ(DecompressImage(qt, *data, size, description, decoded.handle(), nullptr, 0),
                  noErr);
        std::vector<uint8_t> rgb = RgbOf(decoded);
        EXPECT_LE(MeanError(source, rgb.data()), c.maxMeanError) << "frame " << n;
      }
    }
    EXPECT_EQ(CDSequenceEnd(qt, sequence), noErr);
    EXPECT_EQ(CDSequenceEnd(qt, sequence), paramErr) << "a sequence ends once";
    DisposeHandle(qt, data);
    DisposeHandle(qt, description);
    ASSERT_EQ(EndMediaEdits(qt, media), noErr);
    // The edits must be closed before the samples are placed in the track. For three frames the
    // media duration is 3 units, inserted at track time 0 at normal speed, 0x10000 being 1.0 in
    // 16.16.
    ASSERT_EQ(InsertMediaIntoTrack(qt, track, 0, 0, GetMediaDuration(qt, media), 0x10000), noErr);
    int16_t resId = movieInDataForkResID;
    // The movie's description goes into the data fork, beside the samples, so that other tools
    // find everything in one plain file. It needs the open file reference and so comes before
    // CloseMovieFile.
    EXPECT_EQ(AddMovieResource(qt, movie, ref, &resId, nullptr), noErr);
    EXPECT_EQ(CloseMovieFile(qt, ref), noErr);
    DisposeMovie(qt, movie);
  }
};

TEST_F(CompressionTest, TheCodecListNamesCompressorsAndShowAllAddsDecoders) {
  CodecNameSpecListPtr compressors = nullptr, all = nullptr;
  ASSERT_EQ(GetCodecNameList(qt, &compressors, 0), noErr);
  ASSERT_EQ(GetCodecNameList(qt, &all, 1), noErr);
  // Turns a list into a map from four-letter code to display name. The code is unpacked from its
  // high byte down, and the name is a Pascal string: its first byte is the length, so "None" is
  // stored as 4 followed by the letters.
  auto names = [](CodecNameSpecListPtr list) {
    std::map<std::string, std::string> m;
    for (int i = 0; i < list->count; ++i) {
      const CodecNameSpec& s = list->list[i];
      char code[5] = {char(s.cType >> 24), char(s.cType >> 16), char(s.cType >> 8), char(s.cType),
                      0};
      m[code] = std::string(reinterpret_cast<const char*>(s.typeName + 1), s.typeName[0]);
    }
    return m;
  };
  auto listed = names(compressors);
  // Ties the list to the table above: each codec the tests compress with must be offered as a
  // compressor.
  for (const CodecCase& c : kCodecs) EXPECT_TRUE(listed.count(c.code)) << c.code;
  EXPECT_EQ(listed["raw "], "None");
  EXPECT_EQ(listed["rle "], "Animation");
  EXPECT_EQ(listed.count("mjpb"), 0u) << "no encoder, so not a compressor";
  EXPECT_EQ(listed.count("SVQ3"), 0u);
  auto everything = names(all);
  EXPECT_EQ(everything.count("mjpb"), 1u);
  EXPECT_EQ(everything.count("SVQ3"), 1u);
  EXPECT_EQ(everything.count("xxxx"), 0u);
  EXPECT_EQ(DisposeCodecNameList(qt, compressors), noErr);
  EXPECT_EQ(DisposeCodecNameList(qt, all), noErr);
  EXPECT_EQ(DisposeCodecNameList(qt, all), paramErr) << "a list is disposed once";
}

TEST_F(CompressionTest, EveryCodecWritesFramesThatFfmpegDecodes) {
  const int frames = 3;
  int index = 0;
  for (const CodecCase& c : kCodecs) {
    SCOPED_TRACE(Name(c));
    std::string path = dir / ("codec" + std::to_string(index++) + ".mov");
    WriteMovie(c, path, frames);
    // Without the tools the loop goes on instead of skipping the test, so WriteMovie still runs
    // its checks for the remaining codecs.
    if (!HavePeerTools()) continue;
    EXPECT_EQ(ProbeEntry(path, "codec_name"), c.ffmpegName);
    EXPECT_EQ(ProbeEntry(path, "nb_read_frames"), std::to_string(frames));
    EXPECT_EQ(ProbeEntry(path, "r_frame_rate"), "15/1");
    ProgramResult r = test::Run(
        {"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(r.status, 0);
    size_t frameBytes = size_t(c.width) * c.height * 3;
    // The total must match exactly before the output is cut into frames by offset. For 64 x 48 a
    // frame is 9216 bytes and three make 27648.
    ASSERT_EQ(r.output.size(), frameBytes * frames);
    Pixels expected(c.width, c.height);
    for (int n = 0; n < frames; ++n) {
      Paint(expected, n);
      const auto* rgb = reinterpret_cast<const uint8_t*>(r.output.data()) + frameBytes * n;
      if (c.maxMeanError == 0) {
        EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + frameBytes), RgbOf(expected)) << "frame " << n;
      } else {
        EXPECT_LE(MeanError(expected, rgb), c.maxMeanError) << "frame " << n;
      }
    }
  }
}

// Takes one compressed frame through a movie that is never saved and reads it back as a picture.
// This covers the path from track time to sample to decoder, which the file tests leave to ffmpeg.
TEST_F(CompressionTest, MoviesShowFramesOfCompressedTracks) {
  const CodecCase cases[] = {{"raw ", 16, 5, "rawvideo"}, {"rle ", 24, 0, "qtrle"},
                             {"png ", 32, 0, "png"},      {"tiff", 24, 0, "tiff"},
                             {"jpeg", 24, 5, "mjpeg"},    {"avc1", 24, 6, "h264"}};
  for (const CodecCase& c : cases) {
    SCOPED_TRACE(Name(c));
    Movie movie = NewMovie(qt, newMovieActive);
    Track track = NewMovieTrack(qt, movie, Fixed(c.width) << 16, Fixed(c.height) << 16, 0);
    Media media = NewTrackMedia(qt, track, VideoMediaType, 15, nullptr, 0);
    ASSERT_EQ(BeginMediaEdits(qt, media), noErr);
    Pixels source(c.width, c.height);
    // Frame 2 is the one whose red gradient wraps, so swapped channels or shifted rows give a
    // large error.
    Paint(source, 2);
    QDRect rect = source.map.bounds;
    CodecType type = FourCC({c.code[0], c.code[1], c.code[2], c.code[3], 0});
    int32_t maxSize = 0, size = 0;
    ASSERT_EQ(GetMaxCompressionSize(qt, source.handle(), &rect, int16_t(c.depth), codecHighQuality,
                                    type, nullptr, &maxSize),
              noErr);
    Handle data = NewHandle(qt, maxSize), description = NewHandle(qt, 0);
    ImageSequence sequence = 0;
    ASSERT_EQ(CompressSequenceBegin(qt, &sequence, source.handle(), nullptr, &rect, nullptr,
                                    int16_t(c.depth), type, nullptr, codecHighQuality, 0, 0,
                                    nullptr, 0, description),
              noErr);
    ASSERT_EQ(CompressSequenceFrame(qt, sequence, source.handle(), &rect, 0, *data, &size, nullptr),
              noErr);
    ASSERT_EQ(AddMediaSample(qt, media, data, 0, size, 1, description, 1, 0, nullptr), noErr);
    EXPECT_EQ(CDSequenceEnd(qt, sequence), noErr);
    ASSERT_EQ(EndMediaEdits(qt, media), noErr);
    // One unit at the movie's start is enough for the single frame, and the picture is then asked
    // for at time 0.
    ASSERT_EQ(InsertMediaIntoTrack(qt, track, 0, 0, 1, 0x10000), noErr);
    PicHandle picture = GetMoviePict(qt, movie, 0);
    ASSERT_NE(picture, nullptr);
    const auto* header = reinterpret_cast<const PictureHeader*>(*picture);
    ASSERT_EQ(header->width, c.width);
    ASSERT_EQ(header->height, c.height);
    // Pictures hold B, G, R, A.
    const auto* bgra = reinterpret_cast<const uint8_t*>(*picture) + sizeof(PictureHeader);
    // Reorders each pixel to R, G, B for MeanError. Rows are read as packed, four bytes a pixel,
    // so the checks of the header's width and height must hold before this loop.
    std::vector<uint8_t> rgb;
    for (int i = 0; i < c.width * c.height; ++i)
      rgb.insert(rgb.end(), {bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4]});
    EXPECT_LE(MeanError(source, rgb.data()), c.maxMeanError);
    KillPicture(qt, picture);
    DisposeHandle(qt, data);
    DisposeHandle(qt, description);
    DisposeMovie(qt, movie);
  }
}

TEST_F(CompressionTest, BadArgumentsGiveStatusesAndNoSequence) {
  Pixels source(16, 16);
  QDRect rect = source.map.bounds, empty{0, 0, 0, 0};
  int32_t size = -1;
  // Begins at 7 so that the first refusal has to clear it. It is not reset between cases, so the
  // later ones check that it stays 0.
  ImageSequence sequence = 7;
  Handle description = NewHandle(qt, 0);
  struct Bad {
    const char* what;
    CodecType type;
    PixMapHandle pixels;
    const QDRect* rect;
    OSErr status;
  };
  // Each row spoils one argument and leaves the others usable, so the status can be traced to that
  // argument. H.261 is a known codec refused for its 16 x 16 size, hence a different status from
  // an unknown one.
  const Bad cases[] = {
      {"an unknown codec", FourCC("xxxx"), source.handle(), &rect, noCodecErr},
      {"a codec without an encoder", FourCC("mjpb"), source.handle(), &rect, noCodecErr},
      {"no pixels", FourCC("raw "), nullptr, &rect, paramErr},
      {"an empty rectangle", FourCC("raw "), source.handle(), &empty, paramErr},
      {"a size H.261 does not code", FourCC("h261"), source.handle(), &rect, codecUnimpErr},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.what);
    EXPECT_EQ(CompressSequenceBegin(qt, &sequence, b.pixels, nullptr, b.rect, nullptr, 24, b.type,
                                    nullptr, codecNormalQuality, 0, 0, nullptr, 0, description),
              b.status);
    EXPECT_EQ(sequence, 0u);
  }
  EXPECT_EQ(
      GetMaxCompressionSize(qt, source.handle(), &rect, 24, 0, FourCC("xxxx"), nullptr, &size),
      noCodecErr);
  // The size went in as -1, so 0 shows that a failed call still writes its result.
  EXPECT_EQ(size, 0);
  // The same empty rectangle gives invalidRect here but paramErr from CompressSequenceBegin above;
  // the two calls are held to different statuses.
  EXPECT_EQ(
      GetMaxCompressionSize(qt, source.handle(), &empty, 24, 0, FourCC("raw "), nullptr, &size),
      invalidRect);
  char buffer[64];
  EXPECT_EQ(CompressSequenceFrame(qt, 12345, source.handle(), &rect, 0, buffer, &size, nullptr),
            paramErr);
  EXPECT_EQ(DecompressImage(qt, buffer, 0, description, source.handle(), nullptr, 0), paramErr);
  // The description names PNG at a plausible size, so only the 64 bytes of data are at fault and
  // the status is codecBadDataErr, not paramErr.
  std::vector<uint8_t> junk(64, 0x5A);
  std::vector<uint8_t> raw = RawImageDescription(16, 16, FourCC("png "));
  Handle pngDescription = HandleOf(qt, raw);
  EXPECT_EQ(DecompressImage(qt, reinterpret_cast<const char*>(junk.data()), int32_t(junk.size()),
                            pngDescription, source.handle(), nullptr, 0),
            codecBadDataErr);
  DisposeHandle(qt, pngDescription);
  DisposeHandle(qt, description);
}

TEST_F(CompressionTest, DamagedFramesOfEveryCodecDecodeToAStatus) {
  CodecNameSpecListPtr all = nullptr;
  // Asking for all codecs brings in those that can only be decoded, such as mjpb, which the
  // compression tests never reach.
  ASSERT_EQ(GetCodecNameList(qt, &all, 1), noErr);
  Pixels destination(16, 16);
  // Bytes that are no codec's frame: a short run and a long one.
  std::vector<std::vector<uint8_t>> damaged = {std::vector<uint8_t>(64, 0x5A),
                                               std::vector<uint8_t>(3000, 0xFF)};
  for (int i = 0; i < all->count; ++i) {
    const CodecNameSpec& codec = all->list[i];
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(codec.typeName + 1), codec.typeName[0]));
    Handle description = HandleOf(qt, RawImageDescription(16, 16, codec.cType, 24));
    for (const auto& bytes : damaged) {
      OSErr status =
          DecompressImage(qt, reinterpret_cast<const char*>(bytes.data()), int32_t(bytes.size()),
                          description, destination.handle(), nullptr, 0);
      // Success is allowed because some formats accept nearly any bytes: raw pixels of 16 x 16 at
      // 24 bits need only 768, and the long run has 3000. The test asks for an orderly status, not
      // for a particular picture.
      EXPECT_TRUE(status == noErr || status == codecBadDataErr || status == badImageDescription)
          << status;
    }
    DisposeHandle(qt, description);
  }
  EXPECT_EQ(DisposeCodecNameList(qt, all), noErr);
}

// The depth asked for is a wish, and the description tells what will be written. A depth of 0
// leaves the choice to the codec, and in QuickTime depths above 32 mean greys: 40 is 8-bit grey,
// so "raw " turns both 8 and 40 into 16.
TEST_F(CompressionTest, DepthsAreTheNearestTheCodecWrites) {
  Pixels source(8, 8);
  QDRect rect = source.map.bounds;
  const struct {
    const char* code;
    int16_t asked, written;
  } cases[] = {{"raw ", 0, 24},  {"raw ", 32, 32}, {"raw ", 8, 16},  {"raw ", 40, 16},
               {"png ", 16, 24}, {"jpeg", 32, 24}, {"smc ", 24, 8},  {"rpza", 24, 16},
               {"rle ", 1, 16},  {"tga ", 32, 32}, {"tiff", 36, 24}, {"cvid", 0, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " asked " + std::to_string(c.asked));
    Handle description = NewHandle(qt, 0);
    ImageSequence sequence = 0;
    ASSERT_EQ(
        CompressSequenceBegin(qt, &sequence, source.handle(), nullptr, &rect, nullptr, c.asked,
                              FourCC({c.code[0], c.code[1], c.code[2], c.code[3], 0}), nullptr,
                              codecNormalQuality, 0, 0, nullptr, 0, description),
        noErr);
    // Readers of the samples rely on this field, so it has to hold the depth written and not the
    // one asked for.
    EXPECT_EQ(reinterpret_cast<ImageDescription*>(*description)->depth, c.written);
    EXPECT_EQ(CDSequenceEnd(qt, sequence), noErr);
    DisposeHandle(qt, description);
  }
}

// ---------------------------------------------------------------- standard compression

class CompressionComponentTest : public QuickTimeTest {
 protected:
  // Both ways of answering the dialog outlast a single test unless they are reset. Answer calls
  // into the loaded module, so it runs before the base class tears down.
  void TearDown() override {
    Answer(-1, 0, 0, 0);  // as the environment says, as before the test
    unsetenv("ZELKQT_DIALOG");
    QuickTimeTest::TearDown();
  }
  // Fetches the module's control function and sets how the next dialogs end: 1 cancels, 0 accepts
  // the settings as they are, 2 accepts with the type, depth and quality given, and -1 leaves the
  // answer to ZELKQT_DIALOG.
  void Answer(int32_t answer, CodecType type, int32_t depth, CodecQ quality) {
    Control<ZelkQTAnswerDialogsProc>(qt.module(), kAnswerDialogsExport)(answer, type, depth,
                                                                        quality);
  }
};

TEST_F(CompressionComponentTest, KeepsSettingsAndAnswersItsDialogAsTold) {
  ComponentInstance sc =
      OpenDefaultComponent(qt, StandardCompressionType, StandardCompressionSubType);
  ASSERT_NE(sc, nullptr);
  SCSpatialSettings spatial{FourCC("rpza"), nullptr, 16, 512};
  // The frame rate is 16.16 fixed point: 12.5 becomes 819200. A fractional rate shows that the low
  // half survives the round trip.
  SCTemporalSettings temporal{0, Fixed(12.5 * 65536), 12};
  EXPECT_EQ(SCSetInfo(qt, sc, scSpatialSettingsType, &spatial), noErr);
  EXPECT_EQ(SCSetInfo(qt, sc, scTemporalSettingsType, &temporal), noErr);
  SCSpatialSettings readSpatial{};
  SCTemporalSettings readTemporal{};
  EXPECT_EQ(SCGetInfo(qt, sc, scSpatialSettingsType, &readSpatial), noErr);
  EXPECT_EQ(SCGetInfo(qt, sc, scTemporalSettingsType, &readTemporal), noErr);
  EXPECT_EQ(CodecType(readSpatial.codecType), FourCC("rpza"));
  EXPECT_EQ(readSpatial.depth, 16);
  EXPECT_EQ(Fixed(readTemporal.frameRate), Fixed(temporal.frameRate));
  EXPECT_EQ(int32_t(readTemporal.keyFrameRate), 12);
  EXPECT_EQ(SCGetInfo(qt, sc, FourCC("what"), &readSpatial), badComponentSelector);

  Pixels test(32, 24);
  Paint(test, 0);
  EXPECT_EQ(SCSetTestImagePixMap(qt, sc, test.handle(), nullptr, 0), noErr);

  struct Step {
    const char* what;
    int32_t answer;
    CodecType type;
    int16_t depth;
    int32_t result;
    CodecType after;
  };
  // The steps share one component, so their order matters. PNG is set by the third step and is
  // still expected after the fourth, whose unknown codec must be refused without touching the
  // settings.
  const Step steps[] = {
      {"cancelled", 1, 0, 0, 1, FourCC("rpza")},
      {"accepted as set", 0, 0, 0, noErr, FourCC("rpza")},
      {"accepted with PNG", 2, FourCC("png "), 32, noErr, FourCC("png ")},
      {"accepted with no such codec", 2, FourCC("xxxx"), 24, noCodecErr, FourCC("png ")},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Answer(s.answer, s.type, s.depth, 700);
    EXPECT_EQ(SCRequestSequenceSettings(qt, sc), s.result);
    EXPECT_EQ(SCGetInfo(qt, sc, scSpatialSettingsType, &readSpatial), noErr);
    EXPECT_EQ(CodecType(readSpatial.codecType), s.after);
  }
  // readSpatial holds what was read after the last step. A depth of 32 and not 24 shows that the
  // refused step left the whole PNG setting alone, and the quality of 700 has replaced the 512 set
  // at the start.
  EXPECT_EQ(readSpatial.depth, 32);
  EXPECT_EQ(CodecQ(readSpatial.spatialQuality), 700u);
  EXPECT_TRUE(
      ComponentFunctionImplemented(qt, sc, int16_t(CompressionCall::RequestSequenceSettings)));
  EXPECT_FALSE(ComponentFunctionImplemented(qt, sc, 99));
  EXPECT_EQ(CloseComponent(qt, sc), noErr);
  // The first close ends the instance, so the same value no longer names a component.
  EXPECT_EQ(CloseComponent(qt, sc), invalidComponentID);
}

TEST_F(CompressionComponentTest, ScriptsAnswerTheDialogThroughTheEnvironment) {
  ComponentInstance sc =
      OpenDefaultComponent(qt, StandardCompressionType, StandardCompressionSubType);
  ASSERT_NE(sc, nullptr);
  Answer(-1, 0, 0, 0);
  // The words after "accept" are codec, depth and quality, with an underscore for a space in the
  // code: "png_ 32 600" sets "png " at 32 bits. The rows run on one instance, so the first shows
  // the starting settings of "raw " at 24 bits and those after the second expect PNG to stay.
  const struct {
    const char* variable;
    int32_t result;
    CodecType codec;
    int16_t depth;
  } cases[] = {
      {"cancel", 1, FourCC("raw "), 24},
      {"accept png_ 32 600", noErr, FourCC("png "), 32},
      {"accept", noErr, FourCC("png "), 32},
      {"accept xxxx 24 600", noCodecErr, FourCC("png "), 32},
      {"accept rle_ nonsense", noErr, FourCC("png "), 32},  // unreadable settings: as set
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    // The variable is changed while the component is open, so it must be read at each dialog and
    // not once at opening. The final 1 replaces the value of the previous case.
    setenv("ZELKQT_DIALOG", c.variable, 1);
    EXPECT_EQ(SCRequestSequenceSettings(qt, sc), c.result);
    SCSpatialSettings spatial{};
    EXPECT_EQ(SCGetInfo(qt, sc, scSpatialSettingsType, &spatial), noErr);
    EXPECT_EQ(CodecType(spatial.codecType), c.codec);
    EXPECT_EQ(spatial.depth, c.depth);
  }
  EXPECT_EQ(CloseComponent(qt, sc), noErr);
}

// Runs a sequence whose codec and depth come from the component's settings and not from arguments,
// so SCSetInfo has to come before SCCompressSequenceBegin.
TEST_F(CompressionComponentTest, CompressesASequenceOfItsSettings) {
  ComponentInstance sc =
      OpenDefaultComponent(qt, StandardCompressionType, StandardCompressionSubType);
  ASSERT_NE(sc, nullptr);
  SCSpatialSettings spatial{FourCC("png "), nullptr, 24, codecLosslessQuality};
  ASSERT_EQ(SCSetInfo(qt, sc, scSpatialSettingsType, &spatial), noErr);
  Pixels source(40, 30), decoded(40, 30);
  QDRect rect = source.map.bounds;
  // The component supplies this handle, and the data handle of each frame below, through the
  // pointers passed in. The test disposes of neither.
  ImageDescriptionHandle description = nullptr;
  ASSERT_EQ(SCCompressSequenceBegin(qt, sc, source.handle(), &rect, &description), noErr);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(reinterpret_cast<ImageDescription*>(*description)->cType, FourCC("png "));
  for (int n = 0; n < 2; ++n) {
    Paint(source, n);
    Handle data = nullptr;
    int32_t size = 0;
    int16_t notSync = -1;
    ASSERT_EQ(SCCompressSequenceFrame(qt, sc, source.handle(), &rect, &data, &size, &notSync),
              noErr);
    // The flag began at -1, so 0 shows that the call set it, here to say that the frame is a key
    // frame.
    EXPECT_EQ(notSync, 0);
    ASSERT_EQ(DecompressImage(qt, *data, size, description, decoded.handle(), nullptr, 0), noErr);
    // PNG is lossless, so whole buffers are compared, alpha included: the decoder has to put back
    // the 0xFF that Paint wrote.
    EXPECT_EQ(decoded.bytes, source.bytes);
  }
  EXPECT_EQ(SCCompressSequenceEnd(qt, sc), noErr);
  // Closing with a sequence open ends it too.
  ASSERT_EQ(SCCompressSequenceBegin(qt, sc, source.handle(), &rect, &description), noErr);
  // The second sequence is deliberately left without its End call, so closing has to succeed with
  // it still running.
  EXPECT_EQ(CloseComponent(qt, sc), noErr);
  EXPECT_EQ(OpenDefaultComponent(qt, StandardCompressionType, FourCC("xxxx")), nullptr);
}

}  // namespace
}  // namespace zelkqt::test
