// Files that are no plain picture files, and saves that fail half way: a
// device or FIFO is refused without being read or waited on, and a save that
// cannot be completed leaves the file it would have replaced as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "test_images.h"

namespace zelk::imagefiles {
namespace {

using testing::Bytes;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Noise compresses badly, so its files are large.
Image Noise(int32_t width, int32_t height) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(size_t(width) * size_t(height) * kBytesPerPixel);
  std::mt19937 random(7);
  for (uint8_t& byte : image.pixels) byte = uint8_t(random());
  return image;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SpecialFiles, AreRefusedWithoutBeingReadOrWaitedOn) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A sparse 1 GiB regular file that is no picture: refused after its first bytes.
  const std::string sparse = dir.File("sparse.png");
  {
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
    close(fd);
  }
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {"/dev/zero", "/dev/zero: not a regular file"},
      {"/dev/null", "/dev/null: not a regular file"},
      {fifo, fifo + ": not a regular file"},
      {sparse, sparse + ": not a PNG, JPEG or BMP file"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadImage(c.path).error, c.error);
}

// The file-size limit makes every write past it fail (EFBIG), as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST(Saving, AFailedSaveLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const std::string path = dir.File("picture.png");
  ASSERT_TRUE(SaveImage(path, testing::Gradient(4, 4, false)));
  const Bytes before = ReadFileBytes(path);
  Status saved = Status::Ok();
  {
    FileSizeLimit limit(16 * 1024);
    saved = SaveImage(path, Noise(256, 256));  // about 260 KB as a PNG
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.error, path + ": cannot write (File too large)");
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(Names(dir.File("")), std::vector<std::string>{"picture.png"});
}

TEST(Saving, ReplacesTheFileKeepingItsPermissionsAndLinks) {
  TempDir dir;
  const std::string path = dir.File("picture.bmp");
  const std::string link = dir.File("link.bmp");
  WriteFileBytes(path, {'o', 'l', 'd'});
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  std::filesystem::create_symlink(path, link);

  const Image image = testing::Gradient(3, 2, false);
  ASSERT_TRUE(SaveImage(link, image));
  EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link is kept, its file replaced";
  Result<Image> loaded = LoadImage(path);
  ASSERT_TRUE(loaded) << loaded.error;
  EXPECT_EQ(*loaded.value, image);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(dir.File("")), (std::vector<std::string>{"link.bmp", "picture.bmp"}));
}

}  // namespace
}  // namespace zelk::imagefiles
