// zelk demo: every imaging effect applied to a picture the demo paints
// itself, written out as PNG files with an index.html gallery and one
// contact sheet.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "zelk/simhost/host.h"

namespace zelk::cli {

struct DemoOptions {
  std::string outDir = "zelk-demo";  // created if missing
  std::vector<std::string> plugins;  // plugin files to load
  simhost::HostOptions host;
};

// Runs the demo; 0 when every effect produced its picture, 1 otherwise
// (each failure is named on `err`).
int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zelk::cli
