// What the host itself provides to scripts beyond the plugins: pictures
// from and to image files, folder items, memory blocks, and the members of
// the host's own classes (a Picture's pixels, a FolderItem's path, a
// MoviePlayer's Play...).
//
// The language reaches them only through this interface. A host without a
// Picture class makes the picture facilities fail with a clear message
// ("pictures are not available in this build").
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zelk/simhost/host.h"

namespace zelk::script {

// A facility's refusal or failure; the interpreter adds the script position.
class FacilityError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Facilities {
 public:
  virtual ~Facilities() = default;

  // A Picture read from a PNG, JPEG or BMP file (chosen by its contents),
  // kept as the facilities keep pictures; with `fileRowOrder` a BMP keeps
  // the row order of its file.
  virtual simhost::ObjectRef LoadPicture(const std::string& path, bool fileRowOrder) = 0;
  // Writes `picture` as PNG, JPEG or BMP, chosen by the file name's extension.
  virtual void SavePicture(const simhost::ObjectRef& picture, const std::string& path) = 0;
  // A new Picture, `width` by `height` pixels, `depth` bits per pixel, zeroed.
  virtual simhost::ObjectRef NewPicture(int32_t width, int32_t height, int32_t depth) = 0;
  // A FolderItem for `path` (which need not exist).
  virtual simhost::ObjectRef FolderItem(const std::string& path) = 0;
  // A zeroed MemoryBlock of `bytes` bytes.
  virtual simhost::ObjectRef NewMemoryBlock(int32_t bytes) = 0;

  // Members of the host's own objects that the host does not list in a
  // class record: a Picture's Width, Height, Depth, Storage, Pixel(x, y) and
  // SetPixel(x, y, colour), and the members the host's other classes answer
  // themselves (folder_items.h, memory_blocks.h, movies.h). Reading `object.Name` comes here with
  // no arguments. Nullopt when `object` has no member `name`; FacilityError for arguments that do
  // not fit.
  virtual std::optional<simhost::Value> CallMember(
      const simhost::ObjectRef& object, std::string_view name,
      const std::vector<simhost::Value>& arguments) = 0;

  // Host class names the facilities stand for (accepted as types in Dim).
  static bool IsHostTypeName(std::string_view name);
};

// How the host keeps the pictures it makes for a script (New Picture and
// LoadPicture); the pictures plugins make stay as the host makes them.
enum class ScriptPictures {
  kPacked,         // packed bitmaps, bottom-up
  kPackedTopDown,  // packed bitmaps, top-down
  // DIB sections, top-down; 1-bit pictures packed top-down, since plugins
  // reach masks only as packed bitmaps.
  kDibSection,
};

// The facilities of this build for `host`.
std::unique_ptr<Facilities> MakeFacilities(simhost::Host& host,
                                           ScriptPictures pictures = ScriptPictures::kPacked);

}  // namespace zelk::script
