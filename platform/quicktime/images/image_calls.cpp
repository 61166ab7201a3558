/*
 * Keeps offscreen pixel worlds in one table by 32-bit id, and paints rectangles, regions, scaled
 * copies and movie frames into them. Every drawing path here ends in World::Paint, which clips to
 * the world and converts the colour to its depth. The current port, the foreground colour and the
 * movie attachments are ids and values in one static state, so a call sees what earlier calls set.
 * A caller makes a world, selects it as the port or attaches a movie to it, then fills or draws.
 * Pictures take another path: they are rendered in a temporary world outside the table and copied
 * into a handle as a header and B, G, R, A rows.
 */
#include "images/image_calls.h"

#include <windows.h>

#include <cstring>

#include "images/frames.h"
#include "images/image_objects.h"
#include "regions/region_calls.h"

namespace zelkqt::standin {
namespace {

constexpr int kMaxWorldSide = 8192;  // pixels; larger worlds are refused (memFullErr)
constexpr size_t kRowSlack = 64;     // bytes

// The address of `master` is the handle callers hold, and `master` points at this object's own
// `map`. A world in use by callers must therefore stay at one address; the table keeps it behind a
// unique_ptr for that.
struct World {
  int16_t depth = 32;
  QDRect bounds{};
  Bytes pixels;
  PixMap map{};
  PixMap* master = &map;  // what the world's PixMapHandle points at
  int locks = 0;

  int Width() const { return bounds.right - bounds.left; }
  int Height() const { return bounds.bottom - bounds.top; }
  // Sets the depth and starts with zeroed pixels, which read as black with alpha 0 at 32 bits but
  // as white at 1 bit. `bounds` must be set before, since the row length comes from it: 17 pixels
  // at 1 bit take 4 bytes, 5 pixels at 24 bits take 16.
  void Remake(int16_t newDepth) {
    depth = newDepth;
    // Rows of whole 32-bit words at 16 and 24 bits, as bitmaps keep them.
    const int32_t rowBytes = depth == 32  ? Width() * 4
                             : depth == 1 ? (Width() + 15) / 16 * 2
                                          : (Width() * (depth / 8) + 3) / 4 * 4;
    // Slack after the last row: the scaler that draws pictures into worlds
    // may write a few bytes past the end of a short row.
    pixels.assign(size_t(rowBytes) * Height() + kRowSlack, 0);
    // The map is overwritten in place, so `master` stays valid while the pixel address and row
    // length behind it change.
    map = PixMap{reinterpret_cast<char*>(pixels.data()), rowBytes, bounds, depth, 0};
  }
  // Port coordinates; pixels outside the world are left alone.
  void Paint(int x, int y, const RGBColor& c) {
    // Bounds may start anywhere, even below zero: with left -10, port x -10 is column 0.
    const int column = x - bounds.left, row = y - bounds.top;
    if (column < 0 || row < 0 || column >= Width() || row >= Height()) return;
    uint8_t* line = pixels.data() + size_t(row) * map.rowBytes;
    if (depth == 32) {
      uint8_t* p = line + size_t(column) * 4;
      // Alpha is written as opaque whatever the source had, so a 32-bit pixel with alpha 0 is one
      // never painted.
      p[0] = 0xFF, p[1] = uint8_t(c.red >> 8), p[2] = uint8_t(c.green >> 8),
      p[3] = uint8_t(c.blue >> 8);
    } else if (depth == 24) {
      uint8_t* p = line + size_t(column) * 3;
      p[0] = uint8_t(c.red >> 8), p[1] = uint8_t(c.green >> 8), p[2] = uint8_t(c.blue >> 8);
    } else if (depth == 16) {  // big-endian x1R5G5B5
      // Keeps the top 5 bits of each 16-bit component: full red gives 31 << 10 = 0x7C00, stored as
      // 7C 00.
      const uint16_t v = uint16_t((c.red >> 11) << 10 | (c.green >> 11) << 5 | (c.blue >> 11));
      uint8_t* p = line + size_t(column) * 2;
      p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
    } else {
      // The leftmost pixel of a byte is its high bit, and a set bit is black.
      const uint8_t bit = uint8_t(0x80 >> (column % 8));
      if (IsDark(c.red >> 8, c.green >> 8, c.blue >> 8))
        line[column / 8] |= bit;
      else
        line[column / 8] &= uint8_t(~bit);
    }
  }
  // The weights add up to 100, so the limit is a brightness of 128: grey 127 gives 12700 and is
  // dark, grey 128 gives 12800 and is light. Pure red (7650) turns black and pure green (15045)
  // white.
  static bool IsDark(int red, int green, int blue) {
    return red * 30 + green * 59 + blue * 11 < 12800;
  }
};

// Movies and the port refer to worlds by id rather than by pointer, so each use looks the world up
// again and finds null once it is disposed.
struct ImageState {
  std::unordered_map<uint32_t, std::unique_ptr<World>> worlds;
  uint32_t port = 0;  // 0: the screen
  RGBColor fore{0, 0, 0};
  std::unordered_map<uint32_t, uint32_t> movieWorlds;  // movie id -> world id
};
ImageState& State() {
  static ImageState state;
  return state;
}

// Null for an id not in the table; the fill calls rely on that to treat port 0 as the screen.
World* FindWorld(uint32_t id) {
  auto it = State().worlds.find(id);
  return it == State().worlds.end() ? nullptr : it->second.get();
}
// Compares addresses and never reads through the handle, so a value that is no world's handle ends
// as null.
World* WorldOfPixMap(const void* handle) {
  for (auto& [id, world] : State().worlds)
    if (&world->master == handle) return world.get();
  return nullptr;
}
uint32_t MovieId(const MovieState& movie) { return uint32_t(Word(MovieHandleOf(&movie))); }

// Both sides must be 1 to 8192 pixels. The 16-bit edges are subtracted as int, so even extreme
// coordinates do not wrap.
bool ValidBounds(const QDRect* r) {
  return r != nullptr && r->right > r->left && r->bottom > r->top &&
         r->right - r->left <= kMaxWorldSide && r->bottom - r->top <= kMaxWorldSide;
}

// Pattern bit of port pixel (x, y): rows repeat every 8 pixels.
bool PatternSet(const Pattern* pattern, int x, int y) {
  // No pattern means solid foreground.
  if (pattern == nullptr) return true;
  // The second remainder keeps negative coordinates in 0 to 7: x = -1 gives -1 + 8 = 7, the lowest
  // bit. The pattern is anchored to the port's origin, so neighbouring fills line up.
  return (pattern->pat[((y % 8) + 8) % 8] >> (7 - ((x % 8) + 8) % 8)) & 1;
}
const RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

// Nearest-neighbour copy of `frame` into `target` of the world (port
// coordinates); only the part of `target` inside the world is visited.
void DrawFrame(World& world, const Frame& frame, const QDRect& target) {
  const int width = target.right - target.left, height = target.bottom - target.top;
  if (width <= 0 || height <= 0) return;
  // The loops count from the target's corner, not the world's: a target starting 10 pixels left of
  // the world begins at x = 10. The scale is still that of the whole target, so clipping does not
  // shift the image.
  const int firstY = std::max(0, world.bounds.top - target.top);
  const int endY = std::min(height, world.bounds.bottom - target.top);
  const int firstX = std::max(0, world.bounds.left - target.left);
  const int endX = std::min(width, world.bounds.right - target.left);
  for (int y = firstY; y < endY; ++y) {
    // Rounds down, so the last target row stays inside the frame: row 99 of 100 in a 50-row frame
    // gives 49. The product is taken in 64 bits to avoid overflow.
    const int sy = int(int64_t(y) * frame.height / height);
    for (int x = firstX; x < endX; ++x) {
      const int sx = int(int64_t(x) * frame.width / width);
      // Times 257 repeats the byte in both halves (0xAB becomes 0xABAB), so the `>> 8` in Paint
      // gives it back unchanged.
      const uint8_t* p = frame.pixels.data() + (size_t(sy) * frame.width + sx) * 4;
      world.Paint(target.left + x, target.top + y,
                  RGBColor{uint16_t(p[2] * 257), uint16_t(p[1] * 257), uint16_t(p[0] * 257)});
    }
  }
}

// ---------------------------------------------------------------- worlds and ports

int32_t DoNewGWorld(const Args& a) {
  GWorldPtr* out = a.PointerAt<GWorldPtr>(0);
  Put(out, GWorldPtr(nullptr));
  const QDRect* bounds = a.PointerAt<const QDRect>(2);
  const int16_t depth = a.Int16At(1);
  if (out == nullptr || (depth != 16 && depth != 24 && depth != 32)) return Fail(paramErr);
  // A missing rectangle is a parameter error; an empty one and one that is too large both answer
  // memFullErr.
  if (!ValidBounds(bounds)) return Fail(bounds == nullptr ? paramErr : memFullErr);
  auto world = std::make_unique<World>();
  world->bounds = *bounds;
  world->Remake(depth);
  const uint32_t id = NewId();
  State().worlds.emplace(id, std::move(world));
  *out = AsHandle<GWorldObject>(id);
  return noErr;
}
// Locks do not hold a world back from disposal. The port falls back to the screen and movies
// attached to the world are detached, so no stored id outlives it.
int32_t DoDisposeGWorld(const Args& a) {
  const uint32_t id = a.UInt32At(0);
  if (State().worlds.erase(id) == 0) return Fail(paramErr);
  if (State().port == id) State().port = 0;
  std::erase_if(State().movieWorlds, [id](const auto& entry) { return entry.second == id; });
  return noErr;
}
// The device is always null, as worlds here have none.
int32_t DoGetGWorld(const Args& a) {
  Put(a.PointerAt<GWorldPtr>(0), AsHandle<GWorldObject>(State().port));
  Put(a.PointerAt<GDHandle>(1), GDHandle(nullptr));
  return noErr;
}
// Serves SetPort too. Id 0 selects the screen; an unknown id leaves the port as it was.
int32_t DoSetGWorld(const Args& a) {
  const uint32_t id = a.UInt32At(0);
  if (id != 0 && FindWorld(id) == nullptr) return Fail(paramErr);
  State().port = id;
  return noErr;
}
int32_t DoGetPort(const Args& a) {
  Put(a.PointerAt<GWorldPtr>(0), AsHandle<GWorldObject>(State().port));
  return noErr;
}
int32_t DoGetGWorldPixMap(const Args& a) {
  World* world = FindWorld(a.UInt32At(0));
  if (world == nullptr) return FailAnswering(paramErr, 0);
  // The same handle for the life of the world, also after DoUpdateGWorld.
  return Word(&world->master);
}
// Locking only counts, as the pixels are not moved by it; 1 means success and 0 failure. Each
// unlock must match an earlier lock.
int32_t DoLockPixels(const Args& a) {
  World* world = WorldOfPixMap(a.PointerAt<void>(0));
  if (world == nullptr) return FailAnswering(paramErr, 0);
  ++world->locks;
  return 1;
}
int32_t DoUnlockPixels(const Args& a) {
  World* world = WorldOfPixMap(a.PointerAt<void>(0));
  if (world == nullptr || world->locks == 0) return Fail(paramErr);
  --world->locks;
  return noErr;
}
int32_t DoGetPortBounds(const Args& a) {
  World* world = FindWorld(a.UInt32At(0));
  QDRect* out = a.PointerAt<QDRect>(1);
  // For the screen or an unknown world the caller gets an empty rectangle together with the error.
  if (out == nullptr) return Fail(paramErr);
  *out = world ? world->bounds : QDRect{0, 0, 0, 0};
  return world ? noErr : Fail(paramErr);
}
// Only a change of depth to 1 or 32 with clipPix is made: 32 to 1 keeps
// dark pixels black.
int32_t DoUpdateGWorld(const Args& a) {
  GWorldPtr* handle = a.PointerAt<GWorldPtr>(0);
  World* world = handle ? FindWorld(uint32_t(Word(*handle))) : nullptr;
  const int16_t depth = a.Int16At(1);
  if (world == nullptr || (depth != 1 && depth != 32)) return Fail(paramErr);
  // Zero tells the caller that nothing changed and that its pixel address still holds.
  if (depth == world->depth) return 0;
  if ((a.UInt32At(5) & clipPix) == 0) return Fail(paramErr);
  // Only the contents move out. The World object stays where it is and its `master` still points
  // at its own map, so handles given out earlier remain good.
  World old = std::move(*world);
  world->bounds = old.bounds;
  world->Remake(depth);
  for (int y = 0; y < old.Height(); ++y)
    for (int x = 0; x < old.Width(); ++x) {
      const uint8_t* p = old.pixels.data() + size_t(y) * old.map.rowBytes;
      RGBColor c{0, 0, 0};
      if (old.depth == 32) {
        p += size_t(x) * 4;
        c = RGBColor{uint16_t(p[1] * 257), uint16_t(p[2] * 257), uint16_t(p[3] * 257)};
      } else if (((p[x / 8] >> (7 - x % 8)) & 1) == 0) {
        c = kWhite;
      }
      // Paint makes the depth conversion, so going to 1 bit uses the IsDark limit.
      world->Paint(world->bounds.left + x, world->bounds.top + y, c);
    }
  world->locks = old.locks;
  // Tells the caller that the pixels are at a new address with a new row length, and that both
  // must be read again from the map.
  return reallocPix;
}
int32_t DoRGBForeColor(const Args& a) {
  const RGBColor* c = a.PointerAt<const RGBColor>(0);
  if (c == nullptr) return Fail(paramErr);
  State().fore = *c;
  return noErr;
}
int32_t DoFillRect(const Args& a) {
  const QDRect* r = a.PointerAt<const QDRect>(0);
  World* world = FindWorld(State().port);
  if (r == nullptr) return Fail(paramErr);
  if (world == nullptr) return noErr;  // the screen shows nothing here
  const Pattern* pattern = a.PointerAt<const Pattern>(1);
  // Clips before looping, so a huge rectangle costs no more than the world; an empty, inverted or
  // outside one leaves the loops with nothing to do.
  const int top = std::max(r->top, world->bounds.top), left = std::max(r->left, world->bounds.left);
  const int bottom = std::min(r->bottom, world->bounds.bottom);
  const int right = std::min(r->right, world->bounds.right);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      world->Paint(x, y, PatternSet(pattern, x, y) ? State().fore : kWhite);
  return noErr;
}
// Borrows DoFillRect with white as the foreground and a null pattern, which makes the fill solid.
// The foreground is shared state and must be put back afterwards.
int32_t DoEraseRect(const Args& a) {
  const QDRect* r = a.PointerAt<const QDRect>(0);
  if (r == nullptr) return Fail(paramErr);
  const RGBColor fore = State().fore;
  State().fore = kWhite;
  const uint32_t rect = a.UInt32At(0);
  DoFillRect(Args{{rect, 0u}});
  State().fore = fore;
  return noErr;
}
// Walks the region's box and tests each pixel; parts outside the world are dropped by Paint. Clear
// pattern bits are painted white, not left alone. An unreadable region is an error even when the
// port is the screen.
int32_t DoFillRgn(const Args& a) {
  auto mask = ReadRegion(a.HandleAt(0));
  if (!mask) return Fail(nilHandleErr);
  World* world = FindWorld(State().port);
  if (world == nullptr) return noErr;
  const Pattern* pattern = a.PointerAt<const Pattern>(1);
  for (int y = mask->box.top; y < mask->box.bottom; ++y)
    for (int x = mask->box.left; x < mask->box.right; ++x)
      if (mask->Contains(x, y))
        world->Paint(x, y, PatternSet(pattern, x, y) ? State().fore : kWhite);
  return noErr;
}

// ---------------------------------------------------------------- movies in worlds

int32_t DoGetMovieGWorld(const Args& a) {
  // Both outputs are cleared first, so a movie without a world answers null and noErr.
  MovieState* m = a.MovieAt(0);
  Put(a.PointerAt<GWorldPtr>(1), GWorldPtr(nullptr));
  Put(a.PointerAt<GDHandle>(2), GDHandle(nullptr));
  if (m == nullptr) return Fail(invalidMovie);
  auto it = State().movieWorlds.find(MovieId(*m));
  if (it != State().movieWorlds.end())
    Put(a.PointerAt<GWorldPtr>(1), AsHandle<GWorldObject>(it->second));
  return noErr;
}
// World 0 detaches the movie. An unknown world is refused and the earlier attachment stays;
// several movies may share one world.
int32_t DoSetMovieGWorld(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  const uint32_t id = a.UInt32At(1);
  if (id == 0) {
    State().movieWorlds.erase(MovieId(*m));
    return noErr;
  }
  if (FindWorld(id) == nullptr) return Fail(paramErr);
  State().movieWorlds[MovieId(*m)] = id;
  return noErr;
}

// ---------------------------------------------------------------- pictures

int32_t PictureOf(const MovieState& m, TimeValue time) {
  if (time < 0 || time > m.Duration()) return FailAnswering(invalidTime, 0);
  const QDRect box = MovieBox(m);
  const int width = box.right - box.left, height = box.bottom - box.top;
  // Must come before the sides are narrowed to int16_t below; it also keeps the picture within
  // 8192 * 8192 * 4 bytes, which fits the 32-bit handle size.
  if (!ValidBounds(&box)) return FailAnswering(invalidRect, 0);
  World world;
  world.bounds = QDRect{0, 0, int16_t(height), int16_t(width)};
  world.Remake(32);
  // Without a frame the zeros from Remake remain: black with alpha 0, while drawn pixels have
  // alpha 255.
  if (auto frame = MovieFrameAt(m, time)) DrawFrame(world, *frame, world.bounds);
  const size_t pixelBytes = size_t(width) * height * 4;
  Handle h = NewHandle(uint32_t(sizeof(PictureHeader) + pixelBytes), false);
  if (h == nullptr) return FailAnswering(memFullErr, 0);
  const PictureHeader header{width, height};
  std::memcpy(*h, &header, sizeof header);
  uint8_t* out = reinterpret_cast<uint8_t*>(*h) + sizeof header;
  // Rows at 32 bits have no padding, so the pixels are one run and the slack after them is left
  // out.
  for (size_t i = 0; i < pixelBytes; i += 4) {  // A, R, G, B to B, G, R, A
    out[i] = world.pixels[i + 3], out[i + 1] = world.pixels[i + 2];
    out[i + 2] = world.pixels[i + 1], out[i + 3] = world.pixels[i];
  }
  return Word(h);
}
int32_t DoGetMoviePict(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return PictureOf(*m, a.Int32At(1));
}
int32_t DoGetMoviePosterPict(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  // The poster time passes the same range check as a time given by the caller.
  return PictureOf(*m, m->posterTime);
}
// A picture is an ordinary handle, so its size is what identifies it: it must equal the header
// plus width * height * 4 exactly, 24 pixel bytes for 2 by 3.
std::optional<PictureHeader> PictureHeaderOf(Handle picture) {
  HandleRecord* r = FindHandle(picture);
  if (r == nullptr || r->size < sizeof(PictureHeader)) return std::nullopt;
  PictureHeader header;
  std::memcpy(&header, r->bytes, sizeof header);
  if (header.width <= 0 || header.height <= 0 ||
      r->size != sizeof header + uint64_t(header.width) * header.height * 4)
    return std::nullopt;
  return header;
}
int32_t DoKillPicture(const Args& a) {
  // Keeps a handle that does not hold a picture from being disposed here.
  if (!PictureHeaderOf(a.HandleAt(0))) return Fail(nilHandleErr);
  return Fail(DisposeHandle(a.HandleAt(0)).code);
}
// On success the caller owns the returned memory block; on failure the output stays null.
int32_t DoPictureToPackedDib(const Args& a) {
  HGLOBAL* out = a.PointerAt<HGLOBAL>(1);
  Put(out, HGLOBAL(nullptr));
  auto header = PictureHeaderOf(a.HandleAt(0));
  if (!header) return Fail(nilHandleErr);
  if (out == nullptr) return Fail(paramErr);
  const size_t rowBytes = size_t(header->width) * 4;
  // No palette is needed at 32 bits, so the pixels follow the header directly, and the rows need
  // no padding.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + rowBytes * header->height);
  auto* bytes = memory ? static_cast<uint8_t*>(GlobalLock(memory)) : nullptr;
  if (bytes == nullptr) {
    if (memory) GlobalFree(memory);
    return Fail(memFullErr);
  }
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = header->width;
  info.biHeight = header->height;  // bottom-up
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  info.biSizeImage = DWORD(rowBytes * header->height);
  std::memcpy(bytes, &info, sizeof info);
  const uint8_t* pixels = reinterpret_cast<const uint8_t*>(*a.HandleAt(0)) + sizeof(PictureHeader);
  // Picture rows run top-down and the bitmap's bottom-up, so row 0 of 3 goes to place 2.
  for (int y = 0; y < header->height; ++y)
    std::memcpy(bytes + sizeof info + (size_t(header->height) - 1 - y) * rowBytes,
                pixels + size_t(y) * rowBytes, rowBytes);
  GlobalUnlock(memory);
  *out = memory;
  return noErr;
}

// The source pixel map scaled into the destination rectangle of a world's
// pixel map (the whole source; transfer modes and masks are not kept).
int32_t DoCopyBits(const Args& a) {
  auto source = ViewOf(a.PointerAt<PixMap*>(0));
  World* world = WorldOfPixMap(a.PointerAt<void>(1));
  const QDRect* target = a.PointerAt<const QDRect>(3);
  if (!source || world == nullptr || target == nullptr) return Fail(paramErr);
  // The source is copied whole before drawing, so source and destination may be the same world.
  // Its alpha is lost in Paint.
  const ArgbFrame argb = CopyOf(*source);
  Frame frame;
  frame.width = argb.width;
  frame.height = argb.height;
  frame.pixels.resize(argb.pixels.size());
  for (size_t i = 0; i + 3 < argb.pixels.size(); i += 4) {  // A, R, G, B to B, G, R, A
    frame.pixels[i] = argb.pixels[i + 3], frame.pixels[i + 1] = argb.pixels[i + 2];
    frame.pixels[i + 2] = argb.pixels[i + 1], frame.pixels[i + 3] = argb.pixels[i];
  }
  DrawFrame(*world, frame, *target);
  return noErr;
}

}  // namespace

// Draws at the movie box's place in port coordinates. When there is no frame at the current time,
// the world keeps what it showed before.
void DrawMovieIntoItsWorld(const MovieState& movie) {
  auto it = State().movieWorlds.find(MovieId(movie));
  World* world = it == State().movieWorlds.end() ? nullptr : FindWorld(it->second);
  if (world == nullptr) return;
  const QDRect box = MovieBox(movie);
  if (box.right <= box.left || box.bottom <= box.top) return;
  if (auto frame = MovieFrameAt(movie, movie.currentTime)) DrawFrame(*world, *frame, box);
}

size_t LiveWorlds() { return State().worlds.size(); }
PixMapHandle PixMapOfWorld(uint32_t world) {
  World* w = FindWorld(world);
  return w == nullptr ? nullptr : &w->master;
}

std::span<const Call> ImageCalls() {
  // Static because the returned span points into it.
  static const Call calls[] = {
      {Selector::NewGWorld, DoNewGWorld},
      {Selector::DisposeGWorld, DoDisposeGWorld},
      {Selector::GetGWorld, DoGetGWorld},
      {Selector::SetGWorld, DoSetGWorld},
      {Selector::GetPort, DoGetPort},
      {Selector::SetPort, DoSetGWorld},
      {Selector::GetGWorldPixMap, DoGetGWorldPixMap},
      {Selector::LockPixels, DoLockPixels},
      {Selector::UnlockPixels, DoUnlockPixels},
      {Selector::GetPortBounds, DoGetPortBounds},
      {Selector::UpdateGWorld, DoUpdateGWorld},
      {Selector::RGBForeColor, DoRGBForeColor},
      {Selector::FillRect, DoFillRect},
      {Selector::FillRgn, DoFillRgn},
      {Selector::GetMovieGWorld, DoGetMovieGWorld},
      {Selector::SetMovieGWorld, DoSetMovieGWorld},
      {Selector::GetMoviePict, DoGetMoviePict},
      {Selector::GetMoviePosterPict, DoGetMoviePosterPict},
      {Selector::KillPicture, DoKillPicture},
      {Selector::PictureToPackedDib, DoPictureToPackedDib},
      {Selector::EraseRect, DoEraseRect},
      {Selector::CopyBits, DoCopyBits},
  };
  return calls;
}

}  // namespace zelkqt::standin
