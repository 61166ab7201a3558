// Host pictures to and from QuickTime's pictures, offscreen worlds and
// regions, each with the current graphics world put back afterwards.
#pragma once

#include "plugin.h"

namespace movieinfo {

// Remembers the current graphics world and device; puts them back when it goes.
class SavedGraphicsWorld {
 public:
  SavedGraphicsWorld() { zelkqt::GetGWorld(QT(), &port_, &device_); }
  ~SavedGraphicsWorld() { zelkqt::SetGWorld(QT(), port_, device_); }
  SavedGraphicsWorld(const SavedGraphicsWorld&) = delete;
  SavedGraphicsWorld& operator=(const SavedGraphicsWorld&) = delete;

 private:
  zelkqt::CGrafPtr port_ = nullptr;
  zelkqt::GDHandle device_ = nullptr;
};

// A host Picture of QuickTime's picture (nil for none or when no bitmap
// came back); the QuickTime picture is disposed when `dispose` says so.
HostObject PictureFromQuickTimePicture(zelkqt::PicHandle picture, bool dispose);
// A 32-bit host Picture of the world's pixels, or nil; the world is
// disposed when `dispose` says so.
HostObject PictureFromOffscreen(zelkqt::GWorldPtr world, bool dispose);
// The region of the picture's dark pixels, or null for nil or a failure.
zelkqt::RgnHandle RegionFromPicture(HostObject picture);

}  // namespace movieinfo
