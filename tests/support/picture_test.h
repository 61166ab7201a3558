// Picture helpers for effect tests: pictures filled by a rule, pixels read
// back by screen or memory row, and a progress handler that records reports.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "host_fixture.h"
#include "zelk/simhost/pictures.h"

namespace zelktest {

using zelk::simhost::MakePicture;
using zelk::simhost::PictureShape;
using zelk::simhost::PictureView;
using zelk::simhost::PixelStorage;

// 0x00RRGGBB-style colour as the host stores it: blue in the low byte.
inline uint32_t Bgr(uint8_t r, uint8_t g, uint8_t b, uint8_t fourth = 0) {
  return b | g << 8 | r << 16 | uint32_t(fourth) << 24;
}

// A picture whose pixel (x, memory row y) is fill(x, y).
inline ObjectRef FilledPicture(Host& host, const PictureShape& shape,
                               const std::function<uint32_t(int32_t, int32_t)>& fill) {
  ObjectRef picture = MakePicture(host, shape);
  auto view = PictureView::Of(host, picture.get());
  for (int32_t y = 0; y < shape.height; ++y)
    for (int32_t x = 0; x < shape.width; ++x) view->SetPixel(x, y, fill(x, y));
  return picture;
}

inline ObjectRef SolidPicture(Host& host, const PictureShape& shape, uint32_t colour) {
  return FilledPicture(host, shape, [=](int32_t, int32_t) { return colour; });
}

inline PictureView ViewOf(const Host& host, const Value& picture) {
  auto view = PictureView::Of(host, picture.Object());
  if (!view) throw std::runtime_error("not a picture: " + picture.ToString());
  return *view;
}

// Screen row y of a picture: blue, green, red (and the fourth byte) of each pixel.
inline std::vector<uint8_t> ShownRow(const PictureView& view, int32_t y) {
  const uint8_t* row = view.ScreenRow(y);
  return {row, row + size_t(view.width()) * size_t(view.depth() / 8)};
}

// Screen rows on which two pictures of one size and depth differ.
inline int32_t DifferingScreenRows(const PictureView& a, const PictureView& b) {
  const size_t rowBytes = size_t(a.width()) * size_t(a.depth() / 8);
  int32_t differing = 0;
  for (int32_t y = 0; y < a.height(); ++y)
    differing += std::memcmp(a.ScreenRow(y), b.ScreenRow(y), rowBytes) != 0;
  return differing;
}

// Every (value, total) an effect reported, in order.
using ProgressLog = std::vector<std::pair<int32_t, int32_t>>;

// A host object implementing IProgressHandler that keeps what it is told.
class ProgressRecorder {
 public:
  ProgressRecorder(const ProgressRecorder&) = delete;
  ProgressRecorder& operator=(const ProgressRecorder&) = delete;
  explicit ProgressRecorder(Host& host) {
    if (host.FindClass("ProgressRecorder") == nullptr) {
      zelk::simhost::NativeClass native;
      native.interfaceRoutines["IProgressHandler"]["OnProgress"] =
          reinterpret_cast<void*>(&OnProgress);
      host.DefineHostClass("ProgressRecorder", 0, std::move(native));
    }
    object_ = host.New("ProgressRecorder");
    host.SetNativeData(object_.get(), &log_);
  }
  Value value() const { return Value(object_); }
  const ProgressLog& log() const { return log_; }
  void clear() { log_.clear(); }

 private:
  static void OnProgress(void* object, int32_t value, int32_t total) {
    auto* log = static_cast<ProgressLog*>(Host::Current().NativeData(object));
    if (log != nullptr) log->emplace_back(value, total);
  }
  ObjectRef object_;
  ProgressLog log_;
};

}  // namespace zelktest
