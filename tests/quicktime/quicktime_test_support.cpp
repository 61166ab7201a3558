#include "quicktime_test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zelkqt::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelkqt-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string StandInPath() { return std::string(ZELK_QUICKTIME_DIR) + "/QuickTime.qts"; }

void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string RealPath(const std::string& path) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(path, ec);
  return ec ? path : canonical.string();
}

std::string ModulePath(HMODULE module) {
  char path[4096];
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, n);
}

void ResetMachine(const std::string& exeFolder, const std::string& systemFolder) {
  zelkwin32::ClearRegistry();
  zelkwin32::SetExecutablePath(exeFolder + "/host.exe");
  zelkwin32::SetSystemDirectory(systemFolder);
}

ProgramResult Run(const std::vector<std::string>& argv) {
  ProgramResult result;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 2);
    close(pipeFds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, size_t(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool HavePeerTools() {
  return Run({"ffmpeg", "-version"}).status == 0 && Run({"ffprobe", "-version"}).status == 0;
}

StandInCounts Counts(HMODULE standIn) {
  StandInCounts c;
  auto get = [standIn](const char* name) {
    auto proc = Control<ZelkQTCountProc>(standIn, name);
    return proc ? proc() : size_t(-1);
  };
  c.handles = get(kLiveHandlesExport);
  c.locked = get(kLockedHandlesExport);
  c.movies = get(kLiveMoviesExport);
  c.objects = get(kLiveObjectsExport);
  c.files = get(kOpenFilesExport);
  return c;
}

void PrintTo(const StandInCounts& c, std::ostream* os) {
  *os << "{handles " << c.handles << ", locked " << c.locked << ", movies " << c.movies
      << ", objects " << c.objects << ", files " << c.files << "}";
}

void QuickTimeTest::SetUp() {
  ResetMachine(dir.path(), ZELK_QUICKTIME_DIR);
  ASSERT_TRUE(qt.Bind());
  before = Counts(qt.module());
  before.locked = 0;
}

void QuickTimeTest::TearDown() {
  if (qt.IsBound()) {
    EXPECT_EQ(Counts(qt.module()), before) << "the test left QuickTime objects behind";
  }
  zelkwin32::SetExecutablePath("");
  zelkwin32::SetSystemDirectory("");
}

Handle HandleOf(QT& qt, const std::vector<uint8_t>& bytes) {
  Handle h = NewHandle(qt, int32_t(bytes.size()));
  if (h != nullptr && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

std::vector<uint8_t> BytesOf(QT& qt, Handle h) {
  if (h == nullptr) return {};
  int32_t size = GetHandleSize(qt, h);
  return std::vector<uint8_t>(*h, *h + std::max(size, 0));
}

FSSpec FileLocation(QT& qt, const std::string& path) {
  FSSpec fileLocation{};
  EXPECT_EQ(NativePathNameToFSSpec(qt, path.c_str(), &fileLocation, 0), noErr) << path;
  return fileLocation;
}

std::vector<uint8_t> RawImageDescription(int16_t width, int16_t height, OSType codec,
                                         int16_t depth) {
  ImageDescription d{};
  d.idSize = sizeof d;
  d.cType = codec;
  d.dataRefIndex = 1;
  d.vendor = FourCC("zelk");
  d.temporalQuality = 0;
  d.spatialQuality = 0x200;
  d.width = width;
  d.height = height;
  d.hRes = 72 << 16;
  d.vRes = 72 << 16;
  d.frameCount = 1;
  const char name[] = "Zelkon raw";
  d.name[0] = sizeof name - 1;
  std::memcpy(d.name + 1, name, sizeof name - 1);
  d.depth = depth;
  d.clutID = -1;
  std::vector<uint8_t> bytes(sizeof d);
  std::memcpy(bytes.data(), &d, sizeof d);
  return bytes;
}

std::vector<uint8_t> PcmSoundDescription(int16_t channels, uint32_t rate, OSType format) {
  SoundDescription d{};
  d.descSize = sizeof d;
  d.dataFormat = format;
  d.dataRefIndex = 1;
  d.numChannels = channels;
  d.sampleSize = 16;
  d.sampleRate = rate << 16;
  std::vector<uint8_t> bytes(sizeof d);
  std::memcpy(bytes.data(), &d, sizeof d);
  return bytes;
}

Track AddRawVideoTrack(QT& qt, Movie movie, int16_t width, int16_t height, int frames,
                       TimeValue frameDuration, TimeScale mediaScale) {
  Track track = NewMovieTrack(qt, movie, Fixed(width) << 16, Fixed(height) << 16, 0);
  Media media = NewTrackMedia(qt, track, VideoMediaType, mediaScale, nullptr, 0);
  EXPECT_EQ(BeginMediaEdits(qt, media), noErr);
  Handle desc = HandleOf(qt, RawImageDescription(width, height));
  size_t frameBytes = size_t(width) * size_t(height) * 3;
  for (int i = 0; i < frames; ++i) {
    Handle data = HandleOf(qt, std::vector<uint8_t>(frameBytes, uint8_t(i)));
    EXPECT_EQ(
        AddMediaSample(qt, media, data, 0, int32_t(frameBytes), frameDuration, desc, 1, 0, nullptr),
        noErr);
    DisposeHandle(qt, data);
  }
  DisposeHandle(qt, desc);
  EXPECT_EQ(EndMediaEdits(qt, media), noErr);
  EXPECT_EQ(InsertMediaIntoTrack(qt, track, 0, 0, GetMediaDuration(qt, media), 0x10000), noErr);
  return track;
}

Track AddPcmSoundTrack(QT& qt, Movie movie, int16_t channels, uint32_t rate, int frames) {
  Track track = NewMovieTrack(qt, movie, 0, 0, 256);
  Media media = NewTrackMedia(qt, track, SoundMediaType, TimeScale(rate), nullptr, 0);
  EXPECT_EQ(BeginMediaEdits(qt, media), noErr);
  Handle desc = HandleOf(qt, PcmSoundDescription(channels, rate));
  std::vector<uint8_t> pcm(size_t(frames) * size_t(channels) * 2);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i * 7);
  Handle data = HandleOf(qt, pcm);
  EXPECT_EQ(AddMediaSample(qt, media, data, 0, int32_t(pcm.size()), 1, desc, frames, 0, nullptr),
            noErr);
  DisposeHandle(qt, data);
  DisposeHandle(qt, desc);
  EXPECT_EQ(EndMediaEdits(qt, media), noErr);
  EXPECT_EQ(InsertMediaIntoTrack(qt, track, 0, 0, GetMediaDuration(qt, media), 0x10000), noErr);
  return track;
}

}  // namespace zelkqt::test
