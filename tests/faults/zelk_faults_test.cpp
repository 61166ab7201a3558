// zelk --fail swept over a script: each failure ends the run normally or
// with a script error (status 1 and an error line), never with a crash, and
// --check finds nothing left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>

#include "sweep.h"

namespace zelktest {
namespace {

struct Outcome {
  int status = -1;  // the exit status; -1 when zelk did not exit by itself
  std::string output;
};

// Runs zelk with `arguments` (no shell quoting needed: only plain words).
Outcome Zelk(const std::string& arguments) {
  const std::string command =
      std::string(ZELK_BINARY) + " --plugins " + ZELK_PLUGIN_DIR + " " + arguments + " 2>&1";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer;
  while (size_t read = fread(buffer.data(), 1, buffer.size(), pipe))
    outcome.output.append(buffer.data(), read);
  const int wait = pclose(pipe);
  if (WIFEXITED(wait)) outcome.status = WEXITSTATUS(wait);
  return outcome;
}

const char* const kKinds[] = {"globalalloc", "globallock", "newpicture", "lockpicture"};

class ZelkFaults : public testing::TestWithParam<const char*> {};

TEST_P(ZelkFaults, EveryFailureEndsCleanlyAndLeavesNothing) {
  const std::string kind = GetParam();
  const std::string script = std::string(ZELK_FAULT_SCRIPTS) + "/effects.zk";
  const Outcome counted = Zelk("--check --fail " + kind + ":1000000 run " + script);
  ASSERT_EQ(counted.status, 0) << counted.output;
  std::smatch made;
  ASSERT_TRUE(std::regex_search(counted.output, made, std::regex("made ([0-9]+) such")))
      << counted.output;
  const int64_t count = std::stoll(made[1]);
  for (int64_t n : FaultsToTry(count)) {
    const std::string fault = kind + ":" + std::to_string(n);
    const Outcome run = Zelk("--check --fail " + fault + " run " + script);
    SCOPED_TRACE(fault + "\n" + run.output);
    EXPECT_TRUE(run.status == 0 ||
                (run.status == 1 && run.output.find(": error: ") != std::string::npos));
    EXPECT_EQ(run.output.find("zelk: check:"), std::string::npos);
    EXPECT_NE(run.output.find("fail " + fault + ": event"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZelkFaults, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zelktest
