/*
 * Paints a scene and two masks in memory, runs a table of plugin calls on them and writes the
 * results as PNG files with thumbnails, an HTML gallery, a contact sheet and, if the movie plugin
 * is there, a movie. Plugins are loaded first because the steps call their methods by name. Each
 * result joins one list of shots, and the later outputs are made from that list in its order. A
 * failed step is reported and left out while the rest goes on, and the status becomes 1. Picture
 * references must be dropped before the host's closing audit.
 */
#include "demo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "demo_movie.h"
#include "demo_movie_marks.h"
#include "zelk/imagefiles.h"
#include "zelk/simhost/pictures.h"

namespace zelk::cli {
namespace {

namespace fs = std::filesystem;
using simhost::Host;
using simhost::Nil;
using simhost::ObjectRef;
using simhost::PictureView;
using simhost::Value;

// The scene and both masks share this size, so a mask covers the scene pixel for pixel. The
// thumbnail size is exactly half of it.
constexpr int32_t kWidth = 320, kHeight = 240;
constexpr int32_t kThumbWidth = 160, kThumbHeight = 120;
constexpr const char* kDemoMovie = "demo.mov";

// Packs a colour with blue in the low byte and red in bits 16 to 23, so Bgr(255, 210, 60) is
// 0xFFD23C. Clamping keeps a channel that is out of range from spilling into its neighbour.
uint32_t Bgr(int r, int g, int b) {
  auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
  return c(b) | c(g) << 8 | c(r) << 16;
}

// The demo's own picture: a sky, a sun, hills and a checked field, so that
// every effect has edges, gradients and colours to work on.
ObjectRef PaintScene(Host& host) {
  ObjectRef picture = simhost::MakePicture(host, {kWidth, kHeight, 32});
  auto view = PictureView::Of(host, picture.get());
  for (int32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = view->ScreenRow(y);
    for (int32_t x = 0; x < kWidth; ++x) {
      // The two waves add at most 37 to either side of 150, so the skyline stays between rows 113
      // and 187. That is above row 190, where the field starts, so each column has some hill.
      const double hill = 150 + 25 * std::sin(x / 37.0) + 12 * std::sin(x / 11.0);
      uint32_t colour;
      // Tested first so that the sun covers the sky. Its lowest point is near row 92, clear of the
      // highest hill.
      if (std::hypot(x - 240.0, y - 60.0) < 32) {
        colour = Bgr(255, 210, 60);
      } else if (y < hill) {
        // The sky gets lighter downwards, from (70, 130, 235) in the top row.
        colour = Bgr(70 + y / 2, 130 + y / 3, 235);
      } else if (y < 190) {
        // Green falls by one for each row, from 187 at the highest possible hilltop, row 113, to
        // 111 at row 189.
        colour = Bgr(40, 150 - (y - 150), 60);
      } else {
        // Cells are 20 pixels wide and 10 high. The field's top left cell is dark: 0 / 20 + 190 /
        // 10 is 19, which is odd.
        const bool light = ((x / 20) + (y / 10)) % 2 == 0;
        colour = light ? Bgr(230, 220, 200) : Bgr(150, 70, 50);
      }
      // The top byte is set so that the pixel is opaque. It is copied with memcpy because the row
      // is a byte pointer, which avoids alignment and aliasing trouble.
      const uint32_t pixel = colour | 0xFF000000u;
      std::memcpy(row + x * 4, &pixel, 4);
    }
  }
  return picture;
}

// A 1-bit mask set inside a centred ellipse.
ObjectRef EllipseMask(Host& host) {
  ObjectRef mask = simhost::MakePicture(host, {kWidth, kHeight, 1});
  auto view = PictureView::Of(host, mask.get());
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      // The offsets are scaled so that the edge lies at distance 1. The half axes are 112 and 84
      // pixels, so the ellipse spans columns 48 to 272 and rows 36 to 204.
      const double dx = (x - kWidth / 2.0) / (kWidth * 0.35),
                   dy = (y - kHeight / 2.0) / (kHeight * 0.35);
      view->SetPixel(x, y, dx * dx + dy * dy <= 1.0 ? 1 : 0);
    }
  return mask;
}

// A colour mask: black (full effect) on the left fading to white on the right.
ObjectRef FadeMask(Host& host) {
  ObjectRef mask = simhost::MakePicture(host, {kWidth, kHeight, 32});
  auto view = PictureView::Of(host, mask.get());
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      // Dividing by the width less one lets the last column reach full white: x = 319 gives 255,
      // and x = 160 gives 127.
      const int v = x * 255 / (kWidth - 1);
      view->SetPixel(x, y, Bgr(v, v, v));
    }
  return mask;
}

// One picture of the gallery. The name serves for the PNG, its thumbnail and the links between
// them, so it must be unique. The Value holds on to the picture, which is why RunDemo clears its
// list before the audit.
struct Shot {
  std::string name;  // file stem
  std::string call;  // as host code would write it
  Value picture;
};

// The picture, scaled down by averaging each block of source pixels, as a
// top-down 32-bit image.
imagefiles::Image Thumbnail(const Host& host, const Value& picture, int32_t width, int32_t height) {
  imagefiles::Image image;
  image.width = width;
  image.height = height;
  // Starts out as zeros in the full size, so a picture whose pixels cannot be read still gives an
  // image that WriteContactSheet can copy row by row.
  image.pixels.assign(size_t(width) * height * 4, 0);
  auto view = PictureView::Of(host, picture.Object());
  if (!view || view->MemoryRow(0) == nullptr) return image;
  // Takes rows counted from the top of the screen and flips them for a picture stored bottom-up.
  auto colour = [&](int32_t x, int32_t screenY) {
    return view->Colour(x, view->topDown() ? screenY : view->height() - 1 - screenY);
  };
  for (int32_t y = 0; y < height; ++y) {
    // Each output pixel averages the source block between two scaled edges; from 320 to 160
    // columns, column 5 covers source columns 10 and 11. The axes are scaled separately, so a 480
    // by 160 picture is squeezed into shape. The 64-bit product keeps large sizes from
    // overflowing.
    const int32_t y0 = int32_t(int64_t(y) * view->height() / height);
    // Where the source is smaller than the thumbnail both edges can coincide. Taking at least one
    // row avoids an empty block and a division by zero below.
    const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(y + 1) * view->height() / height));
    for (int32_t x = 0; x < width; ++x) {
      const int32_t x0 = int32_t(int64_t(x) * view->width() / width);
      const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * view->width() / width));
      // 32 bits hold the sum of more than 16 million pixels at 255 each.
      uint32_t sum[3] = {0, 0, 0};
      for (int32_t sy = y0; sy < y1; ++sy)
        for (int32_t sx = x0; sx < x1; ++sx) {
          const uint32_t p = colour(sx, sy);
          sum[0] += p & 255, sum[1] += (p >> 8) & 255, sum[2] += (p >> 16) & 255;
        }
      const uint32_t n = uint32_t(x1 - x0) * uint32_t(y1 - y0);
      uint8_t* out = &image.pixels[(size_t(y) * width + x) * 4];
      out[0] = uint8_t(sum[0] / n), out[1] = uint8_t(sum[1] / n), out[2] = uint8_t(sum[2] / n);
      // Averaging leaves alpha out and sets it to opaque, whatever the source's top byte holds.
      out[3] = 255;
    }
  }
  return image;
}

// Works one character at a time, so an ampersand it has just written is not escaped again.
// Captions need this: "&c202020" becomes "&amp;c202020". Apostrophes pass unchanged, so the result
// belongs in text or in double-quoted attributes.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// Writes only the page. Its links are relative and expect the PNG files and thumbnails that
// RunDemo saves under the shots' names.
bool WriteGallery(const fs::path& dir, const std::vector<Shot>& shots, bool withMovie,
                  std::string& error) {
  std::ofstream html(dir / "index.html");
  html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Zelkon effects</title>\n"
          "<style>body{font-family:sans-serif;background:#222;color:#eee}"
          "figure{display:inline-block;margin:8px;vertical-align:top}"
          "figcaption{max-width:"
       << kThumbWidth * 2
       << "px;font-size:12px}code{color:#9cf}</style></head><body>\n"
          "<h1>Zelkon imaging plugins</h1>\n<p><a href=\"contact-sheet.png\">Contact "
          "sheet</a></p>\n";
  if (withMovie)
    html << "<p><a href=\"" << kDemoMovie << "\">" << kDemoMovie
         << "</a>: some of these pictures as a movie, joined by transitions</p>\n";
  for (const Shot& shot : shots)
    html << "<figure><a href=\"" << shot.name << ".png\"><img src=\"thumbs/" << shot.name
         << ".png\" width=\"" << kThumbWidth << "\" height=\"" << kThumbHeight << "\" alt=\""
         << HtmlEscape(shot.name) << "\"></a><figcaption><b>" << HtmlEscape(shot.name)
         << "</b><br><code>" << HtmlEscape(shot.call) << "</code></figcaption></figure>\n";
  html << "</body></html>\n";
  // A stream's failure state stays set, so a failed open or an earlier failed write still shows
  // here.
  if (!html) error = (dir / "index.html").string() + ": cannot write";
  return bool(html);
}

// Lays the thumbnails out in rows of six, in list order, with a gap around each.
bool WriteContactSheet(const Host& host, const fs::path& path, const std::vector<Shot>& shots,
                       std::string& error) {
  constexpr int32_t kColumns = 6, kGap = 4;
  // Rounds up so that a partly filled last row counts. The original and the 23 steps make 24
  // shots: (24 + 5) / 6 is 4 rows, and the sheet is 988 by 500 pixels.
  const int32_t rows = int32_t(shots.size() + kColumns - 1) / kColumns;
  imagefiles::Image sheet;
  sheet.width = kColumns * (kThumbWidth + kGap) + kGap;
  sheet.height = rows * (kThumbHeight + kGap) + kGap;
  sheet.pixels.assign(size_t(sheet.width) * sheet.height * 4, 40);
  for (size_t i = 0; i < shots.size(); ++i) {
    const imagefiles::Image thumb = Thumbnail(host, shots[i].picture, kThumbWidth, kThumbHeight);
    // Shot 7 falls in column 1 of row 1, so its corner is at 4 + 164 = 168 across and 4 + 124 =
    // 128 down.
    const int32_t left = kGap + int32_t(i % kColumns) * (kThumbWidth + kGap);
    const int32_t top = kGap + int32_t(i / kColumns) * (kThumbHeight + kGap);
    // Copied row by row because a row of the sheet is longer than a row of the thumbnail.
    for (int32_t y = 0; y < kThumbHeight; ++y)
      std::memcpy(&sheet.pixels[(size_t(top + y) * sheet.width + left) * 4],
                  &thumb.pixels[size_t(y) * kThumbWidth * 4], size_t(kThumbWidth) * 4);
  }
  auto saved = imagefiles::SaveImage(path.string(), sheet);
  if (!saved) error = saved.error;
  return bool(saved);
}

}  // namespace

int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
  Host host(options.host);
  for (const auto& path : options.plugins) {
    // Ends at the first plugin that fails to load, before any output directory is made.
    try {
      host.LoadPlugin(path);
    } catch (const simhost::HostError& error) {
      err << "zelk demo: " << error.what() << "\n";
      return 1;
    }
  }
  std::error_code ec;

  const fs::path dir = options.outDir;
  // Creates the output directory and its thumbs subdirectory in one go. With the error code a
  // failure comes back as a message, not as an exception.
  fs::create_directories(dir / "thumbs", ec);
  if (ec) {
    err << "zelk demo: cannot create " << (dir / "thumbs").string() << ": " << ec.message() << "\n";
    return 1;
  }

  int status = 0;
  // Declared outside the block below, so unlike the scene and the masks it is not released by the
  // block's end.
  std::vector<Shot> shots;
  {
    // The block bounds the lifetime of the pictures held here. The lambdas in steps refer to these
    // locals, so they may run only inside it.
    const Value scene(PaintScene(host));
    const Value ellipse(EllipseMask(host));
    const Value fade(FadeMask(host));
    const Value nil(Nil{});
    auto point = [&](int32_t x, int32_t y) {
      return Value(host.New("Point", {Value(x), Value(y)}));
    };

    shots.push_back({"original", "the demo's own picture", scene});
    // One effect: the file stem, the caption and the code that runs it. Nothing ties the caption
    // to the call, so a change to one has to be made in the other by hand.
    struct Step {
      std::string name, call;
      std::function<Value()> run;
    };
    const std::vector<Step> steps = {
        {"invert", "InvertPicture(p, ellipseMask, nil)",
         [&] {
           return host.Call("InvertPicture", {scene, ellipse, nil});
         }},
        {"grayscale", "GrayScale(p, 0, nil, nil)",
         [&] {
           return host.Call("GrayScale", {scene, Value(0), nil, nil});
         }},
        {"brightness", "Brightness(p, 70, nil, nil)",
         [&] {
           return host.Call("Brightness", {scene, Value(70), nil, nil});
         }},
        {"contrast", "Contrast(p, 60, nil, nil)",
         [&] {
           return host.Call("Contrast", {scene, Value(60), nil, nil});
         }},
        {"colorfilter", "ColorFilter(p, 80, -20, -80, nil, nil)",
         [&] {
           return host.Call("ColorFilter", {scene, Value(80), Value(-20), Value(-80), nil, nil});
         }},
        {"sepia", "Sepia(p, 40, fadeMask, nil)",
         [&] {
           return host.Call("Sepia", {scene, Value(40), fade, nil});
         }},
        {"blend", "Blend(p, GrayScale(p), 0.7, nil, New Point(40, 30), New Point(240, 180), nil)",
         [&] {
           // The second picture is made within the step, so a failure here counts against the
           // blend.
           Value grey = host.Call("GrayScale", {scene, Value(2), nil, nil});
           return host.Call("Blend",
                            {scene, grey, Value(0.7), nil, point(40, 30), point(240, 180), nil});
         }},
        {"ensure-bits", "EnsurePictureBits(p, 24)",
         [&] {
           return host.Call("EnsurePictureBits", {scene, Value(24)});
         }},
        {"pagecurl", "PageCurl(p, 0, New PageCurlParams(0.8, False, nil, nil))",
         [&] {
           Value params(host.New("PageCurlParams", {Value(0.8), Value(false), nil, nil}));
           return host.Call("PageCurl", {scene, Value(0), params});
         }},
        {"pagecurl-horizontal",
         "PageCurl(p, 3, New PageCurlParams(1.0, True, New Rect(20, 20, 300, 220), nil))",
         [&] {
           // Objects are built from the inside out, as the rectangle is an argument of the
           // parameters object.
           Value rect(host.New("Rect", {Value(20), Value(20), Value(300), Value(220)}));
           Value params(host.New("PageCurlParams", {Value(1.0), Value(true), rect, nil}));
           return host.Call("PageCurl", {scene, Value(3), params});
         }},
        {"twirl", "Twirl(p, 140.0, nil, nil)",
         [&] {
           return host.Call("Twirl", {scene, Value(140.0), nil, nil});
         }},
        {"surfacewave", "SurfaceWave(p, 6.0, nil, nil)",
         [&] {
           return host.Call("SurfaceWave", {scene, Value(6.0), nil, nil});
         }},
        {"motionblur-linear", "MotionBlur(p, 12, 30.0, 16, 0, nil, nil)",
         [&] {
           return host.Call("MotionBlur",
                            {scene, Value(12), Value(30.0), Value(16), Value(0), nil, nil});
         }},
        {"motionblur-zoom", "MotionBlur(p, 10, 0.0, 3, 2, ellipseMask, nil)",
         [&] {
           return host.Call("MotionBlur",
                            {scene, Value(10), Value(0.0), Value(3), Value(2), ellipse, nil});
         }},
        {"bilinearscale", "BilinearScale(p, 480, 160, nil)",
         [&] {
           return host.Call("BilinearScale", {scene, Value(480), Value(160), nil});
         }},
        {"stretch-horizontal", "StretchHorizontal(p, 200, nil)",
         [&] {
           return host.Call("StretchHorizontal", {scene, Value(200), nil});
         }},
        {"stretch-vertical", "StretchVertical(p, 120, nil)",
         [&] {
           return host.Call("StretchVertical", {scene, Value(120), nil});
         }},
        {"rotate", "RotatePicture(p, 30.0, &c202020, 1, nil)",
         [&] {
           return host.Call("RotatePicture", {scene, Value(30.0), Value(0x202020), Value(1), nil});
         }},
        {"rotate-90", "RotatePicture(p, 90.0, &c000000, 0, nil)",
         [&] {
           return host.Call("RotatePicture", {scene, Value(90.0), Value(0), Value(0), nil});
         }},
        {"flip-horizontal", "FlipHorizontal(p, nil)",
         [&] {
           return host.Call("FlipHorizontal", {scene, nil});
         }},
        {"flip-vertical", "FlipVertical(p, nil)",
         [&] {
           return host.Call("FlipVertical", {scene, nil});
         }},
        {"wave", "Wave(p, 3.0, &c000000, nil, nil)",
         [&] {
           return host.Call("Wave", {scene, Value(3.0), Value(0), nil, nil});
         }},
        {"pixelate", "Pixelate(p, 10, True, &c303030, nil, nil)",
         [&] {
           return host.Call("Pixelate", {scene, Value(10), Value(true), Value(0x303030), nil, nil});
         }},
    };
    // Each step is caught on its own. A HostError or a Nil result is reported, sets the status and
    // leaves that shot out of everything that follows.
    for (const Step& step : steps) {
      try {
        Value result = step.run();
        if (result.IsNil()) {
          err << "zelk demo: " << step.call << " gave Nil\n";
          status = 1;
          continue;
        }
        shots.push_back({step.name, step.call, result});
      } catch (const simhost::HostError& error) {
        err << "zelk demo: " << step.call << ": " << error.what() << "\n";
        status = 1;
      }
    }

    std::string error;
    for (const Shot& shot : shots) {
      const fs::path full = dir / (shot.name + ".png");
      // A picture that cannot be saved gets no thumbnail and no line of output, but it stays in
      // the list for the gallery and the sheet.
      if (!simhost::SavePictureFile(host, shot.picture.Object(), full.string(), &error)) {
        err << "zelk demo: " << error << "\n";
        status = 1;
        continue;
      }
      auto thumb = imagefiles::SaveImage((dir / "thumbs" / (shot.name + ".png")).string(),
                                         Thumbnail(host, shot.picture, kThumbWidth, kThumbHeight));
      if (!thumb) {
        err << "zelk demo: " << thumb.error << "\n";
        status = 1;
      }
      out << "  " << shot.name << ".png  " << shot.call << "\n";
    }
    // The movie of a few pictures; later steps may add to the finished file.
    std::vector<Value> moviePictures;
    // Chosen by name but kept in list order: original, sepia, pagecurl, twirl, pixelate. A step
    // that is renamed here or has failed drops out without a message.
    for (const Shot& shot : shots)
      if (shot.name == "original" || shot.name == "sepia" || shot.name == "twirl" ||
          shot.name == "pagecurl" || shot.name == "pixelate")
        moviePictures.push_back(shot.picture);
    const std::string moviePath = (dir / kDemoMovie).string();
    // Marks are added only once the movie has been written, and the gallery links to it only if
    // both succeed.
    const bool withMovie = WriteDemoMovie(host, moviePictures, moviePath, error) &&
                           MarkDemoMovieFile(host, moviePath, error);
    if (withMovie) {
      out << "  " << kDemoMovie << "  the pictures above joined by transitions\n";
    } else if (host.FindClass("EditableMovie") != nullptr) {  // only the movie plugin makes it
      err << "zelk demo: " << error << "\n";
      status = 1;
    }
    // The contact sheet is tried only after the gallery page has been written, so error describes
    // the one that failed.
    if (!WriteGallery(dir, shots, withMovie, error) ||
        !WriteContactSheet(host, dir / "contact-sheet.png", shots, error)) {
      err << "zelk demo: " << error << "\n";
      status = 1;
    }
    // Drops the last references held outside the block; the scene, the masks and the movie's list
    // go when the block closes.
    shots.clear();
  }
  // Runs after the pictures are released, so that those the demo held itself are not still in use.
  // Each finding makes the run fail.
  for (const auto& finding : host.Audit()) {
    err << "zelk demo: " << finding << "\n";
    status = 1;
  }
  out << "Wrote " << dir.string() << "/index.html (gallery), " << dir.string()
      << "/contact-sheet.png and the pictures beside them.\n";
  return status;
}

}  // namespace zelk::cli
