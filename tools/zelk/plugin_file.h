// A look at a plugin file before the system loader maps it: the loader trusts
// the file's header, and a damaged or truncated file faults inside it
// (SIGBUS) instead of failing.
#pragma once

#include <string>

namespace zelk::cli {

// Why the file at `path` cannot be a plugin for this build (not an ELF shared
// object for this machine, or shorter than its own header says), or empty
// when it may be. A missing file is left for the host to report.
std::string PluginFileProblem(const std::string& path);

}  // namespace zelk::cli
