// Scripts as the zelk command runs them: parsed, then run by the interpreter
// through a host with the imaging plugins loaded. Any text ends in a result
// or a script error. Saving pictures is refused here, so that no mutated
// path writes a file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "facilities.h"
#include "interpreter.h"
#include "parser.h"
#include "script_error.h"
#include "zelk/simhost/host.h"

namespace {

using namespace zelk;

// Everything a facility offers, but no file is written.
class ReadOnlyFacilities : public script::Facilities {
 public:
  explicit ReadOnlyFacilities(simhost::Host& host) : real_(script::MakeFacilities(host)) {}
  simhost::ObjectRef LoadPicture(const std::string& path, bool fileRowOrder) override {
    return real_->LoadPicture(path, fileRowOrder);
  }
  void SavePicture(const simhost::ObjectRef&, const std::string&) override {
    throw script::FacilityError("saving is off while fuzzing");
  }
  simhost::ObjectRef NewPicture(int32_t width, int32_t height, int32_t depth) override {
    return real_->NewPicture(width, height, depth);
  }
  simhost::ObjectRef FolderItem(const std::string& path) override {
    return real_->FolderItem(path);
  }
  simhost::ObjectRef NewMemoryBlock(int32_t bytes) override { return real_->NewMemoryBlock(bytes); }
  std::optional<simhost::Value> CallMember(const simhost::ObjectRef& object, std::string_view name,
                                           const std::vector<simhost::Value>& arguments) override {
    return real_->CallMember(object, name, arguments);
  }

 private:
  std::unique_ptr<script::Facilities> real_;
};

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  script::Program program;
  try {
    program = script::Parse(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const script::ScriptError&) {
    return 0;
  }
  NullBuffer discard;
  std::ostream out(&discard);
  // Destroyed in the order zelk destroys them: host, interpreter, facilities.
  std::unique_ptr<ReadOnlyFacilities> facilities;
  std::unique_ptr<script::Interpreter> interpreter;
  auto host = std::make_unique<simhost::Host>(simhost::HostOptions{});
  for (const char* plugin :
       {"geomtypes", "tonefx", "curlfx", "distortfx", "scalefx", "rotatefx", "wavefx"}) {
    const std::string path = std::string(ZELK_PLUGIN_DIR) + "/" + plugin + ".so";
    if (std::filesystem::exists(path)) host->LoadPlugin(path);
  }
  facilities = std::make_unique<ReadOnlyFacilities>(*host);
  interpreter = std::make_unique<script::Interpreter>(*host, *facilities, out,
                                                      script::InterpreterOptions{{"fuzz"}, false});
  try {
    interpreter->Run(program);
  } catch (const script::ScriptError&) {
  } catch (const std::exception&) {
  }
  interpreter->Clear();
  host.reset();
  return 0;
}
