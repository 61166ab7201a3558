// The peers' side of the comparison run (bench/compare.py drives it): the
// operations of ImageMagick's MagickCore, libvips and GEGL nearest to each
// effect, single-threaded and in-process, timed one call at a time on request.
// A 64-bit program of its own (scripts/bench.sh builds it against Debian's
// packages), since the plugins' 32-bit host cannot link these libraries.
//
// Reads lines from stdin and answers each with one line of milliseconds:
//   peer NAME SIDE   one call of operation NAME on a SIDE x SIDE picture of
//                    four 8-bit channels, the result made in full
//   list             the operation names, one line
// An operation that fails, or passes its input through unchanged, answers
// "nan".
#include <gegl.h>
#include <magick/MagickCore.h>
#include <vips/vips.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Noise in every byte, blue first (the order the plugins' pictures use).
std::vector<uint8_t> Noise(int side, uint32_t seed) {
  // Widened before multiplying, so that the byte count is not computed in int.
  std::vector<uint8_t> bytes(size_t(side) * side * 4);
  for (auto& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    // Takes the top byte of the state, since the low bits of such a generator repeat after short
    // periods. Seed 1 steps to 1015568748, whose top byte is 60. The fourth channel gets noise as
    // well.
    b = uint8_t(seed >> 24);
  }
  return bytes;
}

// Samples one byte in 61. As 61 is odd, successive samples fall on channels 0, 1, 2, 3 in turn.
// Cheap enough to sit inside the timed call, and meant for telling a passed-through picture from a
// changed one, not for an exact comparison.
uint64_t Checksum(const void* data, size_t bytes) {
  uint64_t h = 1469598103934665603ull;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; i += 61) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The inputs of one side, in each library's own form, made once.
struct Inputs {
  // 0 marks an entry that InputsOf has not filled yet.
  int side = 0;
  // The libvips images read straight from these vectors, so they must not be resized or freed
  // while vips and vipsFill are in use.
  std::vector<uint8_t> pixels, fill;
  Image* magick = nullptr;
  Image* magickFill = nullptr;
  VipsImage* vips = nullptr;
  VipsImage* vipsFill = nullptr;
  // No fill here, because the one blend of each table entry that needs it belongs to ImageMagick
  // or libvips.
  GeglBuffer* gegl = nullptr;
};

// What an operation made: false when it failed; `same` when the result
// equals the input (an operation passed through).
struct Made {
  // Starts as failure, so a path that ends early needs no extra step to be answered with "nan".
  bool ok = false;
  bool same = false;
};

// ---- ImageMagick ----

Image* Constitute(const std::vector<uint8_t>& pixels, int side) {
  ExceptionInfo* exception = AcquireExceptionInfo();
  // Copies the pixels into an image of its own; the vector is not needed afterwards. The result is
  // null on failure.
  Image* image = ConstituteImage(side, side, "BGRA", CharPixel, pixels.data(), exception);
  DestroyExceptionInfo(exception);
  return image;
}

// Runs `make` (a new image from the input, or the input's clone changed in
// place) and reads the result's pixels out, as a caller of the library would.
Made Magick(Inputs& in, const std::function<Image*(Image*, ExceptionInfo*)>& make) {
  // The whole function is timed by Time, including the export, the checksums and the release.
  // `make` must leave the input as it was, since later calls use it again, and hands over an image
  // that is destroyed here.
  ExceptionInfo* exception = AcquireExceptionInfo();
  Image* result = make(in.magick, exception);
  Made made;
  if (result != nullptr) {
    // The size is taken from the result, because rotating and scaling change it.
    const size_t w = result->columns, h = result->rows;
    std::vector<uint8_t> out(w * h * 4);
    made.ok = ExportImagePixels(result, 0, 0, w, h, "BGRA", CharPixel, out.data(), exception);
    // The sizes are compared first, so a result of another size counts as changed without a
    // checksum.
    made.same = w == size_t(in.side) && h == size_t(in.side) &&
                Checksum(out.data(), out.size()) == Checksum(in.pixels.data(), in.pixels.size());
    DestroyImage(result);
  }
  DestroyExceptionInfo(exception);
  return made;
}

// The input's clone, changed in place by `change`.
auto InPlace(std::function<bool(Image*, ExceptionInfo*)> change) {
  return [change](Image* input, ExceptionInfo* exception) -> Image* {
    // Working on a clone keeps the shared input intact for the next call. 0, 0 keeps the size. The
    // clone shares its pixels until they are written, so the cost of copying them falls into the
    // change.
    Image* copy = CloneImage(input, 0, 0, MagickTrue, exception);
    // DestroyImage returns null, so a failed change both frees the clone and reports the failure
    // to Magick.
    if (copy != nullptr && !change(copy, exception)) copy = DestroyImage(copy);
    return copy;
  };
}

// ---- libvips ----

Made Vips(Inputs& in, const std::function<int(VipsImage*, VipsImage**)>& make) {
  VipsImage* result = nullptr;
  Made made;
  // libvips is lazy: success here means that the pipeline was set up, while most of the work waits
  // for the write below.
  if (make(in.vips, &result) == 0) {
    size_t bytes = 0;
    // Pulls the pixels through the pipeline and returns a new block that the caller frees with
    // g_free. It is null when the computation fails, and g_free accepts that.
    void* out = vips_image_write_to_memory(result, &bytes);
    made.ok = out != nullptr;
    made.same = made.ok && bytes == in.pixels.size() &&
                Checksum(out, bytes) == Checksum(in.pixels.data(), bytes);
    g_free(out);
    g_object_unref(result);
  }
  return made;
}

// A 4 x 4 colour matrix (the fourth channel kept), cast back to 8 bits.
int Recombined(VipsImage* in, VipsImage** out, const double (&m)[16]) {
  VipsImage* matrix = vips_image_new_matrix_from_array(4, 4, m, 16);
  VipsImage* mixed = nullptr;
  // Each matrix row makes one output channel from the four input channels, so rows and columns
  // both follow the blue, green, red, alpha order. The result is floating point; the cast brings
  // it back to 0 to 255 and clips what lies outside.
  int failed = vips_recomb(in, &mixed, matrix, nullptr);
  if (failed == 0) failed = vips_cast_uchar(mixed, out, nullptr);
  // The output keeps its own references to what it is computed from, so the intermediate image and
  // the matrix can be released before a pixel has been made.
  if (mixed != nullptr) g_object_unref(mixed);
  g_object_unref(matrix);
  return failed;
}

// ---- GEGL ----

// input -> `operation` (properties set by `configure`) -> a buffer in the
// input's format, read out into memory.
Made Gegl(Inputs& in, const char* operation, const std::function<void(GeglNode*)>& configure) {
  // The graph owns the nodes created in it; releasing it at the end releases them too.
  GeglNode* graph = gegl_node_new();
  GeglNode* source =
      gegl_node_new_child(graph, "operation", "gegl:buffer-source", "buffer", in.gegl, nullptr);
  GeglNode* op = gegl_node_new_child(graph, "operation", operation, nullptr);
  configure(op);
  // The sink stores a new buffer here while the graph is processed. If it stays null, the
  // operation is reported as failed.
  GeglBuffer* result = nullptr;
  GeglNode* sink = gegl_node_new_child(graph, "operation", "gegl:buffer-sink", "buffer", &result,
                                       "format", babl_format("R'G'B'A u8"), nullptr);
  gegl_node_link_many(source, op, sink, nullptr);
  // Nothing is computed before this call; creating and linking nodes just describes the work.
  gegl_node_process(sink);
  Made made;
  if (result != nullptr) {
    // The extent comes from the result, as a rotated picture is larger and its origin may lie away
    // from 0, 0.
    const GeglRectangle* extent = gegl_buffer_get_extent(result);
    std::vector<uint8_t> out(size_t(extent->width) * extent->height * 4);
    // Scale 1.0 and automatic row stride give tightly packed rows, which the width * height * 4
    // bytes of `out` rely on.
    gegl_buffer_get(result, extent, 1.0, babl_format("R'G'B'A u8"), out.data(), GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_NONE);
    made.ok = true;
    made.same = out.size() == in.pixels.size() &&
                Checksum(out.data(), out.size()) == Checksum(in.pixels.data(), out.size());
    g_object_unref(result);
  }
  g_object_unref(graph);
  return made;
}

// gegl_node_set is variadic and converts nothing, so this helper suits properties of type double
// alone. Integer and enum properties are set by lambdas of their own below. An empty list leaves
// the operation at its defaults.
auto Doubles(std::vector<std::pair<const char*, double>> values) {
  return [values](GeglNode* op) {
    for (const auto& [name, value] : values) gegl_node_set(op, name, value, nullptr);
  };
}

struct PeerCall {
  const char* name;
  std::function<Made(Inputs&)> run;
};

// The names are what "list" prints and what "peer" looks up, so they have to be unique and free of
// spaces, as both are split at blanks.
const std::vector<PeerCall>& Calls() {
  static const std::vector<PeerCall> calls = {
      // ImageMagick
      {"magick-negate",
       [](Inputs& in) {
         return Magick(in, InPlace([](Image* i, ExceptionInfo*) {
                         return NegateImage(i, MagickFalse) == MagickTrue;
                       }));
       }},
      {"magick-grayscale",
       [](Inputs& in) {
         return Magick(in, InPlace([](Image* i, ExceptionInfo*) {
                         return GrayscaleImage(i, Rec709LumaPixelIntensityMethod) == MagickTrue;
                       }));
       }},
      {"magick-brightness",
       [](Inputs& in) {
         return Magick(in, InPlace([](Image* i, ExceptionInfo*) {
                         return BrightnessContrastImage(i, 15.0, 0.0) == MagickTrue;
                       }));
       }},
      {"magick-contrast",
       [](Inputs& in) {
         return Magick(in, InPlace([](Image* i, ExceptionInfo*) {
                         return BrightnessContrastImage(i, 0.0, 30.0) == MagickTrue;
                       }));
       }},
      {"magick-evaluate-add",
       [](Inputs& in) {
         return Magick(in, InPlace([](Image* i, ExceptionInfo* e) {
                         // 257 takes an 8-bit step to the 16-bit scale, since 255 * 257 = 65535: a
                         // step of 20 becomes 5140.
                         return EvaluateImage(i, AddEvaluateOperator, 20.0 * 257, e) == MagickTrue;
                       }));
       }},
      {"magick-sepia",
       [](Inputs& in) {
         return Magick(in, [](Image* i, ExceptionInfo* e) {
           // The threshold is a fraction of the full quantum range, 80 percent here.
           return SepiaToneImage(i, 0.8 * QuantumRange, e);
         });
       }},
      {"magick-blend",
       [](Inputs& in) {
         Image* fill = in.magickFill;
         return Magick(in, InPlace([fill](Image* i, ExceptionInfo*) {
                         // The blend operator reads its percentage from this artifact, so it has
                         // to be set before the composite. It goes on the clone and not on the
                         // shared input.
                         SetImageArtifact(i, "compose:args", "50");
                         return CompositeImage(i, BlendCompositeOp, fill, 0, 0) == MagickTrue;
                       }));
       }},
      {"magick-flop", [](Inputs& in) { return Magick(in, FlopImage); }},
      {"magick-flip", [](Inputs& in) { return Magick(in, FlipImage); }},
      {"magick-rotate-90",
       [](Inputs& in) {
         return Magick(in, [](Image* i, ExceptionInfo* e) { return RotateImage(i, 90, e); });
       }},
      {"magick-rotate-180",
       [](Inputs& in) {
         return Magick(in, [](Image* i, ExceptionInfo* e) { return RotateImage(i, 180, e); });
       }},
      {"magick-rotate-33",
       [](Inputs& in) {
         return Magick(in, [](Image* i, ExceptionInfo* e) { return RotateImage(i, 33, e); });
       }},
      {"magick-scale-half-width",
       [](Inputs& in) {
         return Magick(in, [](Image* i, ExceptionInfo* e) {
           return ScaleImage(i, i->columns / 2, i->rows, e);
         });
       }},
      {"magick-scale-half-height",
       [](Inputs& in) {
         return Magick(in, [](Image* i, ExceptionInfo* e) {
           return ScaleImage(i, i->columns, i->rows / 2, e);
         });
       }},
      {"magick-scale-half",
       [](Inputs& in) {
         return Magick(in, [](Image* i, ExceptionInfo* e) {
           return ScaleImage(i, i->columns / 2, i->rows / 2, e);
         });
       }},
      {"magick-resize-triangle-1.5",
       [](Inputs& in) {
         return Magick(in, [](Image* i, ExceptionInfo* e) {
           // Multiplies before dividing: 1024 * 3 / 2 is 1536, while 1024 * (3 / 2) would stay
           // 1024.
           return ResizeImage(i, i->columns * 3 / 2, i->rows * 3 / 2, TriangleFilter, 1.0, e);
         });
       }},
      {"magick-motion-blur",
       [](Inputs& in) {
         return Magick(
             in, [](Image* i, ExceptionInfo* e) { return MotionBlurImage(i, 10.0, 5.0, 30.0, e); });
       }},
      {"magick-rotational-blur",
       [](Inputs& in) {
         return Magick(in,
                       [](Image* i, ExceptionInfo* e) { return RotationalBlurImage(i, 10.0, e); });
       }},
      {"magick-swirl",
       [](Inputs& in) {
         return Magick(in, [](Image* i, ExceptionInfo* e) { return SwirlImage(i, 90.0, e); });
       }},
      {"magick-wave",
       [](Inputs& in) {
         return Magick(in, [](Image* i, ExceptionInfo* e) { return WaveImage(i, 3.0, 128.0, e); });
       }},
      {"magick-sample-pixelate",
       [](Inputs& in) {
         return Magick(in, [](Image* i, ExceptionInfo* e) -> Image* {
           // Point-samples down by 8 and back up, which leaves blocks of one colour: 1024 becomes
           // 128, then 1024 again. The second call asks for the original size, so a side that is
           // no multiple of 8 also returns to its full size.
           Image* small = SampleImage(i, i->columns / 8, i->rows / 8, e);
           if (small == nullptr) return nullptr;
           Image* big = SampleImage(small, i->columns, i->rows, e);
           DestroyImage(small);
           return big;
         });
       }},
      // libvips
      {"vips-invert",
       [](Inputs& in) {
         return Vips(in, [](VipsImage* i, VipsImage** o) { return vips_invert(i, o, nullptr); });
       }},
      {"vips-recomb-grey",
       [](Inputs& in) {
         return Vips(in, [](VipsImage* i, VipsImage** o) {
           // Three equal rows give three equal channels. The weights stand in blue, green, red
           // order and add up to 1, so white stays white; pure green gives 0.7154 * 255, about
           // 182. The last row passes the fourth channel through.
           const double m[16] = {0.0721, 0.7154, 0.2125, 0, 0.0721, 0.7154, 0.2125, 0,
                                 0.0721, 0.7154, 0.2125, 0, 0,      0,      0,      1};
           return Recombined(i, o, m);
         });
       }},
      {"vips-linear",
       [](Inputs& in) {
         return Vips(in, [](VipsImage* i, VipsImage** o) {
           // Scale and offset in one step, clipped to 8 bits: 100 becomes 150, and 200 would
           // become 280 and ends at 255.
           return vips_linear1(i, o, 1.3, 20.0, "uchar", TRUE, nullptr);
         });
       }},
      {"vips-recomb-sepia",
       [](Inputs& in) {
         return Vips(in, [](VipsImage* i, VipsImage** o) {
           // Rows make blue, green and red in that order. The red row adds up to 1.351, so bright
           // pixels depend on the clipping in Recombined: white would give a red of about 344 and
           // gets 255.
           const double m[16] = {0.131, 0.534, 0.272, 0, 0.168, 0.686, 0.349, 0,
                                 0.189, 0.769, 0.393, 0, 0,     0,     0,     1};
           return Recombined(i, o, m);
         });
       }},
      {"vips-blend",
       [](Inputs& in) {
         VipsImage* fill = in.vipsFill;
         return Vips(in, [fill](VipsImage* i, VipsImage** o) {
           VipsImage* sum = nullptr;
           // Adding two 8-bit images gives a wider format, so the sum does not wrap: 200 + 100 =
           // 300, and half of it is 150.
           int failed = vips_add(i, fill, &sum, nullptr);
           if (failed == 0) failed = vips_linear1(sum, o, 0.5, 0.0, "uchar", TRUE, nullptr);
           if (sum != nullptr) g_object_unref(sum);
           return failed;
         });
       }},
      {"vips-flip-horizontal",
       [](Inputs& in) {
         return Vips(in, [](VipsImage* i, VipsImage** o) {
           return vips_flip(i, o, VIPS_DIRECTION_HORIZONTAL, nullptr);
         });
       }},
      {"vips-flip-vertical",
       [](Inputs& in) {
         return Vips(in, [](VipsImage* i, VipsImage** o) {
           return vips_flip(i, o, VIPS_DIRECTION_VERTICAL, nullptr);
         });
       }},
      {"vips-rot-90",
       [](Inputs& in) {
         return Vips(in, [](VipsImage* i, VipsImage** o) {
           return vips_rot(i, o, VIPS_ANGLE_D90, nullptr);
         });
       }},
      {"vips-rot-180",
       [](Inputs& in) {
         return Vips(in, [](VipsImage* i, VipsImage** o) {
           return vips_rot(i, o, VIPS_ANGLE_D180, nullptr);
         });
       }},
      {"vips-rotate-33-bilinear",
       [](Inputs& in) {
         return Vips(in, [](VipsImage* i, VipsImage** o) {
           // The operation takes its own reference to the interpolator, so this one is released
           // whether or not the call succeeded.
           VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
           const int failed =
               vips_similarity(i, o, "angle", 33.0, "interpolate", bilinear, nullptr);
           g_object_unref(bilinear);
           return failed;
         });
       }},
      {"vips-shrink-half-width",
       [](Inputs& in) {
         return Vips(in,
                     [](VipsImage* i, VipsImage** o) { return vips_shrinkh(i, o, 2, nullptr); });
       }},
      {"vips-shrink-half-height",
       [](Inputs& in) {
         return Vips(in,
                     [](VipsImage* i, VipsImage** o) { return vips_shrinkv(i, o, 2, nullptr); });
       }},
      {"vips-resize-half-linear",
       [](Inputs& in) {
         return Vips(in, [](VipsImage* i, VipsImage** o) {
           return vips_resize(i, o, 0.5, "kernel", VIPS_KERNEL_LINEAR, nullptr);
         });
       }},
      {"vips-resize-1.5-linear",
       [](Inputs& in) {
         return Vips(in, [](VipsImage* i, VipsImage** o) {
           return vips_resize(i, o, 1.5, "kernel", VIPS_KERNEL_LINEAR, nullptr);
         });
       }},
      {"vips-subsample-zoom",
       [](Inputs& in) {
         return Vips(in, [](VipsImage* i, VipsImage** o) {
           VipsImage* small = nullptr;
           int failed = vips_subsample(i, &small, 8, 8, nullptr);
           // Enlarges by whole factors, so the result is a multiple of 8 wide: a side of 1001
           // shrinks to 125 and returns as 1000.
           if (failed == 0) failed = vips_zoom(small, o, 8, 8, nullptr);
           if (small != nullptr) g_object_unref(small);
           return failed;
         });
       }},
      // GEGL
      {"gegl-invert", [](Inputs& in) { return Gegl(in, "gegl:invert-gamma", Doubles({})); }},
      {"gegl-gray", [](Inputs& in) { return Gegl(in, "gegl:gray", Doubles({})); }},
      {"gegl-brightness-contrast",
       [](Inputs& in) {
         return Gegl(in, "gegl:brightness-contrast",
                     Doubles({{"contrast", 1.3}, {"brightness", 0.1}}));
       }},
      {"gegl-sepia",
       [](Inputs& in) {
         return Gegl(in, "gegl:sepia", Doubles({{"scale", 0.8}}));
       }},
      {"gegl-rotate-90",
       [](Inputs& in) {
         return Gegl(in, "gegl:rotate", Doubles({{"degrees", 90.0}}));
       }},
      {"gegl-rotate-33-linear",
       [](Inputs& in) {
         return Gegl(in, "gegl:rotate", [](GeglNode* op) {
           // The sampler is an enum, passed as an int, so it cannot go through Doubles.
           gegl_node_set(op, "degrees", 33.0, "sampler", GEGL_SAMPLER_LINEAR, nullptr);
         });
       }},
      {"gegl-scale-half-linear",
       [](Inputs& in) {
         return Gegl(in, "gegl:scale-ratio", [](GeglNode* op) {
           gegl_node_set(op, "x", 0.5, "y", 0.5, "sampler", GEGL_SAMPLER_LINEAR, nullptr);
         });
       }},
      {"gegl-motion-blur-linear",
       [](Inputs& in) {
         return Gegl(in, "gegl:motion-blur-linear", Doubles({{"length", 20.0}, {"angle", 30.0}}));
       }},
      {"gegl-motion-blur-circular",
       [](Inputs& in) {
         return Gegl(in, "gegl:motion-blur-circular", Doubles({{"angle", 10.0}}));
       }},
      {"gegl-motion-blur-zoom",
       [](Inputs& in) {
         return Gegl(in, "gegl:motion-blur-zoom", Doubles({{"factor", 0.1}}));
       }},
      {"gegl-whirl-pinch",
       [](Inputs& in) {
         return Gegl(in, "gegl:whirl-pinch", Doubles({{"whirl", 90.0}, {"pinch", 0.0}}));
       }},
      {"gegl-waves",
       [](Inputs& in) {
         return Gegl(in, "gegl:waves", Doubles({{"amplitude", 3.0}, {"period", 128.0}}));
       }},
      {"gegl-ripple",
       [](Inputs& in) {
         return Gegl(in, "gegl:ripple", Doubles({{"amplitude", 3.0}, {"period", 128.0}}));
       }},
      {"gegl-pixelize",
       [](Inputs& in) {
         // The block sizes are integers and have to be passed as such through the variadic call.
         return Gegl(in, "gegl:pixelize",
                     [](GeglNode* op) { gegl_node_set(op, "size-x", 8, "size-y", 8, nullptr); });
       }},
  };
  return calls;
}

Inputs& InputsOf(int side) {
  static std::map<int, Inputs> made;
  // Inserts an empty entry at the first use of a side. Entries of a std::map do not move when
  // others are added, so the returned reference, and the pixel addresses libvips holds, stay
  // valid.
  Inputs& in = made[side];
  if (in.side == side) return in;
  in.side = side;
  in.pixels = Noise(side, 1);
  in.fill = Noise(side, 2);
  in.magick = Constitute(in.pixels, side);
  in.magickFill = Constitute(in.fill, side);
  // Wraps the vector's memory without copying it, unlike the ImageMagick and GEGL inputs, which
  // hold copies.
  in.vips = vips_image_new_from_memory(in.pixels.data(), in.pixels.size(), side, side, 4,
                                       VIPS_FORMAT_UCHAR);
  in.vipsFill =
      vips_image_new_from_memory(in.fill.data(), in.fill.size(), side, side, 4, VIPS_FORMAT_UCHAR);
  const GeglRectangle extent = {0, 0, side, side};
  in.gegl = gegl_buffer_new(&extent, babl_format("R'G'B'A u8"));
  // GEGL is told that the first byte is red, while ImageMagick takes it as blue. The comparison
  // with the input still holds, because Gegl reads its results back in this same order.
  gegl_buffer_set(in.gegl, &extent, 0, babl_format("R'G'B'A u8"), in.pixels.data(),
                  GEGL_AUTO_ROWSTRIDE);
  return in;
}

void StartLibraries(const char* argv0) {
  // One thread each. ImageMagick keeps pictures in memory by the policy file
  // bench/magick/policy.xml (MAGICK_CONFIGURE_PATH), as its default policy
  // would send pictures of this size to disk.
  MagickCoreGenesis(argv0, MagickFalse);
  SetMagickResourceLimit(ThreadResource, 1);
  SetMagickResourceLimit(MemoryResource, MagickResourceInfinity);
  SetMagickResourceLimit(MapResource, MagickResourceInfinity);
  SetMagickResourceLimit(AreaResource, MagickResourceInfinity);
  // Has to succeed before other libvips calls; on failure the error is printed and the program
  // ends.
  if (VIPS_INIT(argv0) != 0) vips_error_exit(nullptr);
  vips_concurrency_set(1);
  // Switches off the operation cache. With it, a repeated call on the same input could be answered
  // from an earlier result, and the time would say nothing about the work.
  vips_cache_set_max(0);
  // Without the GPL3 licence GEGL passes its GPL3 operations through.
  gegl_init(nullptr, nullptr);
  // Comes after gegl_init, which creates the configuration object, and before a graph is built.
  g_object_set(gegl_config(), "threads", 1, "application-license", "GPL3", nullptr);
}

double Time(const PeerCall& call, int side) {
  // Fetched before the clock starts, so making the inputs for a new side is not counted.
  Inputs& in = InputsOf(side);
  const auto start = std::chrono::steady_clock::now();
  // Covers the operation, reading its result out, the checksums and the release.
  const Made made = call.run(in);
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  // A time counts when the operation succeeded and changed the picture; otherwise NAN is printed
  // as "nan".
  return made.ok && !made.same ? spent.count() : NAN;
}

}  // namespace

int main(int, char** argv) {
  StartLibraries(argv[0]);
  std::string line;
  // Runs until stdin closes. An unknown or empty line gets its "nan" too, which keeps answers in
  // step with requests.
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command, name;
    int side = 0;
    words >> command;
    if (command == "list") {
      for (const PeerCall& c : Calls()) std::cout << c.name << ' ';
      // endl also flushes, which a driver waiting at the other end of a pipe depends on.
      std::cout << std::endl;
      continue;
    }
    if (command == "cache") {
      // Where ImageMagick keeps a picture of this side (1 memory, 2 map, 3
      // disk) and its memory limit in MiB.
      std::cout << int(GetImagePixelCacheType(InputsOf(std::stoi(line.substr(6))).magick)) << ' '
                << GetMagickResourceLimit(MemoryResource) / (1 << 20) << std::endl;
      continue;
    }
    double ms = NAN;
    // If the name or side is missing, or no entry has that name, ms keeps its NAN.
    if (command == "peer" && words >> name >> side)
      for (const PeerCall& c : Calls())
        if (name == c.name) ms = Time(c, side);
    std::cout << ms << std::endl;
  }
  return 0;
}
