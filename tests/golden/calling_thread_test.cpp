// Effects share their rows among threads, but every progress report reaches
// the handler on the thread that called the effect, as a host expects of a
// call it made.
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "effect_pictures.h"
#include "effect_test.h"

namespace zelktest {
namespace {

// An IProgressHandler that keeps the thread of every report.
class ThreadRecorder {
 public:
  explicit ThreadRecorder(Host& host) {
    // The class is defined once per host, because the test builds a new recorder for each effect
    // on the same host.
    if (host.FindClass("ThreadRecorder") == nullptr) {
      zelk::simhost::NativeClass native;
      native.interfaceRoutines["IProgressHandler"]["OnProgress"] =
          reinterpret_cast<void*>(&OnProgress);
      host.DefineHostClass("ThreadRecorder", 0, std::move(native));
    }
    object_ = host.New("ThreadRecorder");
    // The host is given the address of threads_, so the recorder has to stay where it is while
    // reports can still arrive.
    host.SetNativeData(object_.get(), &threads_);
  }
  Value value() const { return Value(object_); }
  const std::vector<std::thread::id>& threads() const { return threads_; }

 private:
  // Static, as the host calls it through a plain pointer; the recorder's list is found through the
  // object's native data, and without any the report is dropped.
  static void OnProgress(void* object, int32_t, int32_t) {
    auto* threads = static_cast<std::vector<std::thread::id>*>(Host::Current().NativeData(object));
    if (threads != nullptr) threads->push_back(std::this_thread::get_id());
  }
  ObjectRef object_;
  std::vector<std::thread::id> threads_;
};

struct ThreadCase {
  const char* method;
  std::vector<Value> values;  // between the source and the progress handler
};

class CallingThreadTest : public EffectTest {
 protected:
  // Clears the setting here and not at the end of the test, so that a failed ASSERT can't leave it
  // behind for later tests.
  void TearDown() override {
    unsetenv("ZELK_THREADS");
    EffectTest::TearDown();
  }
};

TEST_F(CallingThreadTest, EveryReportIsMadeOnTheCallingThread) {
  const Value nil = Value(Nil{});
  const ThreadCase cases[] = {
      {"Sepia", {Value(30), nil}},
      {"StretchVertical", {Value(100)}},
      {"RotatePicture", {Value(90.0), Value(0), Value(0)}},
      {"MotionBlur", {Value(4), Value(30.0), Value(2), Value(0), nil}},
      {"Pixelate", {Value(7), Value(true), Value(0), nil}},
  };
  Host& host = StartHost();
  for (const char* plugin : {"tonefx", "scalefx", "rotatefx", "wavefx"})
    host.LoadPlugin(PluginPath(plugin));
  ObjectRef source = SolidPicture(host, {240, 260, 32}, Bgr(10, 20, 30));
  setenv("ZELK_THREADS", "4", 1);
  for (const ThreadCase& c : cases) {
    ThreadRecorder recorder(host);
    std::vector<Value> arguments{Value(source)};
    arguments.insert(arguments.end(), c.values.begin(), c.values.end());
    // The handler is the last argument in each of these effects, after the case's own values.
    arguments.push_back(recorder.value());
    Value result = host.Call(c.method, arguments);
    ASSERT_FALSE(result.IsNil()) << c.method;
    // Without this check an effect that never reported would pass, since the loop below would have
    // nothing to compare.
    ASSERT_FALSE(recorder.threads().empty()) << c.method;
    for (const std::thread::id& thread : recorder.threads())
      EXPECT_EQ(thread, std::this_thread::get_id()) << c.method;
  }
}

}  // namespace
}  // namespace zelktest
