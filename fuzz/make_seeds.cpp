// Writes the seed corpora of the fuzz targets that come from this code
// itself: pictures the picture file library writes, and the registration
// records of the built plugins as the registration target reads them. Movie
// seeds are made by ffmpeg and script seeds are the zelk test scripts (see
// scripts/fuzz.sh).
//
//   make_seeds OUTPUT_FOLDER    writes OUTPUT_FOLDER/{picture_files,registration}/
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "zelk/imagefiles.h"
#include "zelk/simhost/host.h"

namespace {

namespace fs = std::filesystem;
namespace files = zelk::imagefiles;

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

files::Image Pattern(int32_t width, int32_t height, bool alpha) {
  files::Image image;
  image.width = width;
  image.height = height;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      image.pixels.insert(image.pixels.end(),
                          {uint8_t(x * 40), uint8_t(y * 60), uint8_t((x + y) * 25),
                           uint8_t(alpha ? (x * y * 30) : 255)});
  return image;
}

void WritePictures(const fs::path& folder) {
  fs::create_directories(folder);
  int n = 0;
  for (auto [width, height] : {std::pair{1, 1}, {3, 2}, {17, 5}, {8, 8}}) {
    for (bool alpha : {false, true}) {
      const files::Image image = Pattern(width, height, alpha);
      auto save = [&](files::Format format, int quality, files::BmpDepth depth) {
        auto encoded = files::EncodeImage(image, format, quality, depth);
        if (encoded) Write(folder / ("seed" + std::to_string(n++)), *encoded.value);
      };
      save(files::Format::Png, 90, files::BmpDepth::Bits24);
      save(files::Format::Jpeg, alpha ? 40 : 90, files::BmpDepth::Bits24);
      save(files::Format::Bmp, 90, alpha ? files::BmpDepth::Bits32 : files::BmpDepth::Bits24);
    }
  }
}

// One seed per registered class: a shape line (host version, counts of
// methods, properties and constants), then the strings in the order the
// target takes them.
void WriteRegistrations(const fs::path& folder, const std::string& pluginFolder) {
  fs::create_directories(folder);
  zelk::simhost::Host host;
  for (const auto& entry : fs::directory_iterator(pluginFolder))
    if (entry.path().extension() == ".so") host.LoadPlugin(entry.path().string());
  int n = 0;
  for (const auto* cls : host.Classes()) {
    if (cls->record == nullptr) continue;  // the host's own classes
    const size_t methods = std::min<size_t>(cls->methods.size(), 7);
    const size_t properties = std::min<size_t>(cls->properties.size(), 7);
    const size_t constants = std::min<size_t>(cls->constants.size(), 7);
    std::string text = {char(1), char(methods), char(properties), char(constants)};
    text.resize(32, '\2');
    text += "\n";
    for (size_t i = 0; i < methods; ++i) text += cls->methods[i].text + "\n";
    for (size_t i = 0; i < properties; ++i)
      text += cls->properties[i].name + "\n" + cls->properties[i].type + "\n";
    for (size_t i = 0; i < constants; ++i)
      text += cls->constants[i].name + " = " + cls->constants[i].value + "\n";
    text += cls->name;
    Write(folder / ("class" + std::to_string(n++)), {text.begin(), text.end()});
  }
  std::string globals = std::string(32, '\0') + "\n";
  for (const auto& method : host.GlobalMethods()) globals += method.text + "\n";
  Write(folder / "globals", {globals.begin(), globals.end()});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds OUTPUT_FOLDER\n";
    return 2;
  }
  const fs::path out = argv[1];
  WritePictures(out / "picture_files");
  WriteRegistrations(out / "registration", ZELK_PLUGIN_DIR);
  return 0;
}
