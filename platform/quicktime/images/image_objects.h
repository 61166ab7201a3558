// The objects of the image, component and controller families: codec name
// lists, compression sequences and component instances, counted among the
// stand-in's live objects.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "images/codecs.h"
#include "objects.h"

namespace zelkqt::standin {

// A component instance: it answers the selectors it implements.
class Component {
 public:
  virtual ~Component() = default;
  virtual bool Implements(int16_t what) const = 0;
  virtual int32_t Call(int16_t what, const ComponentParameters& block) = 0;
};

struct CompressionSequence {
  std::unique_ptr<Encoder> encoder;
  QDRect rect{};
  uint32_t maxSize = 0;  // the most bytes a frame may take in the caller's buffer
  int keyFrameRate = 0;
  int64_t frames = 0;
};

// A decompression sequence of an effect: two sources rendered into a
// graphics world as a time base or frame times say.
struct EffectSource {
  ImageSequenceDataSource id = 0;
  OSType name = 0;  // 'srcA', 'srcB'
  ImageDescription description{};
  const uint8_t* data = nullptr;  // the caller's, read when a frame is rendered
  size_t size = 0;
};
struct EffectSequence {
  OSType type = 0;
  int32_t wipe = 1;
  uint32_t destination = 0;  // graphics world
  std::vector<EffectSource> sources;
  uint32_t timeBase = 0;
};
struct OwnTimeBase {
  int64_t value = 0;
  TimeScale scale = 1;
  Fixed rate = 0;
};

struct ImageObjects {
  std::unordered_map<const void*, std::unique_ptr<std::vector<uint8_t>>> codecLists;
  std::unordered_map<uint32_t, std::unique_ptr<CompressionSequence>> sequences;
  std::unordered_map<uint32_t, std::unique_ptr<Component>> components;
  std::unordered_map<uint32_t, std::unique_ptr<EffectSequence>> effectSequences;
  std::unordered_map<uint32_t, OwnTimeBase> timeBases;
};
ImageObjects& AllImageObjects();
size_t LiveImageObjects();

// The pixels a pixel buffer handle shows, within `rect` when given; nullopt
// when the handle or its record cannot be read.
std::optional<PixelView> ViewOf(PixelBufferHandle pixels, const QDRect* rect = nullptr);

// The parameter words of a component call, read as what they pass.
inline int32_t Param(const ComponentParameters& b, int i) { return b.params[i]; }
template <typename T>
T* ParamPointer(const ComponentParameters& b, int i) {
  return reinterpret_cast<T*>(uintptr_t(uint32_t(b.params[i])));
}

// How the settings dialogs answer, having no screen (a test control, or the
// ZELKQT_DIALOG variable: "cancel", "accept" or "accept CODE DEPTH QUALITY").
struct DialogAnswer {
  bool cancel = false;
  bool withSettings = false;
  CodecType codecType = 0;
  int depth = 0;
  CodecQ quality = 0;
};
DialogAnswer CurrentDialogAnswer();
void SetDialogAnswer(const std::optional<DialogAnswer>& answer);  // none: the variable

}  // namespace zelkqt::standin
