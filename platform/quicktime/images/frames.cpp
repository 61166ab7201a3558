#include "images/frames.h"

#include <cstring>
#include <span>
#include <utility>

#include "images/codecs.h"
#include "movies/edits.h"

namespace zelkqt::standin {
namespace {

// Larger samples are not read: no video frame here needs more.
constexpr uint32_t kMaxFrameBytes = 64u << 20;

std::optional<ImageDescription> DescriptionOf(const MediaState& media, uint32_t index) {
  if (index == 0 || index > media.descriptions.size()) return std::nullopt;
  const Bytes& bytes = media.descriptions[index - 1];
  if (bytes.size() < sizeof(ImageDescription)) return std::nullopt;
  ImageDescription description;
  std::memcpy(&description, bytes.data(), sizeof description);
  return description;
}

// Raw rows are width * bytes per pixel long, or padded alike to the sample
// size; 24-bit pixels are R, G, B, 32-bit ones A, R, G, B.
std::optional<Frame> DecodeRaw(const ImageDescription& d, std::span<const uint8_t> bytes) {
  const int pixelBytes = d.depth == 32 ? 4 : d.depth == 24 ? 3 : 0;
  if (pixelBytes == 0 || d.width <= 0 || d.height <= 0) return std::nullopt;
  const size_t minimumRow = size_t(d.width) * pixelBytes;
  const size_t row = bytes.size() / size_t(d.height);
  if (row < minimumRow) return std::nullopt;
  Frame frame{d.width, d.height, std::vector<uint8_t>(size_t(d.width) * d.height * 4)};
  for (int y = 0; y < d.height; ++y) {
    const uint8_t* in = bytes.data() + size_t(y) * row;
    uint8_t* out = frame.pixels.data() + size_t(y) * d.width * 4;
    for (int x = 0; x < d.width; ++x, in += pixelBytes, out += 4) {
      const uint8_t* rgb = pixelBytes == 4 ? in + 1 : in;
      out[0] = rgb[2];
      out[1] = rgb[1];
      out[2] = rgb[0];
      out[3] = 255;
    }
  }
  return frame;
}

// Raw frames of 24 and 32 bits here (their rows may be padded); every other
// codec and depth through the codecs, frames that stand alone only.
std::optional<Frame> Decode(const ImageDescription& d, std::span<const uint8_t> extensions,
                            std::span<const uint8_t> bytes) {
  if (d.cType == FourCC("raw ")) {
    if (auto frame = DecodeRaw(d, bytes)) return frame;  // else a depth the codecs know
  }
  OSErr status = noErr;
  auto decoded = DecodeFrame(d, extensions, bytes, &status);
  if (!decoded) return std::nullopt;
  Frame frame{decoded->width, decoded->height, std::move(decoded->pixels)};
  for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4) {
    // A, R, G, B to B, G, R, A.
    std::swap(frame.pixels[i], frame.pixels[i + 3]);
    std::swap(frame.pixels[i + 1], frame.pixels[i + 2]);
  }
  return frame;
}

std::optional<Frame> TrackFrameAt(const TrackState& track, TimeValue time) {
  const MediaState* media = track.media.get();
  if (!track.enabled || media == nullptr || media->type != VideoMediaType) return std::nullopt;
  const TimeValue mediaTime = TrackTimeToMediaTime(track, time);
  TimeValue runStart = 0;
  const int index = media->RunAt(mediaTime, &runStart);
  if (index < 0) return std::nullopt;
  const SampleRun& run = media->runs[size_t(index)];
  if (run.duration <= 0 || run.source == nullptr || run.size > kMaxFrameBytes) return std::nullopt;
  const uint64_t sample = uint64_t(mediaTime - runStart) / uint64_t(run.duration);
  Bytes bytes(run.size);
  if (!run.source->Read(run.offset + sample * run.size, run.size, bytes.data()))
    return std::nullopt;
  auto description = DescriptionOf(*media, run.description);
  if (!description) return std::nullopt;
  std::span<const uint8_t> extensions(media->descriptions[run.description - 1]);
  return Decode(*description, extensions.subspan(sizeof(ImageDescription)), bytes);
}

}  // namespace

std::optional<Frame> MovieFrameAt(const MovieState& movie, TimeValue time) {
  for (const auto& track : movie.tracks) {
    if (auto frame = TrackFrameAt(*track, time)) return frame;
  }
  return std::nullopt;
}

QDRect MovieBox(const MovieState& movie) {
  return movie.boxSet ? movie.box : movie.NaturalBounds();
}

}  // namespace zelkqt::standin
