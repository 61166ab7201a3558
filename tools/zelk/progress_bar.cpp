#include "progress_bar.h"

#include <zelkqt/quicktime_library.h>
#include <zelkqt/stand_in_control.h>

#include <cstdint>
#include <cstdio>

#include "zelk/simhost/movies.h"

namespace zelk::script {
namespace {

// The class name has a dot so that no script or plugin class can clash with it.
constexpr const char* kClassName = "zelk.ProgressBar";
constexpr int kBarCells = 30;

std::string gLabel;  // the call being shown
bool gDrawn = false;

// OnProgress(object, value, total), as plugins call it (cdecl).
void OnProgress(void* /*object*/, int32_t value, int32_t total) {
  if (total <= 0) return;
  const int64_t clamped = value < 0 ? 0 : (value > total ? total : value);
  const int cells = static_cast<int>(clamped * kBarCells / total);
  const int percent = static_cast<int>(clamped * 100 / total);
  std::string bar(static_cast<size_t>(cells), '#');
  bar.resize(kBarCells, ' ');
  std::fprintf(stderr, "\r%s [%s] %3d%%", gLabel.c_str(), bar.c_str(), percent);
  std::fflush(stderr);
  gDrawn = true;
}

// QuickTime's reports of its default progress dialog, in percent.
void OnQuickTimeProgress(const char* /*operation*/, int32_t percent) {
  OnProgress(nullptr, percent, 100);
}

}  // namespace

void ProgressBar::BeginQuickTime(const std::string& label) {
  zelkqt::QuickTimeLibrary* library = simhost::HostQuickTime(host_);
  if (library == nullptr) return;
  auto set = reinterpret_cast<ZelkQTSetProgressSinkProc>(
      reinterpret_cast<void*>(GetProcAddress(library->module(), zelkqt::kSetProgressSinkExport)));
  if (set == nullptr) return;
  gLabel = label;
  gDrawn = false;
  set(&OnQuickTimeProgress);
  quickTimeSink_ = reinterpret_cast<void*>(set);
}

simhost::ObjectRef ProgressBar::Begin(const std::string& label) {
  if (!classDefined_) {
    simhost::NativeClass native;
    native.interfaceRoutines["IProgressHandler"]["OnProgress"] =
        reinterpret_cast<void*>(&OnProgress);
    host_.DefineHostClass(kClassName, 0, std::move(native));
    classDefined_ = true;
  }
  gLabel = label;
  gDrawn = false;
  return host_.New(kClassName);
}

void ProgressBar::Finish() {
  if (quickTimeSink_ != nullptr)
    reinterpret_cast<ZelkQTSetProgressSinkProc>(quickTimeSink_)(nullptr);
  quickTimeSink_ = nullptr;
  if (gDrawn) {
    std::fputs("\r\033[K", stderr);  // clear the bar's line
    std::fflush(stderr);
  }
  gDrawn = false;
}

ProgressBar::~ProgressBar() { Finish(); }

}  // namespace zelk::script
