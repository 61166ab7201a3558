// The stand-in's codecs: libavcodec's encoders and decoders under the
// QuickTime codec types, with the pixel formats, depths and image
// description fields that make what they write decode in other players.
#pragma once

#include <zelkqt/quicktime_types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelkqt::standin {

// Pixels in one of the buffer layouts of PixelBuffer, top row first.
struct PixelView {
  const uint8_t* base = nullptr;
  int32_t rowBytes = 0;
  int width = 0;
  int height = 0;
  int pixelSize = 32;  // 16, 24 or 32
};
// A frame the stand-in holds: A, R, G, B bytes, rows of width * 4.
struct ArgbFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  PixelView View() const { return {pixels.data(), width * 4, width, height, 32}; }
};

struct CodecInfo {
  CodecType type;
  const char* name;         // the codec's name in the list and in descriptions
  bool canCompress;         // an encoder is present
  std::vector<int> depths;  // depths it writes, best first
};

// Codecs this system has, compressors first; decoders-only after them.
std::span<const CodecInfo> InstalledCodecs();
const CodecInfo* FindCodec(CodecType type);

// The depth a codec writes for a requested depth (0: best).
int DepthFor(const CodecInfo& codec, int requested);

// The most bytes one frame of that size can take.
uint32_t MaxCompressedSize(const CodecInfo& codec, int width, int height);

// One compression sequence: frames of one size through one encoder.
class Encoder {
 public:
  struct Settings {
    CodecType type = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    CodecQ spatialQuality = codecNormalQuality;
    CodecQ temporalQuality = 0;
    int keyFrameRate = 0;
  };
  // Null and a status when the codec cannot make frames of these settings.
  static std::unique_ptr<Encoder> Open(const Settings& settings, OSErr* status);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // One frame, scaled to the sequence size if it differs; sets `key` to
  // whether it stands alone.
  OSErr Compress(const PixelView& source, bool forceKey, std::vector<uint8_t>* out, bool* key);
  // The image description of the frames (86 bytes and any extension atoms).
  std::vector<uint8_t> Description() const;
  int depth() const { return depth_; }

 private:
  struct State;
  explicit Encoder(std::unique_ptr<State> state, const Settings& settings, int depth);
  std::unique_ptr<State> state_;
  Settings settings_;
  int depth_;
  int64_t frameNumber_ = 0;
};

// Decodes one frame of `data` as the description says.
std::optional<ArgbFrame> DecodeFrame(const ImageDescription& description,
                                     std::span<const uint8_t> extensions,
                                     std::span<const uint8_t> data, OSErr* status);

// A copy of the pixels of `view` as A, R, G, B.
ArgbFrame CopyOf(const PixelView& view);

// Copies `frame` scaled into `dest`'s whole area.
void DrawScaled(const ArgbFrame& frame, uint8_t* dest, const PixelView& destView);

}  // namespace zelkqt::standin
