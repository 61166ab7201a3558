// Movie files: what the stand-in writes is read by ffprobe and ffmpeg, what
// ffmpeg writes opens, and damaged files fail cleanly.
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "files/atoms.h"
#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

using Props = std::map<std::string, std::string>;

// ffprobe's flat output as key -> value, quotes removed.
Props Probe(const std::string& path) {
  // The flat format has one line per value, such as streams.stream.0.codec_name="rawvideo". A run
  // that fails gives an empty map, which callers can tell from a file that was read.
  ProgramResult r =
      Run({"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "flat", path});
  Props props;
  if (r.status != 0) return props;
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line)) {
    // Splits at the first '=', so a value may contain further ones. Lines without any are passed
    // over.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    // Texts are quoted and numbers are not. Only the outer pair of quotes is taken off; escapes
    // inside a text stay as ffprobe wrote them.
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    props[line.substr(0, eq)] = value;
  }
  return props;
}

// Stream(0, "width") gives "streams.stream.0.width", the key under which Probe stores the width of
// the first stream.
std::string Stream(int index, const std::string& key) {
  return "streams.stream." + std::to_string(index) + "." + key;
}

// Where an atom lies in a file: its offset and size.
struct Place {
  // The offset is that of the atom's header, so an atom's own data starts at at + 8. A size of 0
  // means "not found", since no atom that Find accepts is smaller than 8 bytes.
  size_t at = 0;
  size_t size = 0;
};

// Atoms hold their numbers big-endian: the bytes 0, 0, 2, 0x58 read as 600. The caller makes sure
// that four bytes are there from `at` on.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
         b[at + 3];
}
// Overwrites four bytes in place, big-endian like Get32, and never grows the buffer. Put32 on an
// atom's offset changes its size field.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 24);
  b[at + 1] = uint8_t(v >> 16);
  b[at + 2] = uint8_t(v >> 8);
  b[at + 3] = uint8_t(v);
}

// The first atom along `path` ("moov/trak/mdia"), in a file this test wrote.
Place Find(const std::vector<uint8_t>& b, const std::string& path) {
  // [begin, end) is the range searched for the next name, at first the whole file. Each hit
  // narrows it to the inside of the atom found, so "moov/trak/mdia" looks for mdia in the first
  // track only, even if a later track would have one.
  size_t begin = 0, end = b.size();
  Place found;
  std::istringstream parts(path);
  std::string name;
  while (std::getline(parts, name, '/')) {
    bool hit = false;
    for (size_t at = begin; at + 8 <= end;) {
      size_t size = Get32(b, at);
      // A size below 8 could not even hold the header, and 0 would keep the loop in one place.
      // Such a size, or one that reaches past the parent, ends the search at this level.
      if (size < 8 || at + size > end) break;
      if (std::memcmp(&b[at + 4], name.data(), 4) == 0) {
        found = {at, size};
        // The children are taken to start right after the 8-byte header. That holds for the plain
        // containers on the paths used here, but not for atoms such as stsd that have fields
        // before their entries.
        begin = at + 8;
        end = at + size;
        hit = true;
        break;
      }
      at += size;
    }
    // One name without a match makes the whole path not found, even when its parents were there.
    if (!hit) return Place{};
  }
  return found;
}

// An atom of a type and payload.
std::vector<uint8_t> Atom(const char* type, const std::vector<uint8_t>& payload) {
  // The size field counts the header too: five bytes of payload give an atom of size 13.
  std::vector<uint8_t> b(8);
  Put32(b, 0, uint32_t(8 + payload.size()));
  std::memcpy(&b[4], type, 4);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// Per-stream hashes of the packets: equal hashes mean equal sample bytes.
std::string PacketHashes(const std::string& path) {
  // With "-c copy" the packets are hashed as they are stored, without decoding. If ffmpeg fails,
  // the result is a text with the path in it, so that two failures on different files do not
  // compare as equal hashes.
  ProgramResult r = Run({"ffmpeg", "-v", "error", "-i", path, "-map", "0", "-c", "copy", "-f",
                         "streamhash", "-hash", "md5", "-"});
  return r.status == 0 ? r.output : "ffmpeg failed on " + path;
}

// "-y" lets ffmpeg overwrite an output that is already there instead of asking.
bool Ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-v", "error", "-y"});
  return Run(args).status == 0;
}

// A key that is not there gives -1, because 0 would be a valid start time or duration. A value
// that is present must begin with a number, or std::stod throws.
double Number(const Props& p, const std::string& key) {
  auto it = p.find(key);
  return it == p.end() ? -1.0 : std::stod(it->second);
}

constexpr const char* kNoPeers = "ffmpeg and ffprobe are not on PATH";

// Helpers shared by all tests of movie files: Open reads a file back the way a caller would, and
// WriteSampleMovie makes the file that most tests edit, damage or compare. Tests count on the
// layout and the numbers of that sample, so a change to it reaches many of them.
class MovieFileTest : public QuickTimeTest {
 protected:
  // A movie opened from a file, and its file closed again.
  Movie Open(const std::string& path, OSErr* status = nullptr) {
    FSSpec fileLocation{};
    NativePathNameToFSSpec(qt, path.c_str(), &fileLocation, 0);
    int16_t ref = 0;
    OSErr err = OpenMovieFile(qt, &fileLocation, &ref, fsRdPerm);
    Movie movie = nullptr;
    if (err == noErr) {
      int16_t resId = 0;
      err = NewMovieFromFile(qt, &movie, ref, &resId, nullptr, newMovieActive, nullptr);
      // The file is closed whether or not a movie came out of it. Tests read samples from the
      // movie afterwards, so it must not depend on this reference staying open.
      CloseMovieFile(qt, ref);
    }
    if (status) *status = err;
    return movie;
  }

  // The movie the movie plugins would build: raw video, PCM sound, one
  // second of empty time first, a title. Saved as the file's movie.
  void WriteSampleMovie(const std::string& path) {
    // The video is 10 frames of 60 units at 600 a second, the sound 8000 samples at 8000 a second,
    // so each lasts one second. A failed ASSERT here leaves only this helper and not the test that
    // called it.
    FSSpec fileLocation = FileLocation(qt, path);
    int16_t ref = 0;
    Movie movie = nullptr;
    ASSERT_EQ(CreateMovieFile(qt, &fileLocation, FourCC("TVOD"), 0, 0x90000001u, &ref, &movie),
              noErr);
    ASSERT_NE(ref, 0);
    ASSERT_NE(movie, nullptr);
    AddRawVideoTrack(qt, movie, 32, 24, 10, 60, 600);
    AddPcmSoundTrack(qt, movie, 1, 8000, 8000);
    // Pushes both tracks back by 600 units, one second. The movie is then 1200 units long and each
    // track starts at 600, which needs an empty edit in the file.
    EXPECT_EQ(InsertEmptyMovieSegment(qt, movie, 0, 600), noErr);
    Handle title = HandleOf(qt, {'Z', 'e', 'l', 'k', 'o', 'n'});
    EXPECT_EQ(AddUserDataText(qt, GetMovieUserData(qt, movie), title,
                              FourCC("\xA9"
                                     "nam"),
                              1, 0),
              noErr);
    DisposeHandle(qt, title);
    // Asks for the movie to be stored in the file's data fork, next to the media data, instead of
    // as a numbered resource.
    int16_t resId = movieInDataForkResID;
    EXPECT_EQ(AddMovieResource(qt, movie, ref, &resId, nullptr), noErr);
    EXPECT_FALSE(HasMovieChanged(qt, movie));
    EXPECT_EQ(CloseMovieFile(qt, ref), noErr);
    DisposeMovie(qt, movie);
  }
};

TEST_F(MovieFileTest, FileLocationsRoundTripNativePaths) {
  // new.mov does not exist yet, and it still has a location. Only a folder that is not there, as
  // in missing/x.mov below, makes fnfErr.
  FSSpec fileLocation = FileLocation(qt, dir / "new.mov");
  char path[300];
  EXPECT_EQ(FSSpecToNativePathName(qt, &fileLocation, path, sizeof path, 0), noErr);
  EXPECT_EQ(std::string(path), dir / "new.mov");
  // Five bytes cannot hold the path, so the call fails rather than hand out a path cut short.
  EXPECT_EQ(FSSpecToNativePathName(qt, &fileLocation, path, 5, 0), bdNamErr);
  EXPECT_EQ(NativePathNameToFSSpec(qt, "", &fileLocation, 0), bdNamErr);
  EXPECT_EQ(NativePathNameToFSSpec(qt, std::string(300, 'a').c_str(), &fileLocation, 0), bdNamErr);
  EXPECT_EQ(NativePathNameToFSSpec(qt, (dir / "missing/x.mov").c_str(), &fileLocation, 0), fnfErr);
  EXPECT_EQ(NativePathNameToFSSpec(qt, nullptr, &fileLocation, 0), paramErr);
}

TEST_F(MovieFileTest, CreateRefusesToReplaceUnlessAsked) {
  std::string path = dir / "exists.mov";
  WriteFileBytes(path, {1, 2, 3});
  FSSpec fileLocation = FileLocation(qt, path);
  int16_t ref = 0;
  Movie movie = nullptr;
  // Without the flag to delete the current file, the existing one wins: no reference, no movie and
  // dupFNErr.
  EXPECT_EQ(CreateMovieFile(qt, &fileLocation, FourCC("TVOD"), 0, newMovieActive, &ref, &movie),
            dupFNErr);
  EXPECT_EQ(ref, 0);
  EXPECT_EQ(movie, nullptr);
  // Without a movie: only the file and its reference.
  EXPECT_EQ(CreateMovieFile(qt, &fileLocation, FourCC("TVOD"), -1, 0xC0000000u, &ref, &movie),
            noErr);
  EXPECT_NE(ref, 0);
  EXPECT_EQ(movie, nullptr);
  EXPECT_EQ(CloseMovieFile(qt, ref), noErr);
  // A reference is used up by its first close; the second close finds nothing under that number.
  EXPECT_EQ(CloseMovieFile(qt, ref), rfNumErr);
  // The three bytes from the start of the test are gone, since this time the call was asked to
  // replace the file.
  EXPECT_EQ(ReadFileBytes(path).size(), 0u);
}

TEST_F(MovieFileTest, ReadOnlyFilesTakeNoMovieResource) {
  std::string path = dir / "ro.mov";
  WriteSampleMovie(path);
  FSSpec fileLocation = FileLocation(qt, path);
  int16_t ref = 0;
  ASSERT_EQ(OpenMovieFile(qt, &fileLocation, &ref, fsRdPerm), noErr);
  Movie movie = nullptr;
  ASSERT_EQ(NewMovieFromFile(qt, &movie, ref, nullptr, nullptr, 0, nullptr), noErr);
  // The movie itself can be changed in memory, but the reference was opened with fsRdPerm, so
  // nothing can be saved through it.
  EXPECT_EQ(UpdateMovieResource(qt, movie, ref, movieInDataForkResID, nullptr), wrPermErr);
  // Samples added to a movie of a read-only file stay out of the file.
  std::vector<uint8_t> before = ReadFileBytes(path);
  AddRawVideoTrack(qt, movie, 4, 4, 2, 60, 600);
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(UpdateMovieResource(qt, movie, 999, movieInDataForkResID, nullptr), rfNumErr);
  CloseMovieFile(qt, ref);
  DisposeMovie(qt, movie);
  FSSpec missing = FileLocation(qt, dir / "missing.mov");
  EXPECT_EQ(OpenMovieFile(qt, &missing, &ref, fsRdWrPerm), fnfErr);
}

// A file whose mode has no write bit is read-only for every user, root
// too, as the read-only attribute is on the product's platform. Each row
// makes its movie file read-only with `lock` where its caller would meet
// it so, and from then on the file and its mode must stay as they were.
struct ReadOnlyCase {
  // Also the name of the generated test, so it may only have letters, digits and underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything. Whatever a row
  // needs, including the way to lock the file, comes in as an argument.
  OSErr (*call)(QT& qt, const std::string& path, const std::function<void()>& lock);
  OSErr status;
};

OSErr OpenForWriting(QT& qt, const std::string& path, const std::function<void()>& lock) {
  lock();
  FSSpec fileLocation = FileLocation(qt, path);
  // Starts at -1 so that the 0 checked below must have been written by the failing call.
  int16_t ref = -1;
  OSErr err = OpenMovieFile(qt, &fileLocation, &ref, fsRdWrPerm);
  EXPECT_EQ(ref, 0);
  int16_t writeOnly = -1;
  // Write-only access is refused with the same status as reading and writing, so the row needs
  // only one expected value.
  EXPECT_EQ(OpenMovieFile(qt, &fileLocation, &writeOnly, fsWrPerm), err);
  EXPECT_EQ(writeOnly, 0);
  return err;
}

OSErr OpenForReading(QT& qt, const std::string& path, const std::function<void()>& lock) {
  lock();
  FSSpec fileLocation = FileLocation(qt, path);
  int16_t ref = 0;
  OSErr err = OpenMovieFile(qt, &fileLocation, &ref, fsRdPerm);
  if (err != noErr) return err;
  Movie movie = nullptr;
  err = NewMovieFromFile(qt, &movie, ref, nullptr, nullptr, 0, nullptr);
  // The two tracks of the sample movie: a read-only file opens in full, and only saving is
  // refused.
  EXPECT_EQ(GetMovieTrackCount(qt, movie), 2);
  // Samples added to it stay out of the file.
  AddRawVideoTrack(qt, movie, 4, 4, 2, 60, 600);
  EXPECT_EQ(UpdateMovieResource(qt, movie, ref, movieInDataForkResID, nullptr), wrPermErr);
  CloseMovieFile(qt, ref);
  DisposeMovie(qt, movie);
  return err;
}

// Shared by the two rows that create a file over the locked one. With the delete flag the answer
// is wrPermErr; without it dupFNErr, so the name already taken is what gets reported, not the
// lock.
OSErr Create(QT& qt, const std::string& path, uint32_t flags, const std::function<void()>& lock) {
  lock();
  FSSpec fileLocation = FileLocation(qt, path);
  int16_t ref = -1;
  Movie movie = nullptr;
  OSErr err = CreateMovieFile(qt, &fileLocation, FourCC("TVOD"), 0, flags, &ref, &movie);
  EXPECT_EQ(ref, 0);
  EXPECT_EQ(movie, nullptr);
  return err;
}

// Made read-only while open for writing: the next save is refused, and
// samples added after it stay out of the file.
OSErr UpdateAfterLocking(QT& qt, const std::string& path, const std::function<void()>& lock) {
  FSSpec fileLocation = FileLocation(qt, path);
  int16_t ref = 0;
  EXPECT_EQ(OpenMovieFile(qt, &fileLocation, &ref, fsRdWrPerm), noErr);
  Movie movie = nullptr;
  EXPECT_EQ(NewMovieFromFile(qt, &movie, ref, nullptr, nullptr, 0, nullptr), noErr);
  // Must come after the file was opened for writing, or the open above would fail already. It also
  // takes the copy that the file is compared with, so the samples on the next line count as a
  // change if they reach the file.
  lock();
  AddRawVideoTrack(qt, movie, 4, 4, 2, 60, 600);
  OSErr err = UpdateMovieResource(qt, movie, ref, movieInDataForkResID, nullptr);
  CloseMovieFile(qt, ref);
  DisposeMovie(qt, movie);
  return err;
}

// Another movie flattened onto the read-only file, asking to replace it.
OSErr FlattenOnto(QT& qt, const std::string& path, const std::function<void()>& lock) {
  lock();
  Movie movie = NewMovie(qt, 0);
  AddRawVideoTrack(qt, movie, 4, 4, 2, 60, 600);
  FSSpec fileLocation = FileLocation(qt, path);
  Movie flat = FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &fileLocation, FourCC("TVOD"),
                                0, createMovieFileDeleteCurFile);
  // A flatten returns a movie and not a status. GetMoviesError tells about the latest call, so it
  // is asked before the movie is disposed of.
  OSErr err = GetMoviesError(qt);
  EXPECT_EQ(flat, nullptr);
  DisposeMovie(qt, movie);
  return err;
}

// Each row is one way to touch a read-only file with the status its caller must get. Rows that
// make or remove files call lock first; only update_after_locking does it midway.
const ReadOnlyCase kReadOnlyCases[] = {
    {"open_for_writing", OpenForWriting, wrPermErr},
    {"open_for_reading", OpenForReading, noErr},
    {"create_replacing",
     [](QT& qt, const std::string& path, const std::function<void()>& lock) {
       return Create(qt, path, createMovieFileDeleteCurFile | newMovieActive, lock);
     },
     wrPermErr},
    {"create_not_replacing",
     [](QT& qt, const std::string& path, const std::function<void()>& lock) {
       return Create(qt, path, newMovieActive, lock);
     },
     dupFNErr},
    {"update_after_locking", UpdateAfterLocking, wrPermErr},
    {"flatten_replacing", FlattenOnto, wrPermErr},
    {"delete",
     [](QT& qt, const std::string& path, const std::function<void()>& lock) {
       lock();
       FSSpec fileLocation = FileLocation(qt, path);
       return DeleteMovieFile(qt, &fileLocation);
     },
     wrPermErr},
};

// googletest finds this by its name and prints the row's name in messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyFileTest : public MovieFileTest, public testing::WithParamInterface<ReadOnlyCase> {};

// The row decides when the file becomes read-only, and this body checks what holds for every row:
// the expected status, the same bytes, the same mode and no leftover beside the file.
TEST_P(ReadOnlyFileTest, KeepsTheFileAndItsMode) {
  const std::string path = dir / "read-only.mov";
  WriteSampleMovie(path);
  std::vector<uint8_t> locked;
  auto lock = [&] {
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Read after the chmod, at the moment from which the file must not change. A sample movie is
    // never empty, so an empty `locked` later on means that the row did not call lock at all.
    locked = ReadFileBytes(path);
  };
  EXPECT_EQ(GetParam().call(qt, path, lock), GetParam().status);
  ASSERT_FALSE(locked.empty()) << "the row made no file read-only";
  EXPECT_EQ(ReadFileBytes(path), locked);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // st_mode also holds the kind of file. The mask leaves only the permission bits and the three
  // special ones above them.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_NE(stat((path + ".writing").c_str(), &st), 0) << "no half-written file is left";
}

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyFileTest, testing::ValuesIn(kReadOnlyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder without a write bit takes no new file and no rewrite (which is
// written beside the file first), whoever asks.
TEST_F(MovieFileTest, ReadOnlyFoldersTakeNoNewOrRewrittenFile) {
  const std::string folder = dir / "read-only";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string kept = folder + "/kept.mov";
  WriteSampleMovie(kept);
  FSSpec keptLocation = FileLocation(qt, kept);
  int16_t ref = 0;
  ASSERT_EQ(OpenMovieFile(qt, &keptLocation, &ref, fsRdWrPerm), noErr);
  Movie movie = nullptr;
  ASSERT_EQ(NewMovieFromFile(qt, &movie, ref, nullptr, nullptr, 0, nullptr), noErr);
  // Locked only now, because the sample movie had to be written into the folder and opened for
  // writing first.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  // The file itself is writable and takes the new samples as they come.
  AddRawVideoTrack(qt, movie, 4, 4, 2, 60, 600);
  // Taken after the samples were added. The file's own mode still allows writing, so they did go
  // into it, and only later changes count as wrong.
  const std::vector<uint8_t> before = ReadFileBytes(kept);
  // The reference allows writing and the file is writable, yet the save fails, because the
  // rewritten file would first have to be created in the locked folder.
  EXPECT_EQ(UpdateMovieResource(qt, movie, ref, movieInDataForkResID, nullptr), wrPermErr);
  FSSpec fresh = FileLocation(qt, folder + "/new.mov");
  int16_t newRef = -1;
  Movie newMovie = nullptr;
  EXPECT_EQ(CreateMovieFile(qt, &fresh, FourCC("TVOD"), 0, 0x90000001u, &newRef, &newMovie),
            wrPermErr);
  EXPECT_EQ(newRef, 0);
  EXPECT_EQ(newMovie, nullptr);
  // Flattening to a new file in the folder meets the same limit. It returns no movie, and the
  // status is read from GetMoviesError.
  EXPECT_EQ(FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &fresh, FourCC("TVOD"), 0,
                             createMovieFileDeleteCurFile),
            nullptr);
  EXPECT_EQ(GetMoviesError(qt), wrPermErr);
  CloseMovieFile(qt, ref);
  DisposeMovie(qt, movie);

  EXPECT_EQ(ReadFileBytes(kept), before);
  struct stat st {};
  EXPECT_NE(stat((folder + "/new.mov").c_str(), &st), 0);
  EXPECT_NE(stat((kept + ".writing").c_str(), &st), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);  // so that the folder can be removed
}

// A rewrite replaces the file's bytes, not its permission bits.
TEST_F(MovieFileTest, RewrittenFilesKeepTheirMode) {
  const std::string path = dir / "private.mov";
  WriteSampleMovie(path);
  // A mode that new files do not usually get. A rewrite goes through a second file beside the
  // first, so the old mode is lost unless it is carried over.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  FSSpec fileLocation = FileLocation(qt, path);
  int16_t ref = 0;
  ASSERT_EQ(OpenMovieFile(qt, &fileLocation, &ref, fsRdWrPerm), noErr);
  Movie movie = nullptr;
  ASSERT_EQ(NewMovieFromFile(qt, &movie, ref, nullptr, nullptr, 0, nullptr), noErr);
  AddRawVideoTrack(qt, movie, 4, 4, 2, 60, 600);
  EXPECT_EQ(UpdateMovieResource(qt, movie, ref, movieInDataForkResID, nullptr), noErr);
  CloseMovieFile(qt, ref);
  DisposeMovie(qt, movie);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  Movie reopened = Open(path);
  // The two tracks of the sample and the one added before the rewrite, which shows that the file
  // really was written again.
  EXPECT_EQ(GetMovieTrackCount(qt, reopened), 3);
  DisposeMovie(qt, reopened);
}

TEST_F(MovieFileTest, SavedMovieReopensWithItsTracksEditsAndUserData) {
  std::string path = dir / "saved.mov";
  WriteSampleMovie(path);
  OSErr status = noErr;
  Movie movie = Open(path, &status);
  ASSERT_EQ(status, noErr);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(GetMovieTimeScale(qt, movie), 600);
  // 600 units of empty time and 600 of media.
  EXPECT_EQ(GetMovieDuration(qt, movie), 1200);
  ASSERT_EQ(GetMovieTrackCount(qt, movie), 2);
  Track video = GetMovieIndTrack(qt, movie, 1);
  Track sound = GetMovieIndTrack(qt, movie, 2);
  EXPECT_EQ(GetTrackOffset(qt, video), 600);
  EXPECT_EQ(GetTrackOffset(qt, sound), 600);
  EXPECT_EQ(GetMediaSampleCount(qt, GetTrackMedia(qt, video)), 10);
  EXPECT_EQ(GetMediaSampleCount(qt, GetTrackMedia(qt, sound)), 8000);
  EXPECT_EQ(GetMediaTimeScale(qt, GetTrackMedia(qt, sound)), 8000);
  Handle h = NewHandle(qt, 0);
  GetMediaSampleDescription(qt, GetTrackMedia(qt, video), 1, h);
  EXPECT_EQ(BytesOf(qt, h), RawImageDescription(32, 24))
      << "descriptions come back in memory order";
  int32_t size = 0;
  // Media time does not count the empty second, so 7 * 60 = 420 is the start of frame 7.
  // AddRawVideoTrack fills each frame with its own number, so all 32 * 24 * 3 = 2304 bytes are 7.
  EXPECT_EQ(GetMediaSample(qt, GetTrackMedia(qt, video), h, 0, &size, 7 * 60, nullptr, nullptr,
                           nullptr, nullptr, 1, nullptr, nullptr),
            noErr);
  EXPECT_EQ(BytesOf(qt, h), std::vector<uint8_t>(32 * 24 * 3, 7));
  EXPECT_EQ(GetUserDataText(qt, GetMovieUserData(qt, movie), h,
                            FourCC("\xA9"
                                   "nam"),
                            1, 0),
            noErr);
  EXPECT_EQ(BytesOf(qt, h), (std::vector<uint8_t>{'Z', 'e', 'l', 'k', 'o', 'n'}));
  int16_t count = 0;
  EXPECT_EQ(GetMediaDataRefCount(qt, GetTrackMedia(qt, video), &count), noErr);
  EXPECT_EQ(count, 1);
  Handle ref = nullptr;
  OSType type = 0;
  EXPECT_EQ(GetMediaDataRef(qt, GetTrackMedia(qt, video), 1, &ref, &type, nullptr), noErr);
  EXPECT_EQ(type, AliasDataHandlerSubType);
  // The alias of this implementation holds the path as text with a closing zero, and the handle
  // points to it. ResolveAlias turns the same handle back into a file location.
  EXPECT_EQ(std::string(*ref), path);
  FSSpec resolved{};
  EXPECT_EQ(ResolveAlias(qt, nullptr, ref, &resolved, nullptr), noErr);
  EXPECT_EQ(std::string(resolved.path), path);
  DisposeHandle(qt, ref);
  // Indexes start at 1 and the media has one data reference, so 2 is out of range.
  EXPECT_EQ(GetMediaDataRef(qt, GetTrackMedia(qt, video), 2, &ref, &type, nullptr),
            invalidDataRefIndex);
  DisposeHandle(qt, h);
  DisposeMovie(qt, movie);
}

TEST_F(MovieFileTest, SamplesGoIntoTheMovieFileAsTheyAreAdded) {
  std::string path = dir / "growing.mov";
  FSSpec fileLocation = FileLocation(qt, path);
  int16_t ref = 0;
  Movie movie = nullptr;
  ASSERT_EQ(CreateMovieFile(qt, &fileLocation, FourCC("TVOD"), 0, 0x90000001u, &ref, &movie),
            noErr);
  AddRawVideoTrack(qt, movie, 8, 8, 4, 60, 600);
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // The file starts with a 20-byte ftyp atom and the 8-byte header of mdat, so media data begins
  // at 28. Four frames of 8 * 8 * 3 = 192 bytes bring it to at least 796 bytes before anything was
  // saved.
  ASSERT_GE(bytes.size(), 28u + 4 * 8 * 8 * 3);
  EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "ftyp");
  EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 28), "mdat");
  // Frame 3 begins at 28 + 3 * 192 = 604, and its bytes have the value 3.
  EXPECT_EQ(bytes[28 + 3 * 8 * 8 * 3], 3) << "frame 3 in the file";
  int16_t resId = movieInDataForkResID;
  ASSERT_EQ(AddMovieResource(qt, movie, ref, &resId, nullptr), noErr);
  size_t saved = ReadFileBytes(path).size();
  // More samples after the save land after the movie, then the update
  // rewrites the file with all of them.
  AddRawVideoTrack(qt, movie, 8, 8, 2, 60, 600);
  // The late samples get a media data atom of their own: 8 bytes of header and two frames of 192
  // bytes, 392 bytes in all.
  EXPECT_EQ(ReadFileBytes(path).size(), saved + 8 + 2 * 8 * 8 * 3);
  OSErr status = noErr;
  Movie reopened = Open(path, &status);
  ASSERT_EQ(status, noErr) << "a file with samples after its movie still opens";
  // The file still has the movie of the first save, which knows nothing of the second track. The
  // new samples are already in the file but belong to no track until the update.
  EXPECT_EQ(GetMovieTrackCount(qt, reopened), 1);
  DisposeMovie(qt, reopened);
  ASSERT_EQ(UpdateMovieResource(qt, movie, ref, movieInDataForkResID, nullptr), noErr);
  CloseMovieFile(qt, ref);
  DisposeMovie(qt, movie);
  reopened = Open(path, &status);
  ASSERT_EQ(status, noErr);
  ASSERT_EQ(GetMovieTrackCount(qt, reopened), 2);
  Handle h = NewHandle(qt, 0);
  // Time 60 is the start of frame 1 of the late track, whose bytes are all 1. The rewrite moved
  // those samples, so this also checks that their new place was stored.
  EXPECT_EQ(GetMediaSample(qt, GetTrackMedia(qt, GetMovieIndTrack(qt, reopened, 2)), h, 0, nullptr,
                           60, nullptr, nullptr, nullptr, nullptr, 1, nullptr, nullptr),
            noErr);
  EXPECT_EQ(BytesOf(qt, h), std::vector<uint8_t>(8 * 8 * 3, 1));
  DisposeHandle(qt, h);
  DisposeMovie(qt, reopened);
}

// Text and time code descriptions keep their fields through a file: the
// same layout in memory afterwards, big-endian in between.
TEST_F(MovieFileTest, TextAndTimeCodeDescriptionsRoundTrip) {
  // The struct already counts one byte of the font name. That byte is taken off, and a length byte
  // and the five letters of "Arial" are put in its place, as a Pascal string needs.
  std::vector<uint8_t> text(sizeof(TextDescription) - 1 + 1 + 5);
  auto* td = reinterpret_cast<TextDescription*>(text.data());
  td->descSize = int32_t(text.size());
  td->dataFormat = TextMediaType;
  td->dataRefIndex = 1;
  td->displayFlags = 0x1234;
  td->textJustification = -1;
  td->bgColor = {0xFFFF, 0x8000, 1};
  td->defaultTextBox = {0, 0, 20, 160};
  td->height = 14;
  td->ascent = 11;
  td->fontID = 22;
  td->face = 3;
  td->size = 12;
  td->foreColor = {1, 2, 3};
  td->defaultFontName[0] = 5;
  std::memcpy(td->defaultFontName + 1, "Arial", 5);

  TimeCodeDescription tc{};
  tc.descSize = sizeof tc;
  tc.dataFormat = TimeCodeMediaType;
  tc.dataRefIndex = 1;
  tc.timeCodeDef = TimeCodeDef{1, 2997, 100, 30, 0};
  std::vector<uint8_t> timeCode(sizeof tc);
  std::memcpy(timeCode.data(), &tc, sizeof tc);

  std::string path = dir / "text.mov";
  FSSpec fileLocation = FileLocation(qt, path);
  int16_t ref = 0;
  Movie movie = nullptr;
  ASSERT_EQ(CreateMovieFile(qt, &fileLocation, FourCC("TVOD"), 0, 0x90000001u, &ref, &movie),
            noErr);
  // Holds references, so text and timeCode must live as long as kinds. They are used again as the
  // expected bytes once the file is reopened.
  struct Kind {
    OSType type;
    const std::vector<uint8_t>& description;
  } kinds[] = {{TextMediaType, text}, {TimeCodeMediaType, timeCode}};
  for (const Kind& k : kinds) {
    // The tracks are made in the order of kinds, and the reading loop below relies on it: track i
    // + 1 must have the description of kinds[i].
    Track t = NewMovieTrack(qt, movie, 160 << 16, 20 << 16, 0);
    Media m = NewTrackMedia(qt, t, k.type, 600, nullptr, 0);
    Handle desc = HandleOf(qt, k.description);
    // The same four bytes serve both media types. For the text they are a 16-bit length of 2 and
    // "hi"; the test looks only at the descriptions.
    Handle sample = HandleOf(qt, {0, 2, 'h', 'i'});
    ASSERT_EQ(AddMediaSample(qt, m, sample, 0, 4, 600, desc, 1, 0, nullptr), noErr);
    ASSERT_EQ(InsertMediaIntoTrack(qt, t, 0, 0, 600, 0x10000), noErr);
    DisposeHandle(qt, desc);
    DisposeHandle(qt, sample);
  }
  int16_t resId = movieInDataForkResID;
  ASSERT_EQ(AddMovieResource(qt, movie, ref, &resId, nullptr), noErr);
  CloseMovieFile(qt, ref);
  DisposeMovie(qt, movie);

  movie = Open(path);
  ASSERT_NE(movie, nullptr);
  Handle h = NewHandle(qt, 0);
  for (int i = 0; i < 2; ++i) {
    GetMediaSampleDescription(qt, GetTrackMedia(qt, GetMovieIndTrack(qt, movie, i + 1)), 1, h);
    EXPECT_EQ(BytesOf(qt, h), kinds[i].description) << i;
  }
  DisposeHandle(qt, h);
  DisposeMovie(qt, movie);
  std::vector<uint8_t> file = ReadFileBytes(path);
  Place stsd = Find(file, "moov/trak/mdia/minf/stbl/stsd");
  ASSERT_NE(stsd.size, 0u);
  // The first description starts 16 bytes into stsd, after its header, version and count. Its
  // display flags are another 16 in, after size, format, reserved bytes and data reference index.
  // The text track was made first, so Find meets it first.
  EXPECT_EQ(Get32(file, stsd.at + 16 + 16), 0x1234u) << "display flags big-endian in the file";
}

// What a movie file keeps besides samples: settings of the movie and its
// tracks, track user data and track references.
TEST_F(MovieFileTest, SettingsUserDataAndReferencesSurviveAFile) {
  Movie movie = NewMovie(qt, newMovieActive);
  Track video = AddRawVideoTrack(qt, movie, 16, 8, 4, 150, 600);
  Track sound = AddPcmSoundTrack(qt, movie, 1, 8000, 8000);
  SetMoviePosterTime(qt, movie, 300);
  // Rates are 16.16 fixed-point numbers: 0x18000 is 1.5. Volumes are 8.8, so 200 is about 0.78 and
  // the 128 of the sound track is 0.5.
  SetMoviePreferredRate(qt, movie, 0x18000);
  SetMoviePreferredVolume(qt, movie, 200);
  SetMovieSelection(qt, movie, 60, 120);
  SetTrackLayer(qt, video, -2);
  SetTrackVolume(qt, sound, 128);
  SetTrackEnabled(qt, sound, false);
  MatrixRecord matrix{};
  GetTrackMatrix(qt, video, &matrix);
  // Moves the picture five pixels to the right; this element of the matrix is the horizontal
  // offset in 16.16. It makes the matrix differ from the default, which would pass even if no
  // matrix were stored.
  matrix.matrix[2][0] = 5 << 16;
  SetTrackMatrix(qt, video, &matrix);
  int32_t index = 0;
  ASSERT_EQ(AddTrackReference(qt, video, sound, FourCC("sync"), &index), noErr);
  Handle note = HandleOf(qt, {'n', 'o', 't', 'e'});
  ASSERT_EQ(AddUserData(qt, GetTrackUserData(qt, video), note, FourCC("zelk")), noErr);
  DisposeHandle(qt, note);
  FSSpec fileLocation = FileLocation(qt, dir / "settings.mov");
  Movie flat = FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &fileLocation, FourCC("TVOD"),
                                0, 0x90000000u);
  ASSERT_NE(flat, nullptr);
  // The original goes before the checks, so whatever is read from now on comes from the flattened
  // movie alone.
  DisposeMovie(qt, movie);

  EXPECT_EQ(GetMoviePosterTime(qt, flat), 300);
  EXPECT_EQ(GetMoviePreferredRate(qt, flat), 0x18000);
  EXPECT_EQ(GetMoviePreferredVolume(qt, flat), 200);
  TimeValue start = 0, duration = 0;
  GetMovieSelection(qt, flat, &start, &duration);
  EXPECT_EQ(start, 60);
  EXPECT_EQ(duration, 120);
  ASSERT_EQ(GetMovieTrackCount(qt, flat), 2);
  Track v = GetMovieIndTrack(qt, flat, 1);
  Track a = GetMovieIndTrack(qt, flat, 2);
  EXPECT_EQ(GetTrackLayer(qt, v), -2);
  EXPECT_EQ(GetTrackVolume(qt, a), 128);
  EXPECT_FALSE(GetTrackEnabled(qt, a));
  EXPECT_TRUE(GetTrackEnabled(qt, v));
  MatrixRecord back{};
  GetTrackMatrix(qt, v, &back);
  EXPECT_EQ(std::memcmp(&back, &matrix, sizeof back), 0);
  Fixed w = 0, h = 0;
  GetTrackDimensions(qt, v, &w, &h);
  EXPECT_EQ(w, 16 << 16);
  EXPECT_EQ(h, 8 << 16);
  EXPECT_EQ(GetTrackReferenceCount(qt, v, FourCC("sync")), 1);
  // The reference must lead to the sound track of the flattened movie itself. In a file it is a
  // track ID, which has to be resolved again when the movie is opened.
  EXPECT_EQ(GetTrackReference(qt, v, FourCC("sync"), 1), a);
  Handle out = NewHandle(qt, 0);
  EXPECT_EQ(GetUserData(qt, GetTrackUserData(qt, v), out, FourCC("zelk"), 1), noErr);
  EXPECT_EQ(BytesOf(qt, out), (std::vector<uint8_t>{'n', 'o', 't', 'e'}));
  DisposeHandle(qt, out);
  DisposeMovie(qt, flat);
}

TEST_F(MovieFileTest, UpdatedMovieResourceReplacesTheOldOne) {
  std::string path = dir / "edit.mov";
  WriteSampleMovie(path);
  FSSpec fileLocation = FileLocation(qt, path);
  int16_t ref = 0;
  ASSERT_EQ(OpenMovieFile(qt, &fileLocation, &ref, fsRdWrPerm), noErr);
  Movie movie = nullptr;
  ASSERT_EQ(NewMovieFromFile(qt, &movie, ref, nullptr, nullptr, newMovieActive, nullptr), noErr);
  // Cut the empty second away, then save into the file the samples come from.
  SetMovieSelection(qt, movie, 0, 600);
  ClearMovieSelection(qt, movie);
  EXPECT_TRUE(HasMovieChanged(qt, movie));
  EXPECT_EQ(UpdateMovieResource(qt, movie, ref, movieInDataForkResID, nullptr), noErr);
  CloseMovieFile(qt, ref);
  DisposeMovie(qt, movie);
  movie = Open(path);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(GetMovieDuration(qt, movie), 600);
  EXPECT_EQ(GetTrackOffset(qt, GetMovieIndTrack(qt, movie, 1)), 0);
  Handle h = NewHandle(qt, 0);
  // 9 * 60 = 540 is the start of the last frame. It proves that all media data up to the end
  // survived a rewrite in which the file was source and target at once.
  EXPECT_EQ(GetMediaSample(qt, GetTrackMedia(qt, GetMovieIndTrack(qt, movie, 1)), h, 0, nullptr,
                           9 * 60, nullptr, nullptr, nullptr, nullptr, 1, nullptr, nullptr),
            noErr);
  EXPECT_EQ(BytesOf(qt, h), std::vector<uint8_t>(32 * 24 * 3, 9));
  DisposeHandle(qt, h);
  DisposeMovie(qt, movie);
}

TEST_F(MovieFileTest, FfprobeReadsWhatTheStandInWrites) {
  if (!HavePeerTools()) GTEST_SKIP() << kNoPeers;
  std::string path = dir / "probe.mov";
  WriteSampleMovie(path);
  // Not const, because operator[] is used below: a key that ffprobe did not print gives an empty
  // string and a failed comparison.
  Props p = Probe(path);
  ASSERT_FALSE(p.empty()) << "ffprobe refused the file";
  EXPECT_EQ(p["format.nb_streams"], "2");
  EXPECT_EQ(p["format.tags.title"], "Zelkon");
  EXPECT_EQ(p[Stream(0, "codec_type")], "video");
  EXPECT_EQ(p[Stream(0, "codec_name")], "rawvideo");
  EXPECT_EQ(p[Stream(0, "width")], "32");
  EXPECT_EQ(p[Stream(0, "height")], "24");
  EXPECT_EQ(p[Stream(0, "nb_frames")], "10");
  EXPECT_DOUBLE_EQ(Number(p, Stream(0, "duration")), 1.0);
  EXPECT_DOUBLE_EQ(Number(p, Stream(0, "start_time")), 1.0) << "the empty edit comes first";
  EXPECT_EQ(p[Stream(1, "codec_type")], "audio");
  EXPECT_EQ(p[Stream(1, "codec_name")], "pcm_s16be");
  EXPECT_EQ(p[Stream(1, "sample_rate")], "8000");
  EXPECT_EQ(p[Stream(1, "channels")], "1");
  EXPECT_DOUBLE_EQ(Number(p, Stream(1, "duration")), 1.0);
  EXPECT_DOUBLE_EQ(Number(p, Stream(1, "start_time")), 1.0);
  // The length of the whole file includes the empty second, while each stream's duration is only
  // its one second of media.
  EXPECT_DOUBLE_EQ(Number(p, "format.duration"), 2.0);
  EXPECT_TRUE(Ffmpeg({"-i", path, "-f", "null", "-"})) << "ffmpeg decodes every sample";
}

TEST_F(MovieFileTest, FlattenWritesFastStartAndActiveTracksOnly) {
  if (!HavePeerTools()) GTEST_SKIP() << kNoPeers;
  std::string source = dir / "source.mov";
  WriteSampleMovie(source);
  Movie movie = Open(source);
  ASSERT_NE(movie, nullptr);
  // `streams` is a text because it is compared with what ffprobe prints; the track count of the
  // returned movie is checked against the same number. `movieFirst` tells whether the movie atom
  // must come before the media data.
  struct Case {
    const char* name;
    uint32_t flags;
    bool disableSound;
    const char* streams;
    bool movieFirst;
  } cases[] = {
      {"flat.mov", flattenAddMovieToDataFork, false, "2", false},
      {"fast.mov", flattenAddMovieToDataFork | flattenForceMovieResourceBeforeMovieData, false, "2",
       true},
      {"active.mov", flattenAddMovieToDataFork | flattenActiveTracksOnly, true, "1", false},
  };
  for (const Case& c : cases) {
    // Set anew for every row, so no row depends on what the one before it did to the sound track.
    SetTrackEnabled(qt, GetMovieIndTrack(qt, movie, 2), !c.disableSound);
    FSSpec fileLocation = FileLocation(qt, dir / c.name);
    Movie flat =
        FlattenMovieData(qt, movie, c.flags, &fileLocation, FourCC("TVOD"), -1, 0x90000000u);
    ASSERT_NE(flat, nullptr) << c.name;
    EXPECT_EQ(GetMovieTrackCount(qt, flat), std::stoi(c.streams)) << c.name;
    DisposeMovie(qt, flat);
    Props p = Probe(dir / c.name);
    EXPECT_EQ(p["format.nb_streams"], c.streams) << c.name;
    EXPECT_EQ(p[Stream(0, "nb_frames")], "10") << c.name;
    std::vector<uint8_t> bytes = ReadFileBytes(dir / c.name);
    ASSERT_GT(bytes.size(), 28u);
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 12), "ftypqt  ");
    // After the 20 bytes of ftyp come the size of the next atom and, from byte 24, its type. With
    // the movie in front a player can start before it has all the media data.
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 28), c.movieFirst ? "moov" : "mdat")
        << c.name;
  }
  // Existing files are replaced only when asked.
  FSSpec fileLocation = FileLocation(qt, dir / "flat.mov");
  EXPECT_EQ(
      FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &fileLocation, FourCC("TVOD"), 0, 0),
      nullptr);
  EXPECT_EQ(GetMoviesError(qt), dupFNErr);
  // flat.mov dates from the first row and the refused flatten must have left it alone, so its
  // packets are still those of the source.
  EXPECT_EQ(PacketHashes(dir / "flat.mov"), PacketHashes(source));
  DisposeMovie(qt, movie);
}

// The movie FlattenMovieData hands back is the caller's: it counts as open
// until disposed, and a flatten that fails hands back none.
TEST_F(MovieFileTest, FlattenedMovieIsOpenUntilTheCallerDisposesIt) {
  std::string source = dir / "source.mov";
  WriteSampleMovie(source);
  Movie movie = Open(source);
  ASSERT_NE(movie, nullptr);
  // The count of open movies is compared relative to this value, which already includes the source
  // movie.
  size_t open = Counts(qt.module()).movies;
  FSSpec fileLocation = FileLocation(qt, dir / "flat.mov");
  Movie flat = FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &fileLocation, FourCC("TVOD"),
                                0, 0x90000000u);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(Counts(qt.module()).movies, open + 1);
  EXPECT_EQ(GetMovieTrackCount(qt, flat), 2);
  DisposeMovie(qt, flat);
  EXPECT_EQ(Counts(qt.module()).movies, open);
  // flat.mov exists by now and no flag allows replacing it, so the flatten fails. The count below
  // shows that no half-made movie is left open.
  EXPECT_EQ(
      FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &fileLocation, FourCC("TVOD"), 0, 0),
      nullptr);
  EXPECT_EQ(Counts(qt.module()).movies, open);
  DisposeMovie(qt, movie);
}

// Movie files ffmpeg makes, and what the stand-in must see in them.
struct PeerFile {
  // Names the generated test as well as the output file.
  const char* name;
  std::vector<std::string> args;  // ffmpeg arguments before the output name
  OSType mediaType;
  OSType format;  // data format of sample description 1
  int32_t samples;
  int16_t width, height;      // video
  int16_t channels;           // sound
  uint32_t rate;              // sound, Hz
  TimeValue offset;           // leading empty time, movie units
  // 0 leaves the check out, and the rows that give no value rely on that default.
  int32_t bytesPerFrame = 0;  // sound descriptions of version 1: bytes per sample frame
};

const std::vector<std::string> kVideoSource = {"-f", "lavfi", "-i",
                                               "testsrc=size=32x24:rate=10:duration=1"};
const std::vector<std::string> kSoundSource = {"-f", "lavfi", "-i",
                                               "sine=frequency=440:sample_rate=8000:duration=1"};

// Takes the first list by value and appends to that copy, so the shared source lists are never
// changed.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void PrintTo(const PeerFile& f, std::ostream* os) { *os << f.name; }

class PeerFiles : public MovieFileTest, public ::testing::WithParamInterface<PeerFile> {};

// Compares three views of one file: what the row expects, what ffprobe reports and what the opened
// movie says. The movie is then flattened, and the new file has to look the same to ffprobe as the
// one ffmpeg made.
TEST_P(PeerFiles, OpenWithTheirTracksAndSurviveAFlatten) {
  if (!HavePeerTools()) GTEST_SKIP() << kNoPeers;
  const PeerFile& f = GetParam();
  std::string path = dir / (std::string(f.name) + ".mov");
  std::vector<std::string> args = f.args;
  // This row has no arguments of its own because it takes two runs. The first writes a plain
  // movie; the second copies it with timestamps one second later, which gives a file with an empty
  // edit in front.
  if (std::string(f.name) == "editlist") {
    ASSERT_TRUE(
        Ffmpeg(Join(kVideoSource, {"-c:v", "rawvideo", "-pix_fmt", "rgb24", dir / "plain.mov"})));
    args = {"-i", dir / "plain.mov", "-c", "copy", "-output_ts_offset", "1"};
  }
  args.push_back(path);
  ASSERT_TRUE(Ffmpeg(args)) << f.name;
  Props p = Probe(path);

  OSErr status = noErr;
  Movie movie = Open(path, &status);
  ASSERT_EQ(status, noErr) << f.name;
  ASSERT_EQ(GetMovieTrackCount(qt, movie), 1);
  Track track = GetMovieIndTrack(qt, movie, 1);
  Media media = GetTrackMedia(qt, track);
  OSType type = 0;
  GetMediaHandlerDescription(qt, media, &type, nullptr, nullptr);
  EXPECT_EQ(type, f.mediaType);
  EXPECT_EQ(GetMediaSampleCount(qt, media), f.samples);
  // ffprobe prints the time base as a fraction such as 1/8000, whose lower part is the media's
  // time scale.
  EXPECT_EQ("1/" + std::to_string(GetMediaTimeScale(qt, media)), p[Stream(0, "time_base")]);
  EXPECT_EQ(GetMediaDuration(qt, media), std::stoi(p[Stream(0, "duration_ts")]));
  EXPECT_NEAR(double(GetMovieDuration(qt, movie)) / GetMovieTimeScale(qt, movie),
              Number(p, Stream(0, "duration")) + f.offset / 1000.0, 0.002);
  // Scaled to thousandths of a second, so that 1000 means one second whatever time scale ffmpeg
  // picked for the movie.
  EXPECT_EQ(GetTrackOffset(qt, track) * 1000 / GetMovieTimeScale(qt, movie), f.offset);
  Handle h = NewHandle(qt, 0);
  GetMediaSampleDescription(qt, media, 1, h);
  // 36 bytes is a sound description of version 0. The size is checked before the bytes are read
  // through the struct pointers below.
  ASSERT_GE(GetHandleSize(qt, h), 36);
  auto* header = reinterpret_cast<SampleDescription*>(*h);
  EXPECT_EQ(header->dataFormat, f.format);
  EXPECT_EQ(header->descSize, GetHandleSize(qt, h));
  if (f.mediaType == VideoMediaType) {
    auto* image = reinterpret_cast<ImageDescription*>(*h);
    EXPECT_EQ(image->width, f.width);
    EXPECT_EQ(image->height, f.height);
    EXPECT_EQ(image->hRes, 72 << 16);
  } else {
    auto* sound = reinterpret_cast<SoundDescription*>(*h);
    EXPECT_EQ(sound->numChannels, f.channels);
    // Also 16 for the 24-bit and float rows. In a version 1 description this field stays at 16,
    // and the true width shows in the bytes per frame.
    EXPECT_EQ(sound->sampleSize, 16);
    // The rate is a 16.16 fixed-point number, so the shift leaves whole Hz.
    EXPECT_EQ(sound->sampleRate >> 16, f.rate);
    if (f.bytesPerFrame != 0) {
      EXPECT_EQ(sound->version, 1);
      int32_t bytesPerFrame = 0;
      // Of the version 1 fields, samples per packet are at 36, bytes per packet at 40 and bytes
      // per frame at 44. Two channels make 2 * 3 = 6 bytes for the 24-bit row and 2 * 4 = 8 for
      // the float row.
      std::memcpy(&bytesPerFrame, *h + 44, 4);  // the version 1 fields follow the 36 bytes
      EXPECT_EQ(bytesPerFrame, f.bytesPerFrame);
    }
  }
  DisposeHandle(qt, h);

  FSSpec fileLocation = FileLocation(qt, dir / "flattened.mov");
  Movie flat = FlattenMovieData(qt, movie, 65, &fileLocation, FourCC("TVOD"), 0, 0x90000000u);
  ASSERT_NE(flat, nullptr);
  DisposeMovie(qt, flat);
  DisposeMovie(qt, movie);
  Props again = Probe(dir / "flattened.mov");
  EXPECT_EQ(again[Stream(0, "codec_name")], p[Stream(0, "codec_name")]);
  EXPECT_EQ(again[Stream(0, "nb_frames")], p[Stream(0, "nb_frames")]);
  EXPECT_EQ(again[Stream(0, "duration")], p[Stream(0, "duration")]);
  EXPECT_EQ(again[Stream(0, "start_time")], p[Stream(0, "start_time")]);
  // Equal hashes mean that flattening copied the samples byte for byte, whatever it did to the
  // tables around them.
  EXPECT_EQ(PacketHashes(dir / "flattened.mov"), PacketHashes(path));
}

INSTANTIATE_TEST_SUITE_P(
    Ffmpeg, PeerFiles,
    ::testing::Values(
        PeerFile{"rawvideo", Join(kVideoSource, {"-c:v", "rawvideo", "-pix_fmt", "rgb24"}),
                 VideoMediaType, FourCC("raw "), 10, 32, 24, 0, 0, 0},
        PeerFile{"png", Join(kVideoSource, {"-c:v", "png"}), VideoMediaType, FourCC("png "), 10, 32,
                 24, 0, 0, 0},
        PeerFile{"mjpeg", Join(kVideoSource, {"-c:v", "mjpeg"}), VideoMediaType, FourCC("jpeg"), 10,
                 32, 24, 0, 0, 0},
        PeerFile{"pcm", Join(kSoundSource, {"-c:a", "pcm_s16le"}), SoundMediaType, FourCC("sowt"),
                 8000, 0, 0, 1, 8000, 0},
        PeerFile{"pcm24", Join(kSoundSource, {"-ac", "2", "-c:a", "pcm_s24le"}), SoundMediaType,
                 FourCC("in24"), 8000, 0, 0, 2, 8000, 0, 6},
        PeerFile{"float", Join(kSoundSource, {"-ac", "2", "-c:a", "pcm_f32le"}), SoundMediaType,
                 FourCC("fl32"), 8000, 0, 0, 2, 8000, 0, 8},
        PeerFile{"editlist", {}, VideoMediaType, FourCC("raw "), 10, 32, 24, 0, 0, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

// Key frames: the sync sample table of an ffmpeg file, as searches see it.
TEST_F(MovieFileTest, SyncSamplesOfPeerFilesMatchTheirKeyFrames) {
  if (!HavePeerTools()) GTEST_SKIP() << kNoPeers;
  std::string path = dir / "keys.mov";
  // A key frame at least every 3 frames: of the 10 frames these are 0, 3, 6 and 9, the 4 times
  // expected below.
  ASSERT_TRUE(Ffmpeg(Join(kVideoSource, {"-c:v", "mpeg4", "-g", "3", path})));
  // Qualified with the namespace because testing::Test has a private member named Run, which would
  // hide the free function inside a test body.
  ProgramResult packets = test::Run({"ffprobe", "-v", "error", "-select_streams", "v",
                                     "-show_entries", "packet=pts,flags", "-of", "csv=p=0", path});
  ASSERT_EQ(packets.status, 0);
  std::vector<TimeValue> keyTimes;  // media units
  std::istringstream lines(packets.output);
  std::string line;
  while (std::getline(lines, line)) {
    size_t comma = line.find(',');
    // A line is the time, a comma and the flags, which begin with K for a key frame.
    if (comma != std::string::npos && line[comma + 1] == 'K')
      keyTimes.push_back(std::stoi(line.substr(0, comma)));
  }
  ASSERT_EQ(keyTimes.size(), 4u);

  Movie movie = Open(path);
  ASSERT_NE(movie, nullptr);
  Track track = GetMovieIndTrack(qt, movie, 1);
  std::vector<TimeValue> found;
  TimeValue time = 0, duration = 0;
  int16_t flags = nextTimeSyncSample | nextTimeEdgeOK;  // the first one may start at 0
  for (;;) {
    // `time` is where the search starts and also where its result goes, so every round continues
    // from the key frame found last. A negative time means that there are no more.
    GetTrackNextInterestingTime(qt, track, flags, time, 0x10000, &time, &duration);
    if (time < 0) break;
    found.push_back(TrackTimeToMediaTime(qt, time, track));
    // Without the edge flag the sample at the current time no longer counts, so the search moves
    // on instead of finding the same key frame again.
    flags = nextTimeSyncSample;
  }
  EXPECT_EQ(found, keyTimes);
  DisposeMovie(qt, movie);
}

// 64-bit chunk offsets read as the 32-bit ones do.
TEST_F(MovieFileTest, WideChunkOffsetsAreRead) {
  std::string path = dir / "co64.mov";
  WriteSampleMovie(path);
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  std::string stbl = "moov/trak/mdia/minf/stbl";
  Place stco = Find(bytes, stbl + "/stco");
  ASSERT_NE(stco.size, 0u);
  // The count follows 8 bytes of header and 4 of version and flags; the 4-byte offsets start at
  // 16.
  uint32_t count = Get32(bytes, stco.at + 12);
  std::vector<uint8_t> wide = Atom("co64", {0, 0, 0, 0, uint8_t(count >> 24), uint8_t(count >> 16),
                                            uint8_t(count >> 8), uint8_t(count)});
  for (uint32_t i = 0; i < count; ++i) {
    std::vector<uint8_t> entry = {0, 0, 0, 0, 0, 0, 0, 0};
    // Fills only the lower half of the 8-byte entry. The upper four bytes stay 0, so the offset
    // has the same value as before.
    Put32(entry, 4, Get32(bytes, stco.at + 16 + 4 * i));
    wide.insert(wide.end(), entry.begin(), entry.end());
  }
  // Atom wrote the size for the 16 bytes it knew of. The entries were appended afterwards, so the
  // size field must be set again.
  Put32(wide, 0, uint32_t(wide.size()));
  // Four bytes per chunk, as the tables take 16 + 8 * count and 16 + 4 * count bytes.
  size_t grow = wide.size() - stco.size;
  std::vector<Place> parents;  // found before any size changes
  for (const std::string& parent :
       {std::string("moov"), std::string("moov/trak"), std::string("moov/trak/mdia"),
        std::string("moov/trak/mdia/minf"), stbl}) {
    parents.push_back(Find(bytes, parent));
  }
  // Every atom around the table grows by the same amount; with one old size left, its last child
  // would reach past it. The chunk offsets themselves stay right, because the media data lies
  // before the movie atom and does not move.
  for (const Place& p : parents) Put32(bytes, p.at, uint32_t(p.size + grow));
  bytes.erase(bytes.begin() + ptrdiff_t(stco.at), bytes.begin() + ptrdiff_t(stco.at + stco.size));
  bytes.insert(bytes.begin() + ptrdiff_t(stco.at), wide.begin(), wide.end());
  WriteFileBytes(path, bytes);
  OSErr status = noErr;
  Movie movie = Open(path, &status);
  ASSERT_EQ(status, noErr);
  Handle h = NewHandle(qt, 0);
  // Frame 5 starts at 5 * 60 = 300. Its bytes are found only if the wide offsets were read
  // correctly.
  EXPECT_EQ(GetMediaSample(qt, GetTrackMedia(qt, GetMovieIndTrack(qt, movie, 1)), h, 0, nullptr,
                           5 * 60, nullptr, nullptr, nullptr, nullptr, 1, nullptr, nullptr),
            noErr);
  EXPECT_EQ(BytesOf(qt, h), std::vector<uint8_t>(32 * 24 * 3, 5));
  DisposeHandle(qt, h);
  DisposeMovie(qt, movie);
}

template <typename Header>
int Widen(standin::Atom& atom) {
  // The cast gives null for atoms of another type, which are left as they are and counted as 0.
  auto* header = dynamic_cast<Header*>(&atom);
  if (header != nullptr) header->header.version = 1;
  return header != nullptr ? 1 : 0;
}

// Gives every header that has a version 1 (64-bit times) that version;
// counts them.
int WidenHeaders(standin::Atom& atom) {
  int widened = Widen<standin::MvhdAtom>(atom) + Widen<standin::TkhdAtom>(atom) +
                Widen<standin::MdhdAtom>(atom) + Widen<standin::ElstAtom>(atom);
  if (auto* container = dynamic_cast<standin::ContainerAtom*>(&atom)) {
    // Goes down through all containers, so the headers inside every track and its media are
    // reached from the movie atom.
    for (auto& child : container->children) widened += WidenHeaders(*child);
  }
  return widened;
}

// Writers of long movies use version 1 headers: the same movie opens from
// them, and the peers read the same streams.
TEST_F(MovieFileTest, VersionOneHeadersOpenAsTheSameMovie) {
  std::string narrow = dir / "narrow.mov", wide = dir / "wide.mov";
  WriteSampleMovie(narrow);
  std::vector<uint8_t> bytes = ReadFileBytes(narrow);
  Place moov = Find(bytes, "moov");
  // The steps below cut the file off where the movie atom begins and write a new one there. That
  // works only if nothing follows the old atom.
  ASSERT_EQ(moov.at + moov.size, bytes.size()) << "the movie comes after its media data";
  standin::ContainerAtom movieAtom(FourCC("moov"));
  // The reader starts behind the 8-byte header and covers just the children; the container they
  // are put into was made by hand on the line before.
  standin::AtomReader reader(&bytes[moov.at + 8], moov.size - 8);
  ASSERT_TRUE(standin::ParseChildren(reader, 1, movieAtom).ok());
  EXPECT_EQ(WidenHeaders(movieAtom), 1 + 2 * 3) << "mvhd, and tkhd, mdhd and elst of two tracks";
  // Drops the old movie atom, and the writer then appends the wider one to the same vector. The
  // bytes in front do not move, so the chunk offsets inside the movie stay valid.
  bytes.resize(moov.at);
  standin::AtomWriter writer(bytes);
  movieAtom.Write(writer);
  WriteFileBytes(wide, bytes);
  // The version is the first byte after the atom's header. This makes sure that the written file
  // really has the wide form.
  EXPECT_EQ(bytes[Find(bytes, "moov/trak/mdia/mdhd").at + 8], 1);

  Movie a = Open(narrow), b = Open(wide);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetMovieTimeScale(qt, b), GetMovieTimeScale(qt, a));
  EXPECT_EQ(GetMovieDuration(qt, b), GetMovieDuration(qt, a));
  ASSERT_EQ(GetMovieTrackCount(qt, b), GetMovieTrackCount(qt, a));
  for (int32_t i = 1; i <= GetMovieTrackCount(qt, a); ++i) {
    Track ta = GetMovieIndTrack(qt, a, i), tb = GetMovieIndTrack(qt, b, i);
    EXPECT_EQ(GetTrackID(qt, tb), GetTrackID(qt, ta));
    EXPECT_EQ(GetMediaTimeScale(qt, GetTrackMedia(qt, tb)),
              GetMediaTimeScale(qt, GetTrackMedia(qt, ta)));
    EXPECT_EQ(GetMediaDuration(qt, GetTrackMedia(qt, tb)),
              GetMediaDuration(qt, GetTrackMedia(qt, ta)));
    // Edits are compared one by one in duration, media time and rate. The sample movie has an
    // empty edit in front of each track, so the mark for "no media" has to survive in the 64-bit
    // form as well.
    ASSERT_EQ(GetTrackEditCount(qt, tb), GetTrackEditCount(qt, ta));
    for (int32_t e = 1; e <= GetTrackEditCount(qt, ta); ++e) {
      TimeValue da = 0, db = 0, ma = 0, mb = 0;
      Fixed ra = 0, rb = 0;
      EXPECT_EQ(GetTrackEdit(qt, ta, e, &da, &ma, &ra), noErr);
      EXPECT_EQ(GetTrackEdit(qt, tb, e, &db, &mb, &rb), noErr);
      EXPECT_EQ(std::make_tuple(db, mb, rb), std::make_tuple(da, ma, ra))
          << "track " << i << " edit " << e;
    }
  }
  DisposeMovie(qt, b);
  DisposeMovie(qt, a);
  if (!HavePeerTools()) GTEST_SKIP() << kNoPeers;
  EXPECT_EQ(PacketHashes(wide), PacketHashes(narrow));
  Props pa = Probe(narrow), pb = Probe(wide);
  for (const char* key :
       {"format.duration", "streams.stream.0.start_time", "streams.stream.1.start_time"}) {
    // Two values that are both absent would be equal, so the first file must really have them.
    EXPECT_FALSE(pa[key].empty()) << key;
    EXPECT_EQ(pb[key], pa[key]) << key;
  }
}

// ---------------------------------------------------------------- bad input

struct Damage {
  const char* what;
  // Changes the file's bytes in place, and may shorten them. It is a function pointer, so the
  // lambdas of the table capture nothing and find their atoms anew with Find.
  void (*apply)(std::vector<uint8_t>& b);
  OSErr expected = movieFileCorrupt;
};

// Leads to the first track, the video. In these tables bytes 8 to 11 are version and flags. The
// count is at 12, except in stsz, which has the constant sample size at 12 and the count at 16.
// The first stsc entry has its first chunk at 16, samples per chunk at 20 and description number
// at 24.
constexpr const char* kStbl = "moov/trak/mdia/minf/stbl/";

// Each row breaks one thing in a good file. In elst entries of 12 bytes start at 16; the first is
// the empty second, so 32 is the media time of the second one. In dref the first entry starts at
// 16, and 11 bytes on is the last byte of its flags, where 1 means "the media is in this file".
const Damage kDamages[] = {
    {"empty file", [](auto& b) { b.clear(); }, noMovieFound},
    {"not a movie",
     [](auto& b) {
       // A fixed pattern, so every run sees the same bytes. The first four are 11, 48, 85 and 122,
       // which read as an atom size of over 187 million, far past the end.
       for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 37 + 11);
     }},
    {"truncated before the movie", [](auto& b) { b.resize(b.size() / 2); }},
    {"truncated inside the movie", [](auto& b) { b.resize(Find(b, "moov").at + 40); }},
    {"movie size past the end", [](auto& b) { Put32(b, Find(b, "moov").at, 0x7FFFFFF0); }},
    {"64-bit size past the end",
     [](auto& b) {
       size_t at = Find(b, "mdat").at;
       Put32(b, at, 1);  // size 1: the next 8 bytes hold the size, here the media bytes
     }},
    {"atom size below 8", [](auto& b) { Put32(b, Find(b, std::string(kStbl) + "stsz").at, 4); }},
    {"child past its parent",
     [](auto& b) { Put32(b, Find(b, "moov/trak").at, Find(b, "moov").size); }},
    {"no movie header", [](auto& b) { std::memcpy(&b[Find(b, "moov/mvhd").at + 4], "xxxx", 4); }},
    {"time scale 0", [](auto& b) { Put32(b, Find(b, "moov/mvhd").at + 20, 0); }},
    {"absurd size count",
     [](auto& b) { Put32(b, Find(b, std::string(kStbl) + "stsz").at + 16, 0x7FFFFFFF); },
     movieFileTooLarge},
    {"absurd constant size",
     [](auto& b) { Put32(b, Find(b, std::string(kStbl) + "stsz").at + 12, 0x40000000); },
     movieFileTooLarge},
    {"absurd time count",
     [](auto& b) { Put32(b, Find(b, std::string(kStbl) + "stts").at + 12, 0x10000000); }},
    {"times disagree with sizes",
     [](auto& b) { Put32(b, Find(b, std::string(kStbl) + "stts").at + 16, 3); }},
    {"chunks disagree with sizes",
     [](auto& b) { Put32(b, Find(b, std::string(kStbl) + "stsc").at + 20, 2); }},
    {"first chunk not 1",
     [](auto& b) { Put32(b, Find(b, std::string(kStbl) + "stsc").at + 16, 2); }},
    {"missing description",
     [](auto& b) { Put32(b, Find(b, std::string(kStbl) + "stsc").at + 24, 9); }},
    {"chunk past the end",
     [](auto& b) { Put32(b, Find(b, std::string(kStbl) + "stco").at + 16, 0x7FFFFFF0); }},
    {"absurd chunk count",
     [](auto& b) { Put32(b, Find(b, std::string(kStbl) + "stco").at + 12, 0x3FFFFFFF); }},
    {"absurd description count",
     [](auto& b) { Put32(b, Find(b, std::string(kStbl) + "stsd").at + 12, 0x7FFFFFFF); }},
    {"description past its table",
     [](auto& b) { Put32(b, Find(b, std::string(kStbl) + "stsd").at + 16, 0x1000); }},
    {"absurd edit count",
     [](auto& b) { Put32(b, Find(b, "moov/trak/edts/elst").at + 12, 0x7FFFFFFF); }},
    {"edit past the media",
     [](auto& b) { Put32(b, Find(b, "moov/trak/edts/elst").at + 32, 0x7FFFFFF0); }},
    {"track ID 0", [](auto& b) { Put32(b, Find(b, "moov/trak/tkhd").at + 20, 0); }},
    {"media data in another file",
     [](auto& b) { b[Find(b, "moov/trak/mdia/minf/dinf/dref").at + 16 + 11] = 0; }, invalidDataRef},
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

class DamagedFiles : public MovieFileTest, public ::testing::WithParamInterface<Damage> {};

// Opens a file with one row's damage. The call must give the status of the row and no movie, where
// a crash or a half-built movie would be the wrong result.
TEST_P(DamagedFiles, FailToOpenWithAStatus) {
  std::string path = dir / "damaged.mov";
  WriteSampleMovie(path);
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // If Find did not know its way through the sample file it would return offset 0, and the rows
  // would overwrite the start of the file instead of their tables. This stops the test before
  // that.
  ASSERT_NE(Find(bytes, std::string(kStbl) + "stsz").size, 0u);
  GetParam().apply(bytes);
  WriteFileBytes(path, bytes);
  OSErr status = noErr;
  Movie movie = Open(path, &status);
  EXPECT_EQ(status, GetParam().expected) << GetParam().what;
  EXPECT_EQ(movie, nullptr);
  if (movie) DisposeMovie(qt, movie);
}

INSTANTIATE_TEST_SUITE_P(BadInput, DamagedFiles, ::testing::ValuesIn(kDamages),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c) {
                             // Test names may have only letters, digits and underscores, so
                             // "64-bit size past the end" becomes 64bitsizepasttheend. Two rows
                             // must still differ once their spaces and signs are gone.
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST_F(MovieFileTest, DeepNestingFails) {
  std::vector<uint8_t> inner;
  // Built from the inside out: each round wraps the atoms so far in another 8-byte header. The 40
  // levels take 320 bytes and every size among them is correct, so the parser meets no bad size on
  // its way down.
  for (int i = 0; i < 40; ++i) inner = Atom("trak", inner);
  WriteFileBytes(dir / "deep.mov", Atom("moov", inner));
  OSErr status = noErr;
  EXPECT_EQ(Open(dir / "deep.mov", &status), nullptr);
  EXPECT_EQ(status, movieFileCorrupt);
}

TEST_F(MovieFileTest, ExtremeTimeScalesStayInRange) {
  std::string path = dir / "scales.mov";
  WriteSampleMovie(path);
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // The time scale is 20 bytes into both headers, after the atom header, version and flags and two
  // 32-bit dates.
  Put32(bytes, Find(bytes, "moov/mvhd").at + 20, 1);                     // movie: 1 unit a second
  Put32(bytes, Find(bytes, "moov/trak/mdia/mdhd").at + 20, 0x7FFFFFFF);  // media: as fine as can be
  WriteFileBytes(path, bytes);
  OSErr status = noErr;
  Movie movie = Open(path, &status);
  ASSERT_EQ(status, noErr);
  Track video = GetMovieIndTrack(qt, movie, 1);
  // Converting between such scales can exceed 32 bits, and an overflow would show as a negative
  // time. The test asks only for that, not for exact values.
  EXPECT_GE(GetTrackDuration(qt, video), 0);
  TimeValue next = 0, duration = 0;
  GetTrackNextInterestingTime(qt, video, nextTimeMediaSample | nextTimeEdgeOK, 0, 0x10000, &next,
                              &duration);
  EXPECT_GE(duration, 0);
  // At 1 unit a second the movie lasts 1200 seconds. In the new scale this would be 1200 *
  // 0x7FFFFFFF units, far more than a TimeValue can hold.
  SetMovieTimeScale(qt, movie, 0x7FFFFFFF);
  EXPECT_GE(GetMovieDuration(qt, movie), 0);
  DisposeMovie(qt, movie);
}

TEST_F(MovieFileTest, UnknownAtomsAreNotFatal) {
  std::string path = dir / "extra.mov";
  WriteSampleMovie(path);
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // A top-level atom of no known type, and one inside the first track.
  std::vector<uint8_t> junk = Atom("junk", {1, 2, 3, 4, 5});
  Place trak = Find(bytes, "moov/trak");
  Place moov = Find(bytes, "moov");
  // Both parents of the new atom must grow by its 13 bytes before it goes in, or the track would
  // end in front of it.
  Put32(bytes, moov.at, uint32_t(moov.size + junk.size()));
  Put32(bytes, trak.at, uint32_t(trak.size + junk.size()));
  // Placed at the end of the first track. The media data is in front of the movie, so this
  // insertion does not disturb the chunk offsets. The copy appended next lies outside the movie,
  // at the top level.
  bytes.insert(bytes.begin() + ptrdiff_t(trak.at + trak.size), junk.begin(), junk.end());
  bytes.insert(bytes.end(), junk.begin(), junk.end());
  WriteFileBytes(path, bytes);
  OSErr status = noErr;
  Movie movie = Open(path, &status);
  ASSERT_EQ(status, noErr);
  EXPECT_EQ(GetMovieTrackCount(qt, movie), 2);
  // A rewrite keeps the unknown atom of the track.
  FSSpec fileLocation = FileLocation(qt, dir / "kept.mov");
  Movie flat = FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &fileLocation, FourCC("TVOD"),
                                0, 0x90000000u);
  ASSERT_NE(flat, nullptr);
  DisposeMovie(qt, flat);
  DisposeMovie(qt, movie);
  std::vector<uint8_t> kept = ReadFileBytes(dir / "kept.mov");
  Place keptJunk = Find(kept, "moov/trak/junk");
  // The whole atom is compared, header and payload, so it must come out byte for byte as it went
  // in.
  ASSERT_NE(keptJunk.size, 0u);
  EXPECT_EQ(std::vector<uint8_t>(kept.begin() + ptrdiff_t(keptJunk.at),
                                 kept.begin() + ptrdiff_t(keptJunk.at + keptJunk.size)),
            junk);
}

}  // namespace
}  // namespace zelkqt::test

namespace zelkqt::test {
namespace {

// Random damage to the movie atom: whatever opens must also read and
// flatten without going outside its data; the rest fails with a status.
TEST_F(MovieFileTest, RandomDamageNeverGoesPastTheData) {
  std::string good = dir / "good.mov";
  WriteSampleMovie(good);
  const std::vector<uint8_t> original = ReadFileBytes(good);
  Place moov = Find(original, "moov");
  ASSERT_NE(moov.size, 0u);
  // A fixed seed makes every run damage the same bytes, so a failing round can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, and the remainders taken below
    // depend on them. Dropping eight bits avoids that.
    return seed >> 8;
  };
  int opened = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = original;
    int changes = 1 + int(next() % 4);
    for (int c = 0; c < changes; ++c) {
      // Stays behind the 8-byte header of the movie atom, so its own size and type remain intact
      // and the damage falls on what is inside.
      size_t at = moov.at + 8 + next() % (moov.size - 8);
      // Three kinds of change: a random byte, one flipped bit, and a byte set to an extreme, which
      // easily turns counts and sizes into very large ones or 0.
      switch (next() % 3) {
        case 0:
          bytes[at] = uint8_t(next());
          break;
        case 1:
          bytes[at] ^= uint8_t(1u << (next() % 8));
          break;
        case 2:
          bytes[at] = (next() % 2) ? 0xFF : 0x00;
          break;
      }
    }
    std::string path = dir / "fuzz.mov";
    WriteFileBytes(path, bytes);
    OSErr status = noErr;
    Movie movie = Open(path, &status);
    if (movie == nullptr) {
      // No movie is a fine result for a damaged file, but the caller must be told why.
      EXPECT_NE(status, noErr);
      continue;
    }
    ++opened;
    Handle h = NewHandle(qt, 0);
    for (int32_t i = 1; i <= GetMovieTrackCount(qt, movie); ++i) {
      Media media = GetTrackMedia(qt, GetMovieIndTrack(qt, movie, i));
      TimeValue duration = GetMediaDuration(qt, media);
      // Takes about eight samples spread over the media: for 600 units the step is 85, giving 0,
      // 85 and so on up to 595. The step is at least 1, or a media shorter than 7 units would
      // never end the loop.
      for (TimeValue t = 0; t < duration; t += std::max<TimeValue>(1, duration / 7)) {
        // The status is not looked at, because a damaged table may well make a read fail. What
        // counts is that each read comes back.
        GetMediaSample(qt, media, h, 0, nullptr, t, nullptr, nullptr, h, nullptr, 1, nullptr,
                       nullptr);
      }
      GetMediaSampleDescription(qt, media, 1, h);
    }
    DisposeHandle(qt, h);
    FSSpec fileLocation = FileLocation(qt, dir / "fuzz-flat.mov");
    // Flattening reads all the tables and samples of the movie once more. It may fail, and only a
    // movie that it returns has to be disposed of.
    if (Movie flat = FlattenMovieData(qt, movie, 65, &fileLocation, FourCC("TVOD"), 0, 0x90000000u))
      DisposeMovie(qt, flat);
    DisposeMovie(qt, movie);
  }
  // If no damaged file opened, the reading and flattening above would never have run and the test
  // would prove little.
  EXPECT_GT(opened, 0) << "some damage (names, times) leaves a readable movie";
}

}  // namespace
}  // namespace zelkqt::test
