// Shared pieces of the QuickTime tests: temporary folders, the machine the
// binding searches (executable folder, registry, system directory), the
// stand-in's test controls, and a fixture that checks nothing leaked.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <zelkqt/quicktime_calls.h>
#include <zelkqt/stand_in_control.h>
#include <zelkwin32/control.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelkqt::test {

// A fresh folder under the system's temporary directory, removed with
// everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string StandInPath();  // the built QuickTime.qts
void CopyFile(const std::string& from, const std::string& to);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string RealPath(const std::string& path);
std::string ModulePath(HMODULE module);

// A machine without QuickTime anywhere: empty registry, the executable in
// `exeFolder`, the system directory `systemFolder`.
void ResetMachine(const std::string& exeFolder, const std::string& systemFolder);

// A control exported by the stand-in module `module`.
template <typename Proc>
Proc Control(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Runs a program and gives its standard output and exit status.
struct ProgramResult {
  int status = -1;
  std::string output;
};
ProgramResult Run(const std::vector<std::string>& argv);
bool HavePeerTools();  // ffmpeg and ffprobe on PATH

// Counts the stand-in keeps; a test must end where it began.
struct StandInCounts {
  size_t handles = 0, locked = 0, movies = 0, objects = 0, files = 0;
  bool operator==(const StandInCounts&) const = default;
};
StandInCounts Counts(HMODULE standIn);
void PrintTo(const StandInCounts& c, std::ostream* os);

// QuickTime found by the plugins' own search in the system directory, and
// at the end no handle, movie, list, edit state or file left behind.
class QuickTimeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QuickTimeLibrary qt;
  TempDir dir;
  StandInCounts before;
};

// Little helpers over the wrappers.
Handle HandleOf(QT& qt, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> BytesOf(QT& qt, Handle h);
FSSpec FileLocation(QT& qt, const std::string& path);

// An 86-byte image description (memory order) for raw RGB frames.
std::vector<uint8_t> RawImageDescription(int16_t width, int16_t height,
                                         OSType codec = FourCC("raw "), int16_t depth = 24);
// A 36-byte sound description (memory order) for 16-bit PCM.
std::vector<uint8_t> PcmSoundDescription(int16_t channels, uint32_t rate,
                                         OSType format = FourCC("twos"));

// A video track of `frames` raw frames, each `frameDuration` media units
// at media time scale `mediaScale`, inserted at the track start. Frame i
// is filled with byte i.
Track AddRawVideoTrack(QT& qt, Movie movie, int16_t width, int16_t height, int frames,
                       TimeValue frameDuration, TimeScale mediaScale);
// A 16-bit PCM sound track of `frames` sample frames at `rate` Hz.
Track AddPcmSoundTrack(QT& qt, Movie movie, int16_t channels, uint32_t rate, int frames);

}  // namespace zelkqt::test
