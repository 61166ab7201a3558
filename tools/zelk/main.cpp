// zelk: a host for the Zelkon plugins that a person can drive.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "demo.h"
#include "inspect.h"
#include "zelk/bench/host.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: zelk [--plugins DIR] [--host-version V] COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  inspect PLUGIN...   list what each plugin registers, as the host sees it\n"
    "  demo                load every plugin of the build and list its registrations\n"
    "\n"
    "options:\n"
    "  --plugins DIR       folder of plugins (default: the build's plugins)\n"
    "  --host-version V    simulated host version (default 2007.04)\n";

struct Options {
  std::string pluginDir = ZELK_DEFAULT_PLUGIN_DIR;
  zelk::bench::HostOptions host;
  std::vector<std::string> arguments;
};

int Inspect(const Options& options, const std::vector<std::string>& plugins) {
  int status = 0;
  for (const std::string& path : plugins) {
    zelk::bench::Host host(options.host);
    try {
      const auto& plugin = host.LoadPlugin(path);
      zelk::cli::ListRegistrations(host, plugin, std::cout);
      for (const auto& problem : host.Problems()) {
        std::cout << "  problem: " << problem << "\n";
        status = 1;
      }
    } catch (const zelk::bench::HostError& error) {
      std::cerr << "zelk: " << error.what() << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--plugins" && i + 1 < args.size()) {
      options.pluginDir = args[++i];
    } else if (a == "--host-version" && i + 1 < args.size()) {
      char* end = nullptr;
      const double version = std::strtod(args[++i].c_str(), &end);
      if (end == args[i].c_str() || *end != '\0') {
        std::cerr << "zelk: --host-version needs a number, not '" << args[i] << "'\n";
        return 2;
      }
      options.host.version = version;
    } else {
      options.arguments.push_back(a);
    }
  }
  if (options.arguments.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string command = options.arguments.front();
  std::vector<std::string> rest(options.arguments.begin() + 1, options.arguments.end());
  if (command == "inspect") {
    if (rest.empty()) {
      std::cerr << "zelk inspect: name at least one plugin file\n";
      return 2;
    }
    return Inspect(options, rest);
  }
  if (command == "demo") {
    zelk::cli::DemoOptions demo;
    demo.pluginDir = options.pluginDir;
    demo.host = options.host;
    if (rest.size() == 2 && rest[0] == "--out") demo.outDir = rest[1];
    return zelk::cli::RunDemo(demo, std::cout, std::cerr);
  }
  std::cerr << "zelk: unknown command '" << command << "'\n" << kUsage;
  return 2;
}
