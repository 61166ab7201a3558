/*
 * Holds compression settings and runs one sequence at a time with them. CallImageComponent asks
 * Implements and then enters through Call, which unpacks the parameters for the private methods.
 * SetInfo and RequestSettings change the settings, Begin opens an encoder from them, Frame feeds
 * it, and EndSequence releases the encoder and both handles. Frame needs a successful Begin before
 * it.
 */
#include "images/compression_component.h"

#include <cstring>

namespace zelkqt::standin {
namespace {

class CompressionComponent : public Component {
 public:
  // The handles are plain pointers, so a component closed in mid-sequence must dispose of them
  // here.
  ~CompressionComponent() override { EndSequence(); }

  // Tests a range, so it relies on the selectors between GetInfo and CompressSequenceEnd all
  // having a case in Call.
  bool Implements(int16_t what) const override {
    return what >= int16_t(CompressionCall::GetInfo) &&
           what <= int16_t(CompressionCall::CompressSequenceEnd);
  }

  int32_t Call(int16_t what, const ComponentParameters& b) override {
    switch (CompressionCall(what)) {
      case CompressionCall::GetInfo:
        return GetInfo(OSType(Param(b, 0)), ParamPointer<void>(b, 1));
      case CompressionCall::SetInfo:
        return SetInfo(OSType(Param(b, 0)), ParamPointer<const void>(b, 1));
      case CompressionCall::SetTestImagePixMap:
        return SetTestImage(ParamPointer<PixelBuffer*>(b, 0), ParamPointer<const QDRect>(b, 1));
      case CompressionCall::RequestSequenceSettings:
        return RequestSettings();
      case CompressionCall::CompressSequenceBegin:
        return Begin(ParamPointer<PixelBuffer*>(b, 0), ParamPointer<const QDRect>(b, 1),
                     ParamPointer<Handle>(b, 2));
      case CompressionCall::CompressSequenceFrame:
        return Frame(ParamPointer<PixelBuffer*>(b, 0), ParamPointer<const QDRect>(b, 1),
                     ParamPointer<Handle>(b, 2), ParamPointer<int32_t>(b, 3),
                     ParamPointer<int16_t>(b, 4));
      case CompressionCall::CompressSequenceEnd:
        EndSequence();
        return noErr;
    }
    return badComponentSelector;
  }

 private:
  int32_t GetInfo(OSType type, void* info) {
    if (info == nullptr) return paramErr;
    if (type == scSpatialSettingsType) {
      memcpy(info, &spatial_, sizeof spatial_);
    } else if (type == scTemporalSettingsType) {
      memcpy(info, &temporal_, sizeof temporal_);
    } else {
      return badComponentSelector;
    }
    return noErr;
  }

  // Copies a whole structure without checking its values; a codec that cannot compress is refused
  // later, by RequestSettings or when Begin opens the encoder.
  int32_t SetInfo(OSType type, const void* info) {
    if (info == nullptr) return paramErr;
    if (type == scSpatialSettingsType) {
      memcpy(&spatial_, info, sizeof spatial_);
    } else if (type == scTemporalSettingsType) {
      memcpy(&temporal_, info, sizeof temporal_);
    } else {
      return badComponentSelector;
    }
    return noErr;
  }

  int32_t SetTestImage(PixelBuffer** pixels, const QDRect* rect) {
    // Dropped before the new pixels are checked, so a bad buffer leaves no test image rather than
    // the old one.
    testImage_.reset();
    if (pixels == nullptr) return noErr;  // no test image from now on
    auto view = ViewOf(pixels, rect);
    if (!view) return paramErr;
    // A copy, so the caller may change or dispose of its buffer before the settings are requested.
    testImage_ = CopyOf(*view);
    return noErr;
  }

  // Having no screen, the dialog answers as told. Accepted settings are
  // tried on the test image, as the dialog's preview would.
  int32_t RequestSettings() {
    DialogAnswer answer = CurrentDialogAnswer();
    // 1 tells of a cancel, apart from the error codes; the settings stay as they were.
    if (answer.cancel) return 1;
    // Worked on as a copy and stored only at the end, so a missing codec or a failed trial leaves
    // the old settings in force.
    SCSpatialSettings chosen = spatial_;
    if (answer.withSettings) {
      chosen.codecType = answer.codecType;
      chosen.depth = int16_t(answer.depth);
      chosen.spatialQuality = answer.quality;
    }
    const CodecInfo* codec = FindCodec(chosen.codecType);
    if (codec == nullptr || !codec->canCompress) return noCodecErr;
    if (testImage_) {
      OSErr status = noErr;
      // The trial has its own encoder, so a sequence already running is not disturbed. Only its
      // status matters; the bytes are thrown away.
      auto encoder =
          Encoder::Open(SettingsFor(chosen, testImage_->width, testImage_->height), &status);
      if (encoder == nullptr) return status;
      std::vector<uint8_t> bytes;
      bool key = true;
      if (OSErr e = encoder->Compress(testImage_->View(), true, &bytes, &key); e != noErr) return e;
    }
    spatial_ = chosen;
    return noErr;
  }

  // Takes the spatial settings as a parameter so that RequestSettings can try ones not yet stored;
  // the temporal settings are those held.
  Encoder::Settings SettingsFor(const SCSpatialSettings& s, int width, int height) const {
    Encoder::Settings settings;
    settings.type = s.codecType;
    settings.width = width;
    settings.height = height;
    settings.depth = s.depth;
    settings.spatialQuality = s.spatialQuality;
    settings.temporalQuality = temporal_.temporalQuality;
    settings.keyFrameRate = temporal_.keyFrameRate;
    return settings;
  }

  int32_t Begin(PixelBuffer** pixels, const QDRect* rect, Handle* descriptionOut) {
    // Comes before any check, so even a failed Begin ends the previous sequence and disposes of
    // the handles it gave out.
    EndSequence();
    auto view = ViewOf(pixels, rect);
    if (!view) return paramErr;
    OSErr status = noErr;
    encoder_ = Encoder::Open(SettingsFor(spatial_, view->width, view->height), &status);
    if (encoder_ == nullptr) return status;
    std::vector<uint8_t> bytes = encoder_->Description();
    description_ = NewHandle(uint32_t(bytes.size()), false);
    // Starts empty; Frame puts each frame's bytes into it.
    data_ = NewHandle(0, false);
    if (description_ == nullptr || data_ == nullptr) {
      EndSequence();
      return memFullErr;
    }
    memcpy(*description_, bytes.data(), bytes.size());
    // The caller only borrows the handle, which lasts until EndSequence.
    Put(descriptionOut, description_);
    frames_ = 0;
    return noErr;
  }

  // Each frame goes into the same data handle, so the caller must use the bytes before asking for
  // the next.
  int32_t Frame(PixelBuffer** pixels, const QDRect* rect, Handle* dataOut, int32_t* sizeOut,
                int16_t* notSyncOut) {
    Put(sizeOut, 0);
    if (encoder_ == nullptr) return paramErr;
    auto view = ViewOf(pixels, rect);
    if (!view) return paramErr;
    // Read from the settings on every frame, so a SetInfo in mid-sequence changes which frames are
    // forced, though the encoder keeps the settings it was opened with.
    int keyRate = temporal_.keyFrameRate;
    // Unlike DoCompressSequenceFrame, a rate of 0 or less makes every frame a key frame. With the
    // starting rate of 15, frames 0, 15 and 30 are forced.
    bool forceKey = keyRate <= 0 || frames_ % keyRate == 0;
    std::vector<uint8_t> bytes;
    bool key = true;
    if (OSErr e = encoder_->Compress(*view, forceKey, &bytes, &key); e != noErr) return e;
    ++frames_;
    if (Status s = HandleFromBytes(data_, bytes.data(), bytes.size()); !s.ok()) return s.code;
    Put(dataOut, data_);
    Put(sizeOut, int32_t(bytes.size()));
    Put(notSyncOut, int16_t(key ? 0 : mediaSampleNotSync));
    return noErr;
  }

  // May be called at any time, even twice, because the handles are set to null once disposed of.
  void EndSequence() {
    encoder_.reset();
    if (description_ != nullptr) (void)DisposeHandle(description_);
    if (data_ != nullptr) (void)DisposeHandle(data_);
    description_ = data_ = nullptr;
  }

  SCSpatialSettings spatial_{FourCC("raw "), nullptr, 24, codecNormalQuality};
  // No temporal quality, 15 frames a second as a 16.16 fixed-point number (15 << 16 is 983040),
  // and a key frame every 15 frames.
  SCTemporalSettings temporal_{0, 15 << 16, 15};
  std::optional<ArgbFrame> testImage_;
  std::unique_ptr<Encoder> encoder_;
  Handle description_ = nullptr;  // owned, handed out by Begin
  Handle data_ = nullptr;         // owned, handed out by Frame
  // Frames encoded since Begin, which the key frame rhythm is counted from.
  int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<Component> NewCompressionComponent() {
  return std::make_unique<CompressionComponent>();
}

}  // namespace zelkqt::standin
