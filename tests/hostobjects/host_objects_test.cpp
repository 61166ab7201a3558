// Folder items, memory blocks, movies, movie players and exceptions, as the
// movie plugins use them through the host.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "movie_host_test.h"
#include "zelk/simhost/exceptions.h"
#include "zelk/simhost/folder_items.h"
#include "zelk/simhost/memory_blocks.h"
#include "zelk/simhost/strings.h"

namespace zelktest {
namespace {

using namespace zelk::simhost;
namespace fs = std::filesystem;

// A fresh folder, removed with its contents at the end.
class Folder {
 public:
  // mkdtemp writes the final name over the XXXXXX in place, so the pattern must be a writable
  // string of its own. If it fails, the path is left empty. The fixed part holds spaces, so paths
  // below the folder have them too.
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "zelk hostobjects XXXXXX").string();
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  // Uses the form of remove_all that reports through an error code, because an exception leaving a
  // destructor would end the test program.
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The stream is a temporary that closes at the end of the statement, so the bytes have been handed
// to the file when this returns.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces make the end iterator. A file that can't be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A one-second, ten-frame movie made by ffmpeg; false when ffmpeg is missing.
bool MakeMovieWithFfmpeg(const std::string& path) {
  // Ten frames a second for one second gives the ten frames. Single quotes keep a path with spaces
  // in one piece for the shell, so the path itself must not contain one.
  const std::string command =
      "ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=10:duration=1 -c:v rawvideo "
      "-pix_fmt rgb24 '" +
      path + "' 2>/dev/null";
  // system returns a wait status, not an exit code. -1 means that no process could be started, and
  // a shell that can't find ffmpeg exits with 127, so both cases give false.
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FolderItems : public MovieHostTest {};

// Sends each path through the plugin in both directions. The last name holds é and € in UTF-8,
// which a conversion through a narrower encoding would lose.
TEST_F(FolderItems, HandPluginsTheirNativePathsWithSpacesAndNonAsciiNames) {
  Folder folder;
  for (const std::string name : {"plain.mov", "with spaces.mov", "caf\xC3\xA9 \xE2\x82\xAC.mov"}) {
    const std::string path = folder / name;
    ObjectRef item = MakeFolderItem(host(), path);
    EXPECT_EQ(Call("PathOf", {Value(item)}), Value(path)) << name;
    EXPECT_EQ(host().Get(item, "Name"), Value(name));
    // None of these files is created, so converting a path must not depend on the file being
    // there.
    EXPECT_EQ(host().Get(item, "Exists"), Value(false));
    // And back: the plugin's path makes an item of the same path.
    ObjectRef again = Call("ItemAt", {Value(path)}).AsObject();
    EXPECT_EQ(FolderItemPath(host(), again.get()), path);
  }
}

// The steps depend on each other: the folder can't be deleted while the file is in it, the file is
// then deleted, and deleting it a second time answers false without raising an error.
TEST_F(FolderItems, AnswerPathExistenceChildrenAndDeletion) {
  Folder folder;
  WriteFile(folder / "a file", "bytes");
  ObjectRef dir = MakeFolderItem(host(), folder.path());
  EXPECT_EQ(host().Get(dir, "Directory"), Value(true));
  ObjectRef file = host().Invoke(dir, "Child", {Value("a file")}).AsObject();
  EXPECT_EQ(host().Get(file, "Path"), Value(folder / "a file"));
  EXPECT_EQ(host().Get(file, "Exists"), Value(true));
  // A child names something inside its folder, nothing further away.
  for (const char* name : {"", ".", "..", "../x", "a/b"})
    EXPECT_EQ(host().Invoke(dir, "Child", {Value(name)}), Value(Nil{})) << name;
  EXPECT_EQ(host().Invoke(dir, "Delete"), Value(false)) << "a folder with a file stays";
  EXPECT_EQ(host().Invoke(file, "Delete"), Value(true));
  EXPECT_EQ(host().Get(file, "Exists"), Value(false));
  EXPECT_EQ(host().Invoke(file, "Delete"), Value(false));
}

// The answers differ by direction: a nil item gives an empty path, while an empty path gives no
// item.
TEST_F(FolderItems, NilOrEmptyGiveNil) {
  EXPECT_EQ(Call("PathOf", {Value(Nil{})}), Value(""));
  EXPECT_EQ(Call("ItemAt", {Value("")}), Value(Nil{}));
  EXPECT_FALSE(MakeFolderItem(host(), ""));
}

class MemoryBlocks : public MovieHostTest {};

// CountedBlock fills byte i with the value i, so each expected number shows which bytes were read,
// and in what order.
TEST_F(MemoryBlocks, GivePluginsTheirMemoryAndHostCodeCheckedAccess) {
  ObjectRef block = Call("CountedBlock", {Value(int32_t(8))}).AsObject();
  EXPECT_EQ(host().Get(block, "Size"), Value(int32_t(8)));
  struct Read {
    const char* member;
    int32_t offset;
    int32_t value;
  };
  // Values are little-endian: the Short at offset 2 joins bytes 02 and 03 into 0x0302, and the
  // Long at 4 joins 04 to 07 into 0x07060504.
  for (const Read r : {Read{"Byte", 7, 7}, Read{"Short", 2, 0x0302}, Read{"UShort", 0, 0x0100},
                       Read{"Long", 4, 0x07060504}})
    EXPECT_EQ(host().Invoke(block, r.member, {Value(r.offset)}), Value(r.value)) << r.member;
  // For an assignment the value to store follows the member's own arguments: offset 6, then -2.
  std::vector<Value> set = {Value(int32_t(6)), Value(int32_t(-2))};
  NativeCall assignShort{"Short", set, true};
  host().NativeMember(block.get(), assignShort);
  EXPECT_EQ(host().Invoke(block, "Short", {Value(int32_t(6))}), Value(int32_t(-2)));
  // The same two bytes, FE FF, read as -2 when signed and as 65534 when unsigned.
  EXPECT_EQ(host().Invoke(block, "UShort", {Value(int32_t(6))}), Value(int32_t(0xFFFE)));
  EXPECT_EQ(host().Invoke(block, "StringValue", {Value(int32_t(1)), Value(int32_t(2))}),
            Value("\x01\x02", kEncodingUnknown));
  EXPECT_EQ(MemoryBlockBytes(host(), block.get()).size(), 8u);
}

// In a block of four bytes an access is refused when any of its bytes lies outside. A Short at 3
// would need byte 4, and a Long at 1 would need bytes 1 to 4. With INT32_MAX as the offset, adding
// the length in 32 bits would overflow, so the check has to withstand that too.
TEST_F(MemoryBlocks, RefuseEveryAccessOutsideTheBlock) {
  ObjectRef block = MakeMemoryBlock(host(), 4);
  struct Access {
    const char* member;
    std::vector<Value> arguments;
  };
  const Access outside[] = {
      {"Byte", {Value(int32_t(4))}},
      {"Byte", {Value(int32_t(-1))}},
      {"Short", {Value(int32_t(3))}},
      {"Long", {Value(int32_t(1))}},
      {"Long", {Value(int32_t(INT32_MAX))}},
      {"StringValue", {Value(int32_t(2)), Value(int32_t(3))}},
      {"StringValue", {Value(int32_t(0)), Value(int32_t(-1))}},
  };
  for (const Access& a : outside)
    EXPECT_THROW(host().Invoke(block, a.member, a.arguments), HostError) << a.member;
  // Offers three bytes for a range of two. The block could hold them, but the write must be
  // refused because the text is longer than the length given.
  std::vector<Value> tooLong = {Value(int32_t(0)), Value(int32_t(2)), Value("abc")};
  NativeCall write{"StringValue", tooLong, true};
  EXPECT_THROW(host().NativeMember(block.get(), write), HostError);
  // The Long spans the whole block, so one read shows that the bytes are still zero.
  EXPECT_EQ(host().Invoke(block, "Long", {Value(int32_t(0))}), Value(int32_t(0)))
      << "nothing was written";
}

// A length of 0 at offset 0 is within an empty block, so both reading and writing succeed. Byte
// needs one byte at that offset and must throw.
TEST_F(MemoryBlocks, AnEmptyBlockReadsAndWritesNothing) {
  ObjectRef block = MakeMemoryBlock(host(), 0);
  std::vector<Value> write = {Value(int32_t(0)), Value(int32_t(0)), Value("")};
  NativeCall assign{"StringValue", write, true};
  EXPECT_TRUE(host().NativeMember(block.get(), assign));
  EXPECT_EQ(host().Invoke(block, "StringValue", {Value(int32_t(0)), Value(int32_t(0))}),
            Value("", kEncodingUnknown));
  EXPECT_THROW(host().Invoke(block, "Byte", {Value(int32_t(0))}), HostError);
}

// Sizes below zero and one above the limit give no object. Size 0 is different: the block exists
// but has no memory, and BlockHasMemory answers false for it as it does for nil.
TEST_F(MemoryBlocks, SizesThatCannotBeHadGiveNil) {
  for (int32_t size : {-1, INT32_MIN, kMaxMemoryBlockBytes + 1})
    EXPECT_EQ(Call("CountedBlock", {Value(size)}), Value(Nil{})) << size;
  ObjectRef empty = Call("CountedBlock", {Value(int32_t(0))}).AsObject();
  EXPECT_EQ(Call("BlockHasMemory", {Value(empty)}), Value(false));
  EXPECT_EQ(Call("BlockHasMemory", {Value(Nil{})}), Value(false));
}

class Movies : public MovieHostTest {};

// Follows one movie from opening to disposal. NewMovies counts 1 while the reference is held and 0
// after Reset, so the host object's end must also dispose the QuickTime movie.
TEST_F(Movies, OpenedByTheHostWrapALiveQuickTimeMovie) {
  Folder folder;
  const std::string path = folder / "ten frames.mov";
  if (!MakeMovieWithFfmpeg(path)) GTEST_SKIP() << "ffmpeg is not on PATH";
  // Read before opening, so the last check can tell whether QuickTime wrote to the file.
  const std::string before = ReadFile(path);
  std::string error;
  ObjectRef movie = OpenMovie(host(), path, &error);
  ASSERT_TRUE(movie) << error;
  ASSERT_NE(QuickTimeMovieOf(host(), movie.get()), nullptr);
  EXPECT_DOUBLE_EQ(host().Get(movie, "Duration").AsDouble(), 1.0);
  // The plugin's own QuickTime sees the same movie.
  EXPECT_GT(host().Get(movie, "ProbeUnits").AsInteger(), 0);
  EXPECT_EQ(NewMovies(), 1u);
  movie.Reset();
  EXPECT_EQ(NewMovies(), 0u) << "the host disposes the movies it opened";
  EXPECT_EQ(ReadFile(path), before) << "opening a movie changes no file";
}

// Four ways to fail, each with its own reason. Only a fragment of the message is searched for, so
// the rest of the wording may change.
TEST_F(Movies, PathsThatAreNoMovieGiveNilAndTheReason) {
  Folder folder;
  WriteFile(folder / "not a movie.mov", "plain text, no atoms");
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {{folder / "missing.mov", "no such file"},
                        {folder.path(), "is a folder"},
                        {folder / "not a movie.mov", "QuickTime cannot"},
                        {"", "no path"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(OpenMovie(host(), c.path, &error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // The refused file must be left as it was.
  EXPECT_EQ(ReadFile(folder / "not a movie.mov"), "plain text, no atoms");
}

// The subclass shares one object with its superclass, so its own data has to begin where the
// host's Movie data ends. If the two overlapped, an edit by one side would damage fields of the
// other.
TEST_F(Movies, APluginSubclassKeepsItsDataAfterTheHostsAndCountsChangesSixteenBytesBefore) {
  const ClassInfo* probe = host().FindClass("ProbeMovie");
  const ClassInfo* movieClass = host().FindClass("Movie");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->superclass, movieClass);
  // The end of the host's part is Movie's own data offset plus the size of its data.
  EXPECT_EQ(probe->record->instanceDataOffset, movieClass->dataOffset + kMovieDataBytes);
  ObjectRef movie = Call("NewProbeMovie").AsObject();
  ASSERT_TRUE(movie);
  EXPECT_NE(QuickTimeMovieOf(host(), movie.get()), nullptr) << "ZELKSetMovieMovie took";
  for (int i = 1; i <= 3; ++i) {
    host().Invoke(movie, "Edit");
    // Three counts must agree after each edit: the one the host reads, the plugin's own Edits, and
    // the change count as the plugin reads it.
    EXPECT_EQ(MovieChangeCount(host(), movie.get()), i);
    EXPECT_EQ(host().Get(movie, "Edits"), Value(int32_t(i)));
    EXPECT_EQ(host().Get(movie, "ProbeChangeCount"), Value(int32_t(i)));
  }
  EXPECT_EQ(host().Get(movie, "ProbeUnits"), Value(int32_t(0))) << "a new movie is empty";
}

// The file name contains é, so opening it depends on converting the path to the system encoding,
// not just on the file being there.
TEST_F(Movies, AFolderItemExtensionOpensTheFileThroughTheSystemEncoding) {
  Folder folder;
  const std::string path = folder / "caf\xC3\xA9.mov";
  if (!MakeMovieWithFfmpeg(path)) GTEST_SKIP() << "ffmpeg is not on PATH";
  ObjectRef item = MakeFolderItem(host(), path);
  ObjectRef movie = host().Invoke(item, "OpenProbeMovie").AsObject();
  ASSERT_TRUE(movie);
  EXPECT_GT(host().Get(movie, "ProbeUnits").AsInteger(), 0);
  EXPECT_DOUBLE_EQ(host().Get(movie, "Duration").AsDouble(), 1.0);
  // A system encoding without "é" leaves the path unconvertible: nil.
  SetSystemFontEncoding(host(), kEncodingASCII);
  // The file still exists and the item is the same one that opened before, so the nil comes from
  // the encoding alone.
  EXPECT_EQ(host().Invoke(item, "OpenProbeMovie"), Value(Nil{}));
}

TEST_F(Movies, NilMoviesAndMissingFilesGivePluginsNothing) {
  ObjectRef item = MakeFolderItem(host(), "/nonexistent/movie.mov");
  EXPECT_EQ(host().Invoke(item, "OpenProbeMovie"), Value(Nil{}));
  // Looks the routine up by name and casts it to its signature, to call it directly with a null
  // object, which must give null back.
  auto* getMovie = reinterpret_cast<void* (*)(void*)>(Host::Resolve("getMovieMovie"));
  EXPECT_EQ(getMovie(nullptr), nullptr);
}

// Makes its own host, because the option has to be set before the host is constructed. The plugin
// still loads, and its answers must be false and nil with nothing left over in the audit.
TEST(MoviesWithoutQuickTime, GiveNilAndMoviesUnavailable) {
  HostOptions options;
  options.moviesAvailable = false;
  Host host(options);
  zelkwin32::SetSystemDirectory(ZELK_QUICKTIME_DIR);
  host.LoadPlugin(ZELK_MOVIE_PROBE);
  EXPECT_EQ(host.Call("EnterMovies"), Value(false));
  EXPECT_EQ(host.Call("NewProbeMovie"), Value(Nil{}));
  std::string error;
  EXPECT_FALSE(OpenMovie(host, "/tmp", &error));
  EXPECT_TRUE(host.Audit().empty()) << Lines(host.Audit());
}

// Each round has its own host, which is destroyed before the next one is made. InRuntime must
// follow builtApplication, while EnterMovies succeeds in both rounds.
TEST(HostAnswers, RuntimeAndMoviesAsATestSetsThem) {
  zelkwin32::SetSystemDirectory(ZELK_QUICKTIME_DIR);
  for (bool built : {false, true}) {
    HostOptions options;
    options.builtApplication = built;
    Host host(options);
    host.LoadPlugin(ZELK_MOVIE_PROBE);
    EXPECT_EQ(host.Call("InRuntime"), Value(built));
    EXPECT_EQ(host.Call("EnterMovies"), Value(true));
    EXPECT_TRUE(host.Audit().empty()) << Lines(host.Audit());
  }
}

class MoviePlayers : public MovieHostTest {};

// Takes one player through its states: without a movie, with one, and without again. The
// controller is expected to be there only in the middle state.
TEST_F(MoviePlayers, HoldAMoviePlayStopAndStepWithAControllerWhileTheyHaveOne) {
  Folder folder;
  const std::string path = folder / "player.mov";
  if (!MakeMovieWithFfmpeg(path)) GTEST_SKIP() << "ffmpeg is not on PATH";
  ObjectRef player = MakeMoviePlayer(host());
  EXPECT_EQ(host().Get(player, "ProbeController"), Value(int32_t(0)));
  EXPECT_EQ(host().Get(player, "IsPlaying"), Value(false)) << "no movie yet";
  // Play without a movie must be accepted and do nothing; an exception here would fail the test.
  host().Invoke(player, "Play");
  ObjectRef movie = OpenMovie(host(), path);
  ASSERT_TRUE(movie);
  host().Set(player, "Movie", Value(movie));
  EXPECT_EQ(host().Get(player, "Movie"), Value(movie));
  host().Invoke(player, "Play");
  EXPECT_EQ(host().Get(player, "IsPlaying"), Value(true));
  host().Invoke(player, "Stop");
  EXPECT_EQ(host().Get(player, "IsPlaying"), Value(false));
  host().Invoke(player, "Step", {Value(int32_t(3))});
  // The movie has ten frames a second, so three steps from the start reach 0.3 seconds and one
  // step back gives 0.2.
  EXPECT_NEAR(host().Get(player, "Position").AsDouble(), 0.3, 1e-9);
  host().Invoke(player, "Step", {Value(int32_t(-1))});
  EXPECT_NEAR(host().Get(player, "Position").AsDouble(), 0.2, 1e-9);
  EXPECT_NE(host().Get(player, "ProbeController"), Value(int32_t(0))) << "one for its movie";
  // The property takes a movie or nil; another kind of object, here the player itself, is refused.
  EXPECT_THROW(host().Set(player, "Movie", Value(player)), HostError);
  host().Set(player, "Movie", Value(Nil{}));
  EXPECT_EQ(host().Get(player, "ProbeController"), Value(int32_t(0))) << "none without a movie";
}

class Exceptions : public MovieHostTest {};

// The plugin raises through the host, and the exception has to surface from Call as a
// HostException that holds the raised object. ADD_FAILURE is reached only if Call returns
// normally.
TEST_F(Exceptions, RaisedByAPluginAreThrownWhenItReturns) {
  for (const char* name : {"UnsupportedFormatException", "RuntimeException"}) {
    try {
      Call("RaiseNew", {Value(name)});
      ADD_FAILURE() << name << " was not raised";
    } catch (const HostException& e) {
      EXPECT_EQ(e.className(), name);
      EXPECT_TRUE(host().ClassOf(e.exception().get())->IsA("RuntimeException"));
      // The caught exception must hold the only reference, so nothing is left over from the
      // plugin's side of the raise.
      EXPECT_EQ(host().ReferenceCount(e.exception().get()), 1);
    }
  }
}

// The setter stores first and raises afterwards, so the rejected codec "xxxx" is still read back
// after the exception. Code that catches it can't count on finding the old value.
TEST_F(Exceptions, RaisedByAPropertySetterAreThrownAfterItStored) {
  ObjectRef movie = Call("NewProbeMovie").AsObject();
  host().Set(movie, "Codec", Value("avc1"));
  EXPECT_THROW(host().Set(movie, "Codec", Value("xxxx")), HostException);
  EXPECT_EQ(host().Get(movie, "Codec"), Value("xxxx", kEncodingUnknown));
}

TEST_F(Exceptions, CarryAMessageAndAreClassesOfTheHost) {
  ObjectRef e = MakeException(host(), "UnsupportedFormatException", "no such codec");
  EXPECT_EQ(host().Get(e, "Message"), Value("no such codec"));
  host().Set(e, "ErrorNumber", Value(int32_t(-8960)));
  EXPECT_EQ(host().Get(e, "ErrorNumber"), Value(int32_t(-8960)));
  // Picture is a class that doesn't descend from RuntimeException, so no exception can be made of
  // it.
  EXPECT_THROW(MakeException(host(), "Picture"), HostError);
}

// Raising an object that isn't an exception must not unwind anything: the plugin carries on after
// the raise and returns "raised". The host records the problem and still releases the object, so
// the live count goes back to 0.
TEST(ExceptionFaults, ANonExceptionIsReportedAndNothingRaised) {
  zelkwin32::SetSystemDirectory(ZELK_QUICKTIME_DIR);
  Host host;
  host.LoadPlugin(ZELK_MOVIE_PROBE);
  EXPECT_EQ(host.Call("RaiseNew", {Value("FolderItem")}), Value("raised", kEncodingUnknown));
  EXPECT_TRUE(Mentions(host.Problems(), "RuntimeRaiseException given FolderItem #"));
  EXPECT_EQ(host.LiveObjects(), 0u) << "the refused object's reference was dropped";
}

}  // namespace
}  // namespace zelktest
