// zelk: a host for the Zelkon plugins that a person can drive.
//
// Exit status: 0 success; 1 an error in a script, a plugin or a file;
// 2 a usage error; 3 --check found leaked references or locked pictures;
// 130 a script stopped by Ctrl-C.
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "demo.h"
#include "facilities.h"
#include "fault_option.h"
#include "inspect.h"
#include "interpreter.h"
#include "json.h"
#include "parser.h"
#include "plugin_file.h"
#include "zelk/simhost/host.h"
#include "zelkwin32/control.h"

namespace {

namespace fs = std::filesystem;
using zelk::simhost::Host;
using zelk::simhost::HostError;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kCheckFailed = 3;
// SIGINT is 2, so this is 130, the status shells use for a program ended by Ctrl-C. It is not the
// stop reason of the same name in zelk::script.
constexpr int kInterrupted = 128 + SIGINT;

// The defaults and exit statuses stated in this text are set elsewhere, so a change to either has
// to be made in both places.
constexpr const char* kMainHelp =
    "usage: zelk [OPTIONS] run SCRIPT [ARGS...]\n"
    "       zelk [OPTIONS] -e CODE [ARGS...]\n"
    "       zelk [OPTIONS] inspect [--json] PLUGIN...\n"
    "       zelk [OPTIONS] demo [--out DIR]\n"
    "       zelk help [COMMAND]\n"
    "\n"
    "commands:\n"
    "  run SCRIPT [ARGS]   run a script written in the host language\n"
    "  -e CODE [ARGS]      run CODE given on the command line\n"
    "  inspect PLUGIN...   list what each plugin registers, as the host sees it,\n"
    "                      and what is inconsistent in its records\n"
    "  demo                every effect on a painted picture: PNGs, gallery, contact sheet\n"
    "  help [COMMAND]      this text, or the text of one command\n"
    "\n"
    "options:\n"
    "  --plugins DIR       load every plugin in DIR (default: the build's plugins)\n"
    "  --plugin FILE       load FILE; may be repeated; without --plugins, only these\n"
    "  --host-version V    simulated host version, a number or 'none' (default 2007.04)\n"
    "  --check             after the run, report leaked references and pictures left\n"
    "                      locked on standard error\n"
    "  --progress WHEN     progress bar on standard error: auto (when it is a\n"
    "                      terminal), always or never (default auto)\n"
    "  --timeout SECONDS   stop a script still running after SECONDS (run, -e)\n"
    "  --pictures HOW      how the host keeps a script's pictures: packed (bottom-up\n"
    "                      packed bitmaps, the default), dib-section (top-down DIB\n"
    "                      sections) or packed-top-down\n"
    "  --quicktime DIR     the folder holding QuickTime.qts, where the host and the\n"
    "                      movie plugins find QuickTime (default: the build's)\n"
    "  --fail KIND:N       testing aid (run, -e): the Nth event of KIND fails, e.g.\n"
    "                      newpicture:1, globallock:3, qt-movies:2 (docs/language.md)\n"
    "  --json              (inspect) write the listing as one JSON document\n"
    "  -h, --help          show help\n"
    "\n"
    "exit status: 0 success, 1 error (script, plugin or file), 2 usage error,\n"
    "3 --check found leaks or locked pictures, 130 stopped by Ctrl-C\n";

// Dispatch prints this for "help run" and for "run --help". The options named here repeat part of
// the main help and have to be kept in step with it.
constexpr const char* kRunHelp =
    "usage: zelk [OPTIONS] run SCRIPT [ARGS...]\n"
    "\n"
    "Loads the plugins under a simulated host and runs SCRIPT. The script reads\n"
    "its arguments with ArgCount() and Arg(i) (Arg(0) is SCRIPT). Syntax errors\n"
    "and runtime errors are reported as FILE:LINE:COLUMN and end the run with\n"
    "status 1. Options: --plugins, --plugin, --host-version, --check, --progress,\n"
    "--timeout, --pictures, --quicktime, --fail (see zelk --help). Ctrl-C stops the script\n"
    "at its next statement, with the --check report. The language is described in\n"
    "docs/language.md.\n";

constexpr const char* kEvalHelp =
    "usage: zelk [OPTIONS] -e CODE [ARGS...]\n"
    "\n"
    "Runs CODE as a script (lines separated by newlines). Errors are reported\n"
    "as -e:LINE:COLUMN. Options as for run.\n";

constexpr const char* kInspectHelp =
    "usage: zelk [--host-version V] inspect [--json] PLUGIN...\n"
    "\n"
    "Loads each PLUGIN file in a host of its own and prints what it registers,\n"
    "in registration order: interfaces, classes (superclass, instance data size\n"
    "and offset, properties with their access, methods with their declarations,\n"
    "constants), class extensions and global methods, followed by each problem\n"
    "found in its records. --json writes the same as one JSON document.\n"
    "Exit status 1 if a plugin cannot be loaded or has problems.\n";

constexpr const char* kDemoHelp =
    "usage: zelk [OPTIONS] demo [--out DIR]\n"
    "\n"
    "Loads every plugin of the build (or of --plugins DIR), paints a 320 x 240\n"
    "picture and sends it through every imaging effect. Writes one PNG per\n"
    "result, a thumbnail of each, an index.html gallery and contact-sheet.png\n"
    "into DIR (default ./zelk-demo) and prints where.\n";

// What the command line asked for, filled by ParseArguments and only read afterwards. Options are
// accepted whatever the command, so one that a command does not use is simply ignored.
struct Options {
  std::string pluginDir = ZELK_DEFAULT_PLUGIN_DIR;
  // Tells a folder that was asked for from the default one, which PluginList drops when single
  // files are named.
  bool pluginDirGiven = false;
  std::vector<std::string> pluginFiles;
  zelk::simhost::HostOptions host;
  bool check = false;
  std::optional<zelk::tool::FaultOption> fault;
  enum class Progress { kAuto, kAlways, kNever } progress = Progress::kAuto;
  zelk::script::ScriptPictures pictures = zelk::script::ScriptPictures::kPacked;
  double timeoutSeconds = 0;  // 0: no time limit
  bool json = false;
  std::string quickTimeDir = ZELK_DEFAULT_QUICKTIME_DIR;
  // Empty leaves the choice of folder to the defaults of the demo.
  std::string outDir;
  bool help = false;
  std::string command;                  // run, -e, inspect, demo, help
  std::string script;                   // run: the script path; -e: the code
  std::vector<std::string> positional;  // script arguments, or plugin files
};

// A mistake in the command line. Both ParseArguments and Dispatch throw it, and main turns it into
// status 2 with a pointer to the help.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments from left to right, the first plain word being the command. Whether that
// command exists is left to Dispatch. Options may stand before or after the command, but for run
// and -e only up to the script.
Options ParseArguments(const std::vector<std::string>& args) {
  Options o;
  bool scriptGiven = false;
  // Moves the caller's index onto the value, so that the loop does not read it again as an option.
  // The next argument is taken as it is, even when it starts with a dash.
  auto value = [&](size_t& i, const std::string& option) -> const std::string& {
    if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
    return args[++i];
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // After the script (or -e CODE), everything belongs to the script.
    if (scriptGiven) {
      // In "run a.txt --check" the --check goes to the script; in "run --check a.txt" it is an
      // option of zelk.
      o.positional.push_back(a);
      continue;
    }
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--plugins") {
      o.pluginDir = value(i, a);
      o.pluginDirGiven = true;
      std::error_code error;
      // The error_code overload reports a missing or unreadable path as false instead of throwing,
      // so it ends as a usage error too.
      if (!fs::is_directory(o.pluginDir, error))
        throw UsageError("--plugins needs a folder, and '" + o.pluginDir + "' is none");
    } else if (a == "--plugin") {
      o.pluginFiles.push_back(value(i, a));
    } else if (a == "--host-version") {
      const std::string& v = value(i, a);
      if (v == "none") {
        o.host.version.reset();
      } else {
        char* end = nullptr;
        // strtod sets errno only on failure, so an old value has to be cleared first. The empty
        // string needs its own test below, because it would leave end at the terminator and look
        // fully read.
        errno = 0;
        const double version = std::strtod(v.c_str(), &end);
        // nan, inf and numbers beyond a double (1e400) are no version.
        if (v.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(version))
          throw UsageError("--host-version needs a number or 'none', not '" + v + "'");
        o.host.version = version;
      }
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "--progress") {
      const std::string& v = value(i, a);
      if (v == "auto")
        o.progress = Options::Progress::kAuto;
      else if (v == "always")
        o.progress = Options::Progress::kAlways;
      else if (v == "never")
        o.progress = Options::Progress::kNever;
      else
        throw UsageError("--progress takes auto, always or never, not '" + v + "'");
    } else if (a == "--timeout") {
      const std::string& v = value(i, a);
      char* end = nullptr;
      errno = 0;
      const double seconds = std::strtod(v.c_str(), &end);
      // The range is written as a negated condition so that nan, which fails every comparison, is
      // refused as well. The upper bound keeps the later conversion to whole seconds in range.
      if (v.empty() || *end != '\0' || errno == ERANGE || !(seconds > 0 && seconds <= INT32_MAX))
        throw UsageError("--timeout needs a number of seconds above 0, not '" + v + "'");
      o.timeoutSeconds = seconds;
    } else if (a == "--pictures") {
      using zelk::script::ScriptPictures;
      const std::string& v = value(i, a);
      if (v == "packed")
        o.pictures = ScriptPictures::kPacked;
      else if (v == "dib-section")
        o.pictures = ScriptPictures::kDibSection;
      else if (v == "packed-top-down")
        o.pictures = ScriptPictures::kPackedTopDown;
      else
        throw UsageError("--pictures takes packed, dib-section or packed-top-down, not '" + v +
                         "'");
    } else if (a == "--fail") {
      const std::string& v = value(i, a);
      o.fault = zelk::tool::ParseFaultOption(v);
      if (!o.fault)
        throw UsageError("--fail takes KIND:N, N from 1 and KIND one of " +
                         zelk::tool::FaultKinds() + "; not '" + v + "'");
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--quicktime") {
      o.quickTimeDir = value(i, a);
    } else if (a == "--out") {
      o.outDir = value(i, a);
    } else if (a == "-e") {
      // A command can be given only once, and -e counts as one.
      if (!o.command.empty()) throw UsageError("-e cannot follow the command " + o.command);
      o.command = "-e";
      // No script starts with a dash, so "-e --help" asks for help.
      if (o.help || (i + 1 < args.size() && (args[i + 1] == "--help" || args[i + 1] == "-h"))) {
        // Returns before the code is asked for, so help works without any CODE.
        o.help = true;
        return o;
      }
      o.script = value(i, a);
      scriptGiven = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is not caught here; it is treated as a plain word.
      throw UsageError("unknown option " + a);
    } else if (o.command.empty()) {
      o.command = a;
    } else if (o.command == "run") {
      // The first plain word after run is the script, and from the next argument on the loop stops
      // looking for options.
      o.script = a;
      scriptGiven = true;
    } else {
      o.positional.push_back(a);
    }
  }
  return o;
}

std::vector<std::string> PluginsIn(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".so") found.push_back(entry.path().string());
  // Directory order is unspecified, so sorting keeps the load order the same from run to run.
  std::sort(found.begin(), found.end());
  return found;
}

// The plugin files to load: the folder's (unless only files were named), then the files.
std::vector<std::string> PluginList(const Options& o) {
  std::vector<std::string> plugins;
  // With only "--plugin a.so" the list is a.so alone; with "--plugins d --plugin a.so" it is the
  // sorted content of d, then a.so; with neither it is the default folder.
  if (o.pluginFiles.empty() || o.pluginDirGiven) plugins = PluginsIn(o.pluginDir);
  plugins.insert(plugins.end(), o.pluginFiles.begin(), o.pluginFiles.end());
  return plugins;
}

// Runs `work` on a thread with a large stack, so that deep (but bounded)
// script nesting cannot overflow it; exceptions come back to the caller.
void RunWithLargeStack(const std::function<void()>& work) {
  // 64 MiB.
  constexpr size_t kStackBytes = size_t{64} << 20;
  // Lives on the caller's stack, which is sound because the caller joins the thread before
  // leaving.
  struct Job {
    const std::function<void()>* work;
    std::exception_ptr error;
  } job{&work, nullptr};
  auto entry = [](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    try {
      (*j->work)();
    } catch (...) {
      // An exception that left the thread's entry function would end the process, so it is stored
      // here and rethrown after the join.
      j->error = std::current_exception();
    }
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  pthread_t thread;
  // pthread_create returns its error code directly and does not set errno.
  const int created = pthread_create(&thread, &attributes, entry, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    // Exceptions reach the caller directly on this path, so both paths look alike from outside.
    work();  // no thread to be had: run on this one
    return;
  }
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
}

// Loads `path` into `host` once it has passed a look at its file.
void LoadPlugin(Host& host, const std::string& path) {
  if (std::string problem = zelk::cli::PluginFileProblem(path); !problem.empty())
    throw HostError(problem);
  host.LoadPlugin(path);
}

// Set by Ctrl-C or the --timeout timer, read by the interpreter before each statement.
std::atomic<int> gStop{zelk::script::kKeepRunning};

// Stores without looking, so Ctrl-C also replaces a time-out that came just before.
extern "C" void OnInterrupt(int) { gStop.store(zelk::script::kInterrupted); }
extern "C" void OnTimeUp(int) {
  // The exchange succeeds only while nothing has asked for a stop, so the timer cannot overwrite a
  // Ctrl-C and change the exit status from 130 to 1.
  int running = zelk::script::kKeepRunning;
  gStop.compare_exchange_strong(running, zelk::script::kTimedOut);
}

// Ctrl-C and the time limit stop the script, not zelk, while it runs: a
// second Ctrl-C (for a plugin that never returns) ends zelk as usual.
class StopRequests {
 public:
  explicit StopRequests(double timeoutSeconds) {
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    // SA_RESETHAND restores the default action on the first SIGINT, which is what lets the second
    // one end the process.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &previousInterrupt_);
    if (timeoutSeconds > 0) {
      action.sa_handler = &OnTimeUp;
      action.sa_flags = 0;
      // The handler has to be in place before the timer starts, since the default action of
      // SIGALRM ends the process.
      sigaction(SIGALRM, &action, &previousAlarm_);
      // The interval stays zero, so the timer fires once.
      itimerval timer{};
      timer.it_value.tv_sec = static_cast<time_t>(timeoutSeconds);
      // 1.5 seconds become 1 s and 500000 us. The cap keeps the microseconds below one million, as
      // setitimer requires.
      timer.it_value.tv_usec = static_cast<suseconds_t>(
          std::min(999999.0, (timeoutSeconds - std::floor(timeoutSeconds)) * 1e6));
      // A timer of zero would mean "off", so a limit such as 1e-7 seconds is raised to one
      // microsecond.
      if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
      setitimer(ITIMER_REAL, &timer, nullptr);
      timed_ = true;
    }
  }
  ~StopRequests() {
    // The timer is stopped before the old handler returns; in the other order a late alarm could
    // meet the default action and end zelk.
    if (timed_) {
      itimerval off{};
      setitimer(ITIMER_REAL, &off, nullptr);
      sigaction(SIGALRM, &previousAlarm_, nullptr);
    }
    sigaction(SIGINT, &previousInterrupt_, nullptr);
  }
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

 private:
  struct sigaction previousInterrupt_ {};
  struct sigaction previousAlarm_ {};
  // Set once the alarm handler is replaced, so the destructor restores previousAlarm_ only if it
  // holds something.
  bool timed_ = false;
};

// Prints each finding and works out the final status. Findings turn only a success into 3: a
// script that failed with 1 or was interrupted with 130 keeps that status.
int Report(int status, const std::vector<std::string>& findings) {
  for (const auto& f : findings) std::cerr << "zelk: check: " << f << "\n";
  return status == kOk && !findings.empty() ? kCheckFailed : status;
}

// Parses, loads the plugins, runs and then audits, in that order, so a syntax error is reported
// before any plugin is loaded. `name` stands for the script in messages and in Arg(0). Failures
// are printed here and returned as a status.
int RunScript(const Options& o, const std::string& name, const std::string& source,
              std::vector<std::string> arguments) {
  namespace script = zelk::script;
  // The interpreter's classes and frames point into this tree, so the program has to outlive it.
  script::Program program;
  try {
    program = script::Parse(source);
  } catch (const script::ScriptError& e) {
    std::cerr << e.Format(name) << "\n";
    return kFailed;
  } catch (const std::bad_alloc&) {
    std::cerr << "zelk: " << name << ": out of memory\n";
    return kFailed;
  }
  // Destroyed in reverse: the host first (its objects may still hold routines
  // of the interpreter's), then the interpreter, the facilities, the program.
  std::unique_ptr<script::Facilities> facilities;
  std::unique_ptr<script::Interpreter> interpreter;
  std::unique_ptr<Host> host;
  try {
    host = std::make_unique<Host>(o.host);
    // One plugin that cannot be loaded ends the run; the script does not start with only some of
    // them.
    for (const std::string& path : PluginList(o)) LoadPlugin(*host, path);
  } catch (const HostError& e) {
    std::cerr << "zelk: " << e.what() << "\n";
    return kFailed;
  }
  facilities = script::MakeFacilities(*host, o.pictures);
  script::InterpreterOptions options;
  // For "run a.txt x y" the arguments are a.txt, x and y, so Arg(1) is x.
  options.arguments.push_back(name);
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  // Under auto the bar appears only when standard error is a terminal, which keeps it out of
  // redirected logs.
  options.progressBar = o.progress == Options::Progress::kAlways ||
                        (o.progress == Options::Progress::kAuto && isatty(STDERR_FILENO) == 1);
  options.stop = &gStop;
  interpreter = std::make_unique<script::Interpreter>(*host, *facilities, std::cout, options);
  int status = kOk;
  // Armed only now, so plugin loading and set-up are over before the fault is in force.
  if (o.fault) zelk::tool::ArmFault(*host, *o.fault);
  try {
    // Lives only as long as this try block: Ctrl-C ends zelk as usual during loading, and again by
    // the time the handlers below report an error.
    StopRequests stopRequests(o.timeoutSeconds);
    RunWithLargeStack([&] { interpreter->Run(program); });
  } catch (const script::ScriptError& e) {
    // Flushed first so that what the script printed appears before the error message when both go
    // to the same place.
    std::cout.flush();
    std::cerr << e.Format(name) << "\n";
    // An interrupted script also ends in a ScriptError, and gStop tells it from an ordinary one. A
    // time-out counts as a failure, status 1.
    status = gStop.load() == script::kInterrupted ? kInterrupted : kFailed;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is a std::exception, so this handler has to stand before the general one.
    std::cout.flush();
    std::cerr << "zelk: " << name << ": out of memory\n";
    status = kFailed;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "zelk: " << name << ": " << e.what() << "\n";
    status = kFailed;
  }
  // Reached after a failed run too, since the handlers above only set the status.
  if (o.fault) std::cerr << "zelk: " << zelk::tool::DisarmFault(*host, *o.fault) << "\n";
  interpreter->Clear();
  std::cout.flush();
  // The audit runs after the interpreter is cleared, while the host still exists, and only when
  // --check asks for it.
  return o.check ? Report(status, host->Audit()) : status;
}

// The whole text of a script file; nothing when it cannot be read. Memory
// for the text that cannot be had throws std::bad_alloc (out of memory),
// so that no part of a script ever runs as if it were the whole.
std::optional<std::string> ReadScriptFile(const std::string& path) {
  std::error_code error;
  // Refuses folders and devices up front; on some systems a folder can be opened as a stream and
  // fails only when read.
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text;
  char chunk[64 * 1024];
  // The last, short read sets the fail state but still delivers bytes, so gcount decides: 100000
  // bytes arrive as 65536 and then 34464. The read after that delivers none and ends the loop.
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0)
    text.append(chunk, static_cast<size_t>(file.gcount()));
  // A read error partway through discards the text gathered so far.
  if (file.bad()) return std::nullopt;
  return text;  // an empty file is a fine script
}

int Run(const Options& o) {
  // Also catches an empty file name, which could not be told from a missing one.
  if (o.script.empty()) throw UsageError("run needs a script file");
  std::optional<std::string> text = ReadScriptFile(o.script);
  if (!text) {
    std::cerr << "zelk: cannot read " << o.script << "\n";
    return kFailed;
  }
  return RunScript(o, o.script, *text, o.positional);
}

// Lists the plugins one after another and goes on after a failure, so a single bad file gives
// status 1 but does not hide the rest. With --json the listings become elements of one "plugins"
// array, opened before the loop and closed after it.
int Inspect(const Options& o, const std::vector<std::string>& plugins) {
  int status = kOk;
  std::unique_ptr<zelk::cli::JsonWriter> json;
  if (o.json) {
    json = std::make_unique<zelk::cli::JsonWriter>(std::cout);
    json->BeginObject();
    json->Key("plugins");
    json->BeginArray();
  }
  for (const std::string& path : plugins) {
    // A fresh host for each file, so that nothing registered by one plugin shows up in the listing
    // of the next.
    Host host(o.host);
    try {
      if (std::string problem = zelk::cli::PluginFileProblem(path); !problem.empty())
        throw HostError(problem);
      const auto& plugin = host.LoadPlugin(path);
      const auto problems = zelk::cli::FindInconsistencies(host, plugin);
      // Problems in the records set the status but the plugin is still listed, with the problems
      // included.
      if (!problems.empty()) status = kFailed;
      if (json)
        zelk::cli::WriteRegistrationsJson(host, plugin, problems, *json);
      else
        zelk::cli::ListRegistrations(host, plugin, problems, std::cout);
    } catch (const HostError& error) {
      // Goes to standard error, which keeps the message out of a JSON document on standard output.
      std::cerr << "zelk: " << error.what() << "\n";
      status = kFailed;
    }
  }
  if (json) {
    json->EndArray();
    json->EndObject();
  }
  return status;
}

// Picks the command and returns the exit status. Help is settled first, so "run --help" works
// without a script and "inspect --help" without a plugin.
int Dispatch(const Options& o) {
  const std::string& c = o.command;
  if (c == "help" || (o.help && c.empty())) {
    // "zelk help" and "zelk --help" both leave the topic empty and get the main text; "zelk help
    // run" gets the text for run.
    const std::string topic = c == "help" && !o.positional.empty() ? o.positional.front() : "";
    if (topic.empty())
      std::cout << kMainHelp;
    else if (topic == "run")
      std::cout << kRunHelp;
    else if (topic == "-e")
      std::cout << kEvalHelp;
    else if (topic == "inspect")
      std::cout << kInspectHelp;
    else if (topic == "demo")
      std::cout << kDemoHelp;
    else
      throw UsageError("no help on '" + topic + "'");
    return kOk;
  }
  if (o.help) {
    if (c == "run")
      std::cout << kRunHelp;
    else if (c == "-e")
      std::cout << kEvalHelp;
    else if (c == "inspect")
      std::cout << kInspectHelp;
    else if (c == "demo")
      std::cout << kDemoHelp;
    else
      throw UsageError("unknown command '" + c + "'");
    return kOk;
  }
  if (c.empty()) throw UsageError("name a command");
  if (c == "run") return Run(o);
  // The code itself is passed as the source, and "-e" takes the place of the file name in
  // messages.
  if (c == "-e") return RunScript(o, "-e", o.script, o.positional);
  if (c == "inspect") {
    if (o.positional.empty()) throw UsageError("inspect needs at least one plugin file");
    return Inspect(o, o.positional);
  }
  if (c == "demo") {
    if (!o.positional.empty()) throw UsageError("demo takes no arguments but --out DIR");
    auto plugins = PluginList(o);
    // The demo refuses to go on without plugins, while run starts a script even when the list is
    // empty.
    if (plugins.empty()) {
      std::cerr << "zelk demo: no plugins in " << o.pluginDir << "\n";
      return kFailed;
    }
    for (const std::string& path : plugins)
      if (std::string problem = zelk::cli::PluginFileProblem(path); !problem.empty()) {
        // Every file is looked at before the demo begins, so a bad one stops it before any picture
        // is written.
        std::cerr << "zelk demo: " << problem << "\n";
        return kFailed;
      }
    zelk::cli::DemoOptions demo;
    demo.plugins = plugins;
    demo.host = o.host;
    if (!o.outDir.empty()) demo.outDir = o.outDir;
    // Whatever non-zero result the demo gives becomes status 1, keeping 2 and 3 for their own
    // meanings.
    return zelk::cli::RunDemo(demo, std::cout, std::cerr) == 0 ? 0 : kFailed;
  }
  throw UsageError("unknown command '" + c + "'");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // The program's own name is left out, so index 0 is the first real argument.
    const Options options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    // The system folder is the last place QuickTime is looked for, after
    // the registry and zelk's own folder.
    zelkwin32::SetSystemDirectory(options.quickTimeDir);
    return Dispatch(options);
  } catch (const UsageError& e) {
    std::cerr << "zelk: " << e.what() << "\n(zelk --help lists the commands and options)\n";
    return kUsage;
  } catch (const std::bad_alloc&) {
    // Catches what RunScript does not, such as running out of memory while the script file is
    // read.
    std::cerr << "zelk: out of memory\n";
    return kFailed;
  }
}
