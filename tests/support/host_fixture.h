// Shared pieces of the test suites: where the built plugins are, and a
// fixture that gives each test its own host and proves, at the end, that the
// test left no leaked reference, no lock and no problem behind.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "zelk/simhost/host.h"

namespace zelktest {

using zelk::simhost::Host;
using zelk::simhost::HostOptions;
using zelk::simhost::Nil;
using zelk::simhost::ObjectRef;
using zelk::simhost::Value;

inline std::string PluginPath(const std::string& name) {
  return std::string(ZELK_PLUGIN_DIR) + "/" + name + ".so";
}

// Lines of an audit, one per finding, for a readable failure.
inline std::string Lines(const std::vector<std::string>& findings) {
  std::string text;
  for (const auto& f : findings) text += "  " + f + "\n";
  return text;
}

class HostTest : public testing::Test {
 protected:
  // Starts a (new) host; the previous one, if any, is audited and stopped.
  Host& StartHost(HostOptions options = {}) {
    StopHost();
    host_ = std::make_unique<Host>(options);
    return *host_;
  }
  Host& host() { return *host_; }

  void StopHost() {
    if (!host_) return;
    auto findings = host_->Audit();
    EXPECT_TRUE(findings.empty()) << "the test left behind:\n" << Lines(findings);
    host_.reset();
  }
  void TearDown() override { StopHost(); }

 private:
  std::unique_ptr<Host> host_;
};

}  // namespace zelktest
