/*
 * Implements the in-memory model: memory handles, byte sources for samples, user data lists, and
 * the time and copy logic of media, tracks and movies. Handles live in one process-wide set, and
 * the handle functions first look a handle up there. Sources read byte ranges from memory or a
 * file; the appending kind writes an open-ended media data atom on opening and puts samples after
 * it. Durations and positions are not stored but summed from sample runs and edits on each call.
 * Copies are built from movie to track to media, with the back pointers set to the new objects.
 */
#include "model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_set>

namespace zelkqt::standin {

// ---------------------------------------------------------------- handles

namespace {
// Holds every live record. A record enters in NewHandle and leaves in DisposeHandle, and
// membership is the test of whether a handle is valid.
std::unordered_set<HandleRecord*>& Handles() {
  static std::unordered_set<HandleRecord*> handles;
  return handles;
}
}  // namespace

// Gives nullptr when memory runs out or HeapAllocationFails says so. Without `clear` the bytes are
// left uninitialised.
Handle NewHandle(uint32_t size, bool clear) {
  if (HeapAllocationFails()) return nullptr;
  auto record = std::make_unique<HandleRecord>();
  // One spare byte keeps an empty handle's master pointer valid.
  record->bytes =
      static_cast<char*>(clear ? std::calloc(size_t(size) + 1, 1) : std::malloc(size_t(size) + 1));
  if (record->bytes == nullptr) return nullptr;
  record->size = size;
  HandleRecord* raw = record.release();
  Handles().insert(raw);
  // The handle is the address of the record's `bytes` field, and FindHandle casts it straight back
  // to the record. This needs `bytes` to stay the first member of HandleRecord.
  return &raw->bytes;
}

// The pointer is looked up and not read through, so null or an address that is no live record
// gives nullptr.
HandleRecord* FindHandle(Handle h) {
  auto* record = reinterpret_cast<HandleRecord*>(h);
  return Handles().count(record) ? record : nullptr;
}

// A block may move when resized, so a pointer taken from `*h` before the call must be fetched
// again; the handle itself stays the same. On any error the old block and size are kept.
Status SetHandleSize(Handle h, uint32_t size) {
  HandleRecord* record = FindHandle(h);
  if (record == nullptr) return nilHandleErr;
  if (record->locks > 0 && size > record->size) return memFullErr;  // a locked block cannot move
  // Asked only for growth, so shrinking does not meet a simulated shortage.
  if (size > record->size && HeapAllocationFails()) return memFullErr;
  char* grown = static_cast<char*>(std::realloc(record->bytes, size_t(size) + 1));
  if (grown == nullptr) return memFullErr;
  // Growth is zero-filled whether or not the handle was made with `clear`: going from 3 to 8 bytes
  // clears bytes 3 to 7.
  if (size > record->size) std::memset(grown + record->size, 0, size - record->size);
  record->bytes = grown;
  record->size = size;
  return noErr;
}

Status DisposeHandle(Handle h) {
  HandleRecord* record = FindHandle(h);
  if (record == nullptr) return nilHandleErr;
  Handles().erase(record);
  std::free(record->bytes);
  delete record;
  return noErr;
}

// Replaces the whole content and size of the handle. `data` must not point into the same handle,
// because the resize can move or cut that block before the copy. With size 0 `data` is not read
// and may be null.
Status HandleFromBytes(Handle h, const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return memFullErr;
  Status status = SetHandleSize(h, uint32_t(size));
  if (!status.ok()) return status;
  if (size > 0) std::memcpy(*h, data, size);
  return noErr;
}

size_t LiveHandles() { return Handles().size(); }

size_t LockedHandles() {
  return size_t(std::count_if(Handles().begin(), Handles().end(),
                              [](const HandleRecord* r) { return r->locks > 0; }));
}

// ---------------------------------------------------------------- sources

bool MemorySource::Read(uint64_t offset, uint32_t size, uint8_t* out) const {
  // Comparing with the room left avoids an overflow of `offset + size`. In 12 bytes, offset 10
  // with size 4 fails as 4 > 2, while offset 12 with size 0 succeeds.
  if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
  if (size > 0) std::memcpy(out, bytes_.data() + offset, size);
  return true;
}

// Returns where the new data begins, which is the offset to pass to Read later.
uint64_t MemorySource::Append(const uint8_t* data, size_t size) {
  uint64_t at = bytes_.size();
  bytes_.insert(bytes_.end(), data, data + size);
  return at;
}

namespace {

// Reads `size` bytes at `offset` of an open file of `fileSize` bytes; false
// for a range outside the file or a failed read.
bool ReadFileRange(int fd, uint64_t fileSize, uint64_t offset, uint32_t size, uint8_t* out) {
  if (offset > fileSize || size > fileSize - offset) return false;
  uint32_t done = 0;
  while (done < size) {
    // pread64 may deliver less than asked, hence the loop. It takes an explicit offset and leaves
    // the file position alone, so reads do not disturb each other.
    ssize_t n = ::pread64(fd, out + done, size - done, off64_t(offset + done));
    // 0 means the file has become shorter than `fileSize`; treating it as an error also keeps the
    // loop from running forever. `out` may be partly filled by then.
    if (n <= 0) return false;
    done += uint32_t(n);
  }
  return true;
}

// access() alone lets root write anything; the mode's write bits hold for
// every user.
OSErr EntryWriteAccess(const std::string& path, const struct stat& st) {
  if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return wrPermErr;
  return noErr;
}

}  // namespace

// An existing entry is judged by its own rights, a missing one by those of the folder it would be
// created in. fnfErr means that this folder does not exist either.
OSErr WriteAccess(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return EntryWriteAccess(path, st);
  size_t slash = path.find_last_of('/');
  // A bare "a.mov" gives ".", "/a.mov" gives "/" and "/x/a.mov" gives "/x". The inner choice keeps
  // the slash for the root, which would otherwise become an empty path.
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fnfErr;
  return EntryWriteAccess(folder, st);
}

std::shared_ptr<FileSource> FileSource::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Only regular files are accepted: the size is needed for the range check and reads go to
  // arbitrary offsets, which a pipe or device does not offer in general.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  auto source = std::shared_ptr<FileSource>(new FileSource);
  // From here the source owns the descriptor and its destructor closes it; the error paths above
  // must close it themselves.
  source->fd_ = fd;
  // The size is taken once, so bytes added to the file later are outside the readable range.
  source->size_ = uint64_t(st.st_size);
  return source;
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileSource::Read(uint64_t offset, uint32_t size, uint8_t* out) const {
  return ReadFileRange(fd_, size_, offset, size, out);
}

// The file must exist, as it is not created here. Opening already changes it: the atom header is
// written at once, before any sample arrives.
std::shared_ptr<AppendFileSource> AppendFileSource::Open(const std::string& path) {
  // Checked ahead of open because root can open a file for writing even when its mode has no write
  // bits.
  if (WriteAccess(path) != noErr) return nullptr;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  auto source = std::shared_ptr<AppendFileSource>(new AppendFileSource);
  source->fd_ = fd;
  source->size_ = uint64_t(st.st_size);
  // An empty file becomes a movie file; either way a media data atom of
  // size 0 (to the end of the file) takes the samples.
  Bytes start;
  // The first atom is 20 bytes long, as its leading size says. In a new file the media data header
  // is therefore at offset 20 and samples start at 28; in a file of 1000 bytes they start at 1008.
  if (source->size_ == 0) {
    start = {0,   0,   0,    20,   'f',  't',  'y', 'p', 'q', 't',
             ' ', ' ', 0x20, 0x05, 0x03, 0x00, 'q', 't', ' ', ' '};
  }
  Bytes mdat = {0, 0, 0, 0, 'm', 'd', 'a', 't'};
  start.insert(start.end(), mdat.begin(), mdat.end());
  uint64_t ignored;
  // Going through Append moves `size_` past the header, so the next Append lands right behind it.
  // On failure the source is released, which closes the file.
  if (!source->Append(start.data(), start.size(), &ignored)) return nullptr;
  return source;
}

AppendFileSource::~AppendFileSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool AppendFileSource::Read(uint64_t offset, uint32_t size, uint8_t* out) const {
  return ReadFileRange(fd_, size_, offset, size, out);
}

// `size_` is both the end of the readable range and the place of the next write. It moves on only
// once all bytes are written, so after a failure the next call writes over the partial data, and
// `*offset` is left unset.
bool AppendFileSource::Append(const uint8_t* data, size_t size, uint64_t* offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite64(fd_, data + done, size - done, off64_t(size_ + done));
    if (n <= 0) return false;
    done += size_t(n);
  }
  *offset = size_;
  size_ += size;
  return true;
}

// ---------------------------------------------------------------- user data

int UserDataList::Count(OSType type) const {
  return int(std::count_if(items.begin(), items.end(),
                           [type](const auto& item) { return item.first == type; }));
}

// The index is 1-based. The result points into `items`, so it must not be used after entries are
// added or removed.
Bytes* UserDataList::Find(OSType type, int index) {
  if (index < 1) return nullptr;
  for (auto& item : items) {
    // The index counts down only on entries of the right type, thanks to the order of the two
    // tests. For types A, B, A, asking for A with index 2 passes the first A at 1 and stops at the
    // third entry.
    if (item.first == type && --index == 0) return &item.second;
  }
  return nullptr;
}

OSType UserDataList::NextType(OSType after) const {
  // Types in order of first appearance; 0 starts the iteration.
  bool passed = after == 0;
  std::vector<OSType> seen;
  for (const auto& item : items) {
    // Repeats are skipped, so each type is given once. For entries A, B, A, C the walk is A, B, C,
    // then 0; without the skip the second A would lead back to B and the walk would not end.
    if (std::find(seen.begin(), seen.end(), item.first) != seen.end()) continue;
    seen.push_back(item.first);
    if (passed) return item.first;
    if (item.first == after) passed = true;
  }
  return 0;
}

// ---------------------------------------------------------------- media

TimeValue MediaState::Duration() const {
  // Summed in 64 bits and capped at INT32_MAX, since many long runs can exceed the 32-bit
  // TimeValue.
  int64_t total = 0;
  for (const SampleRun& run : runs) total += int64_t(run.count) * run.duration;
  return TimeValue(std::min<int64_t>(total, INT32_MAX));
}

uint64_t MediaState::SampleCount() const {
  uint64_t total = 0;
  for (const SampleRun& run : runs) total += run.count;
  return total;
}

// Returns the index of the run that covers `t`, or -1 before the start or from the end on; then
// `*runStart` is not written. A run includes its start but not its end: with 10 samples of 100 and
// 5 of 200, time 999 is in run 0, 1000 in run 1, and 2000 gives -1. Runs of zero duration are
// passed over.
int MediaState::RunAt(TimeValue t, TimeValue* runStart) const {
  if (t < 0) return -1;
  int64_t start = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    int64_t end = start + int64_t(runs[i].count) * runs[i].duration;
    if (t < end) {
      if (runStart) *runStart = TimeValue(start);
      return int(i);
    }
    start = end;
  }
  return -1;
}

// Counts each sample that overlaps the range with its full size, even when only part of its time
// is inside.
uint64_t MediaState::DataSize(TimeValue start, TimeValue duration) const {
  if (duration <= 0) return 0;
  int64_t from = start, to = int64_t(start) + duration;
  uint64_t bytes = 0;
  int64_t runStart = 0;
  for (const SampleRun& run : runs) {
    int64_t runEnd = runStart + int64_t(run.count) * run.duration;
    // Leaves out runs that do not touch the range, and runs of zero duration, which would divide
    // by zero below.
    if (run.duration > 0 && runEnd > from && runStart < to) {
      // The first index rounds down and the last, which is exclusive, rounds up. For 10 samples of
      // 100 time units and 50 bytes, start 150 and duration 100 give first 1 and last (250 + 99) /
      // 100 = 3, so two samples and 100 bytes.
      int64_t first = std::max<int64_t>(0, (from - runStart) / run.duration);
      int64_t last =
          std::min<int64_t>(run.count, (to - runStart + run.duration - 1) / run.duration);
      if (last > first) bytes += uint64_t(last - first) * run.size;
    }
    runStart = runEnd;
  }
  return bytes;
}

// ---------------------------------------------------------------- tracks and movies

TimeValue TrackState::Duration() const {
  // Empty edits count as well, so a track's offset is part of its duration.
  int64_t total = 0;
  for (const Edit& e : edits) total += e.duration;
  return TimeValue(std::min<int64_t>(total, INT32_MAX));
}

// The offset is not a field of its own but the length of an empty edit at the front; without one
// it is 0.
TimeValue TrackState::Offset() const {
  return !edits.empty() && edits.front().empty() ? edits.front().duration : 0;
}

// The old leading gap is removed before the new one goes in, so offsets replace each other: 300
// followed by 600 gives 600, not 900. An offset of 0 or less only removes the gap, and a track
// without other edits gets none.
void TrackState::SetOffset(TimeValue offset) {
  if (!edits.empty() && edits.front().empty()) edits.erase(edits.begin());
  if (offset > 0 && !edits.empty()) edits.insert(edits.begin(), Edit{offset, -1, 0});
}

// Disabled tracks count here, unlike in NaturalBounds.
TimeValue MovieState::Duration() const {
  TimeValue longest = 0;
  for (const auto& track : tracks) longest = std::max(longest, track->Duration());
  return longest;
}

// The smallest rectangle from 0, 0 that holds the size of each enabled track; matrices are not
// applied. With no enabled track it is empty.
QDRect MovieState::NaturalBounds() const {
  QDRect bounds{0, 0, 0, 0};
  for (const auto& track : tracks) {
    if (!track->enabled) continue;
    // Track sizes are 16.16 fixed point, so the shift leaves whole pixels: 0x02800000 becomes 640.
    bounds.right = std::max<int16_t>(bounds.right, int16_t(track->width >> 16));
    bounds.bottom = std::max<int16_t>(bounds.bottom, int16_t(track->height >> 16));
  }
  return bounds;
}

// The movie keeps ownership of the track; nullptr means that no track has this id.
TrackState* MovieState::TrackByID(uint32_t id) const {
  for (const auto& track : tracks) {
    if (track->id == id) return track.get();
  }
  return nullptr;
}

// The first two columns are 16.16 fixed point, where 1.0 is 0x10000, but the last column is 2.30,
// where 1.0 is 0x40000000.
MatrixRecord IdentityMatrix() {
  MatrixRecord m{};
  m.matrix[0][0] = 0x10000;
  m.matrix[1][1] = 0x10000;
  m.matrix[2][2] = 0x40000000;
  return m;
}

// QuickTime counts seconds from the start of 1904 and Unix from 1970. The sum is made in 64 bits,
// as it is above the signed 32-bit range, and then stored unsigned.
uint32_t MacTimeNow() {
  constexpr int64_t kSeconds1904To1970 = 2082844800;
  return uint32_t(int64_t(std::time(nullptr)) + kSeconds1904To1970);
}

// Copies all fields and then resets those tied to the original. The copy has no track until the
// caller sets one, as CopyTrack does.
std::unique_ptr<MediaState> CopyMedia(const MediaState& media) {
  auto copy = std::make_unique<MediaState>(media);
  copy->track = nullptr;
  copy->editing = false;
  copy->added = nullptr;  // new samples of the copy go to its own store
  return copy;
}

// Copies field by field, so a field added to TrackState must be added here too or the copy keeps
// its default. The track points to `movie` but is not yet in its list; the caller adds it. The id
// is kept, so the caller must see that it is unique there.
std::unique_ptr<TrackState> CopyTrack(const TrackState& track, MovieState* movie) {
  auto copy = std::make_unique<TrackState>();
  copy->movie = movie;
  copy->id = track.id;
  copy->edits = track.edits;
  if (track.media) {
    copy->media = CopyMedia(*track.media);
    // CopyMedia clears this link; it must lead to the new track, not to the one copied from.
    copy->media->track = copy.get();
  }
  copy->enabled = track.enabled;
  copy->volume = track.volume;
  copy->layer = track.layer;
  copy->alternateGroup = track.alternateGroup;
  copy->width = track.width;
  copy->height = track.height;
  copy->matrix = track.matrix;
  copy->creationTime = track.creationTime;
  copy->modificationTime = track.modificationTime;
  copy->userData = track.userData;
  copy->references = track.references;
  copy->clipRegion = track.clipRegion;
  copy->localization = track.localization;
  copy->hasLocalization = track.hasLocalization;
  copy->otherAtoms = track.otherAtoms;
  return copy;
}

// Fields are listed one by one here too, so a new field of MovieState needs its own line. Track
// ids and `nextTrackID` are copied together, which keeps the numbering of later tracks in step.
std::unique_ptr<MovieState> CopyMovie(const MovieState& movie) {
  auto copy = std::make_unique<MovieState>();
  MovieState& c = *copy;
  c.timeScale = movie.timeScale;
  c.currentTime = movie.currentTime;
  c.selectionStart = movie.selectionStart;
  c.selectionDuration = movie.selectionDuration;
  c.activeStart = movie.activeStart;
  c.activeDuration = movie.activeDuration;
  c.posterTime = movie.posterTime;
  c.previewTime = movie.previewTime;
  c.previewDuration = movie.previewDuration;
  c.matrix = movie.matrix;
  c.rate = movie.rate;
  c.preferredRate = movie.preferredRate;
  c.volume = movie.volume;
  c.preferredVolume = movie.preferredVolume;
  c.playHints = movie.playHints;
  c.active = movie.active;
  c.changed = movie.changed;
  c.creationTime = movie.creationTime;
  c.modificationTime = movie.modificationTime;
  c.nextTrackID = movie.nextTrackID;
  c.userData = movie.userData;
  // A copy is a movie of its own, in memory: new samples do not go into
  // the original's file.
  c.otherAtoms = movie.otherAtoms;
  c.boxSet = movie.boxSet;
  c.box = movie.box;
  // Tracks get the address of the new movie, which stays valid after the return because only the
  // owning pointer moves, not the object.
  for (const auto& track : movie.tracks) c.tracks.push_back(CopyTrack(*track, copy.get()));
  return copy;
}

}  // namespace zelkqt::standin
