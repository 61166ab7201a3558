#include "movie_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "atoms.h"
#include "movie_atoms.h"

namespace zelkqt::standin {
namespace {

// Largest movie atom read into memory (bytes); larger ones are refused.
constexpr uint64_t kMaxMovieAtomBytes = 256u << 20;

// ---------------------------------------------------------------- reading

// Reads the header of the top-level atom at `pos`.
Status ReadTopLevelHeader(const FileSource& file, uint64_t pos, AtomHeader* header) {
  uint8_t bytes[kLongestAtomHeader];
  uint64_t space = file.Size() - pos;
  uint32_t available = uint32_t(std::min<uint64_t>(space, sizeof bytes));
  if (!file.Read(pos, available, bytes)) return ioErr;
  AtomReader r(bytes, available);
  return ReadAtomHeader(r, space, header);
}

// Parses the movie atom whose header is `header`, at `pos`.
Status ReadMovieAtom(const FileSource& file, uint64_t pos, const AtomHeader& header,
                     std::unique_ptr<ContainerAtom>* moov) {
  uint64_t payload = header.payloadBytes();
  if (payload > kMaxMovieAtomBytes) return movieFileTooLarge;
  Bytes bytes(static_cast<size_t>(payload));
  if (!file.Read(pos + header.headerBytes, uint32_t(payload), bytes.data())) return ioErr;
  auto atom = std::make_unique<ContainerAtom>(header.type);
  AtomReader reader(bytes.data(), bytes.size());
  Status status = ParseChildren(reader, 1, *atom);
  if (!status.ok()) return status;
  *moov = std::move(atom);
  return noErr;
}

// Walks the file's top-level atoms for its one movie atom; the media data
// and all else stay on disk.
Status FindMovieAtom(const FileSource& file, std::unique_ptr<ContainerAtom>* moov) {
  uint64_t size = file.Size();
  for (uint64_t pos = 0; size - pos >= 8;) {  // fewer bytes: strays after the last atom
    AtomHeader header;
    Status status = ReadTopLevelHeader(file, pos, &header);
    if (!status.ok()) return status;
    if (header.type == FourCC("moov")) {
      if (*moov) return movieFileCorrupt;  // two movies: which one is meant is unclear
      status = ReadMovieAtom(file, pos, header, moov);
      if (!status.ok()) return status;
    }
    pos += header.size;
  }
  return *moov ? Status() : Status(noMovieFound);
}

// ---------------------------------------------------------------- writing

// The tracks the file holds: those with media, or only the enabled ones.
std::vector<TrackOut> TracksToWrite(const MovieState& movie, const WriteOptions& options) {
  std::vector<TrackOut> tracks;
  for (const auto& track : movie.tracks) {
    if (!track->media || (options.activeTracksOnly && !track->enabled)) continue;
    tracks.push_back(TrackOut{track.get(), ChunksOf(*track->media)});
  }
  return tracks;
}

// Places the chunks one after another from `base`, the first byte of media data.
void LayOutChunks(std::vector<TrackOut>& tracks, uint64_t base) {
  for (TrackOut& t : tracks) {
    for (ChunkOut& chunk : t.chunks) {
      chunk.offset = base;
      base += chunk.bytes;
    }
  }
}

Bytes AtomBytes(const Atom& atom) {
  Bytes bytes;
  AtomWriter w(bytes);
  atom.Write(w);
  return bytes;
}

// What is written around the media data, in memory.
struct FileParts {
  Bytes ftyp, moov, mdatHeader;
  bool movieFirst = false;
};

bool WriteAll(FILE* f, const Bytes& bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

Status WriteMediaData(FILE* f, const std::vector<TrackOut>& tracks, uint64_t total,
                      const std::function<void(uint64_t, uint64_t)>& progress) {
  Bytes buffer;
  uint64_t done = 0;
  for (const TrackOut& t : tracks) {
    for (const ChunkOut& chunk : t.chunks) {
      for (const SampleRun& piece : chunk.pieces) {
        uint64_t left = uint64_t(piece.count) * piece.size;
        uint64_t at = piece.offset;
        while (left > 0) {
          uint32_t n = uint32_t(std::min<uint64_t>(left, kChunkBytes));
          buffer.resize(n);
          if (!piece.source || !piece.source->Read(at, n, buffer.data())) return ioErr;
          if (!WriteAll(f, buffer)) return ioErr;
          done += n;
          if (progress) progress(done, total);
          at += n;
          left -= n;
        }
      }
    }
  }
  return noErr;
}

// ftyp, then moov and media data in the order asked for.
Status WriteParts(FILE* f, const FileParts& parts, const std::vector<TrackOut>& tracks,
                  uint64_t mediaBytes, const WriteOptions& options) {
  bool ok = WriteAll(f, parts.ftyp);
  if (ok && parts.movieFirst) ok = WriteAll(f, parts.moov);
  ok = ok && WriteAll(f, parts.mdatHeader);
  Status status = ok ? WriteMediaData(f, tracks, mediaBytes, options.progress) : Status(ioErr);
  if (status.ok() && !parts.movieFirst && !WriteAll(f, parts.moov)) status = ioErr;
  return status;
}

struct WriteFaults {
  int remaining = 0;
  OSErr code = noErr;
};
WriteFaults& Faults() {
  static WriteFaults faults;
  return faults;
}

// A rewritten file keeps the permission bits it had.
void KeepModeOf(const std::string& path, FILE* replacement) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) ::fchmod(::fileno(replacement), st.st_mode & 07777);
}

// A fault the test controls asked for, taken by one write.
Status TakeWriteFault() {
  if (Faults().remaining <= 0) return noErr;
  --Faults().remaining;
  return Faults().code;
}

}  // namespace

void FailNextMovieFileWrites(int count, OSErr code) { Faults() = {count, code}; }

Status ReadMovieFile(const std::string& path, std::unique_ptr<MovieState>* out) {
  out->reset();
  std::shared_ptr<FileSource> file = FileSource::Open(path);
  if (!file) return fnfErr;
  std::unique_ptr<ContainerAtom> moov;
  Status status = FindMovieAtom(*file, &moov);
  if (!status.ok()) return status;
  auto movie = std::make_unique<MovieState>();
  status = MovieFromAtom(*moov, file, *movie);
  if (!status.ok()) return status;
  *out = std::move(movie);
  return noErr;
}

Status WriteMovieFile(const MovieState& movie, const std::string& path,
                      const WriteOptions& options) {
  std::vector<TrackOut> tracks = TracksToWrite(movie, options);
  uint64_t mediaBytes = 0;
  for (const TrackOut& t : tracks) {
    for (const ChunkOut& chunk : t.chunks) mediaBytes += chunk.bytes;
  }
  FileParts parts;
  parts.ftyp = AtomBytes(FtypAtom());
  AtomWriter(parts.mdatHeader).Header(FourCC("mdat"), mediaBytes);
  uint64_t mediaStart = parts.ftyp.size() + parts.mdatHeader.size();
  bool wideOffsets = mediaStart + mediaBytes > UINT32_MAX;
  if (options.movieFirst) {
    // The movie's size does not depend on the offsets, only on their width.
    LayOutChunks(tracks, 0);
    uint64_t moovSize = AtomBytes(*MovieAtom(movie, tracks, wideOffsets)).size();
    wideOffsets = wideOffsets || mediaStart + moovSize + mediaBytes > UINT32_MAX;
    moovSize = AtomBytes(*MovieAtom(movie, tracks, wideOffsets)).size();
    LayOutChunks(tracks, mediaStart + moovSize);
  } else {
    LayOutChunks(tracks, mediaStart);
  }
  parts.moov = AtomBytes(*MovieAtom(movie, tracks, wideOffsets));
  parts.movieFirst = options.movieFirst;

  // The file is replaced only once the new one is complete, and never when
  // it or the folder the new one is written in is read-only.
  std::string temp = path + ".writing";
  Status access = WriteAccess(path);
  if (access.ok()) access = WriteAccess(temp);
  if (!access.ok()) return access;
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return ioErr;
  KeepModeOf(path, f);
  Status status = WriteParts(f, parts, tracks, mediaBytes, options);
  if (std::fclose(f) != 0 && status.ok()) status = ioErr;
  if (status.ok()) status = TakeWriteFault();
  if (status.ok() && std::rename(temp.c_str(), path.c_str()) != 0) status = ioErr;
  if (!status.ok()) ::unlink(temp.c_str());
  return status;
}

}  // namespace zelkqt::standin
