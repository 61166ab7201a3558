// Atoms of the QuickTime File Format, one small class per atom type.
//
// Each class has a static Create that checks the payload's size and version
// and limits every count to the bytes present before anything is read;
// atoms of other types are kept byte for byte (RawAtom) so that a rewrite
// loses nothing. All numbers in files are big-endian.
//
// Every atom writes the version and flags it holds, which are the ones it
// was read with: mvhd, tkhd, mdhd and elst of version 1 keep their 64-bit
// times, so a file read and written again says what it said (converting to
// version 0 would cut large values). Atoms made in memory hold version 0,
// whose 32-bit fields take every value the model keeps.
#pragma once

#include <memory>
#include <vector>

#include "model.h"

namespace zelkqt {
// Cell by cell, for the atoms that compare their fields.
inline bool operator==(const MatrixRecord& a, const MatrixRecord& b) {
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      if (a.matrix[row][column] != b.matrix[row][column]) return false;
    }
  }
  return true;
}
}  // namespace zelkqt

namespace zelkqt::standin {

// Bounds-checked big-endian reading of one atom's payload. Every read
// reports whether the bytes were there.
class AtomReader {
 public:
  AtomReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t remaining() const { return size_ - pos_; }
  const uint8_t* here() const { return data_ + pos_; }
  [[nodiscard]] bool U8(uint8_t* v);
  [[nodiscard]] bool U16(uint16_t* v);
  [[nodiscard]] bool U24(uint32_t* v);
  [[nodiscard]] bool U32(uint32_t* v);
  [[nodiscard]] bool U64(uint64_t* v);
  [[nodiscard]] bool I16(int16_t* v);
  [[nodiscard]] bool I32(int32_t* v);
  [[nodiscard]] bool Take(size_t n, Bytes* out);
  [[nodiscard]] bool Skip(size_t n);
  // A sub-reader over the next n bytes, which this one skips.
  [[nodiscard]] bool Sub(size_t n, AtomReader* out);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class AtomWriter {
 public:
  explicit AtomWriter(Bytes& out) : out_(out) {}
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v);
  void U24(uint32_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void Put(const Bytes& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  size_t Begin(OSType type);  // writes a header; gives its position
  void End(size_t at);        // patches the size of the atom begun at `at`
  // The header of an atom of `payloadBytes` written apart from it, with a
  // 64-bit size when a 32-bit one cannot hold it.
  void Header(OSType type, uint64_t payloadBytes);
  size_t size() const { return out_.size(); }

 private:
  Bytes& out_;
};

class Atom {
 public:
  explicit Atom(OSType type) : type_(type) {}
  virtual ~Atom() = default;
  OSType type() const { return type_; }
  void Write(AtomWriter& w) const;
  bool operator==(const Atom&) const = default;

 protected:
  virtual void WritePayload(AtomWriter& w) const = 0;

 private:
  OSType type_;
};

using AtomPtr = std::unique_ptr<Atom>;

// An atom this code does not interpret, kept as it was.
class RawAtom : public Atom {
 public:
  RawAtom(OSType type, Bytes payload) : Atom(type), payload(std::move(payload)) {}
  Bytes payload;
  bool operator==(const RawAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override { w.Put(payload); }
};

class ContainerAtom : public Atom {
 public:
  explicit ContainerAtom(OSType type) : Atom(type) {}
  std::vector<AtomPtr> children;

  Atom* Find(OSType type, size_t index = 0) const;
  template <typename T>
  T* Get(OSType type) const {
    return dynamic_cast<T*>(Find(type));
  }
  template <typename T>
  T& Add(std::unique_ptr<T> atom) {
    T& ref = *atom;
    children.push_back(std::move(atom));
    return ref;
  }

 protected:
  void WritePayload(AtomWriter& w) const override;
};

// Version and flags word of a full atom.
struct FullHeader {
  uint8_t version = 0;
  uint32_t flags = 0;
  bool wide() const { return version == 1; }  // 64-bit times and durations
  bool operator==(const FullHeader&) const = default;
};

class FtypAtom : public Atom {
 public:
  FtypAtom() : Atom(FourCC("ftyp")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  OSType major = FourCC("qt  ");
  uint32_t minor = 0x20050300;
  std::vector<OSType> compatible{FourCC("qt  ")};
  bool operator==(const FtypAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

class MvhdAtom : public Atom {
 public:
  MvhdAtom() : Atom(FourCC("mvhd")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  FullHeader header;
  uint64_t creationTime = 0, modificationTime = 0;
  uint32_t timeScale = 600;
  uint64_t duration = 0;
  int32_t preferredRate = 0x10000;
  int16_t preferredVolume = 0x100;
  MatrixRecord matrix{};
  int32_t previewTime = 0, previewDuration = 0, posterTime = 0;
  int32_t selectionTime = 0, selectionDuration = 0, currentTime = 0;
  uint32_t nextTrackID = 1;
  bool operator==(const MvhdAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

class TkhdAtom : public Atom {
 public:
  TkhdAtom() : Atom(FourCC("tkhd")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  FullHeader header{0, 0xF};  // enabled, in movie, in preview, in poster
  uint64_t creationTime = 0, modificationTime = 0;
  uint32_t trackID = 0;
  uint64_t duration = 0;
  int16_t layer = 0, alternateGroup = 0, volume = 0;
  MatrixRecord matrix{};
  Fixed width = 0, height = 0;
  bool operator==(const TkhdAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

class ElstAtom : public Atom {
 public:
  ElstAtom() : Atom(FourCC("elst")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  struct Entry {
    uint64_t duration;  // movie units
    int64_t mediaTime;  // media units, -1 empty
    Fixed rate;
    bool operator==(const Entry&) const = default;
  };
  FullHeader header;
  std::vector<Entry> entries;
  bool operator==(const ElstAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

class MdhdAtom : public Atom {
 public:
  MdhdAtom() : Atom(FourCC("mdhd")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  FullHeader header;
  uint64_t creationTime = 0, modificationTime = 0;
  uint32_t timeScale = 600;
  uint64_t duration = 0;
  int16_t language = 0, quality = 0;
  bool operator==(const MdhdAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

class HdlrAtom : public Atom {
 public:
  HdlrAtom() : Atom(FourCC("hdlr")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  FullHeader header;
  OSType componentType = 0, componentSubtype = 0, manufacturer = 0;
  uint32_t componentFlags = 0, componentFlagsMask = 0;
  std::string name;  // written as a length-prefixed string
  bool operator==(const HdlrAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

class VmhdAtom : public Atom {
 public:
  VmhdAtom() : Atom(FourCC("vmhd")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  FullHeader header{0, 1};
  uint16_t graphicsMode = 0x40;
  uint16_t opColor[3] = {0x8000, 0x8000, 0x8000};
  bool operator==(const VmhdAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

class SmhdAtom : public Atom {
 public:
  SmhdAtom() : Atom(FourCC("smhd")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  FullHeader header;
  int16_t balance = 0;
  bool operator==(const SmhdAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

// Data references: version, flags, a count and that many entry atoms.
class DrefAtom : public ContainerAtom {
 public:
  DrefAtom() : ContainerAtom(FourCC("dref")) {}
  static Status Create(AtomReader& r, int depth, AtomPtr* out);
  FullHeader header;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

// Sample descriptions, each kept as its big-endian bytes (size included).
class StsdAtom : public Atom {
 public:
  StsdAtom() : Atom(FourCC("stsd")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  FullHeader header;
  std::vector<Bytes> entries;
  bool operator==(const StsdAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

class SttsAtom : public Atom {
 public:
  SttsAtom() : Atom(FourCC("stts")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  struct Entry {
    uint32_t count;
    uint32_t duration;
    bool operator==(const Entry&) const = default;
  };
  FullHeader header;
  std::vector<Entry> entries;
  bool operator==(const SttsAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

class StssAtom : public Atom {
 public:
  StssAtom() : Atom(FourCC("stss")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  FullHeader header;
  std::vector<uint32_t> samples;  // 1-based sample numbers
  bool operator==(const StssAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

class StscAtom : public Atom {
 public:
  StscAtom() : Atom(FourCC("stsc")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  struct Entry {
    uint32_t firstChunk;
    uint32_t samplesPerChunk;
    uint32_t description;
    bool operator==(const Entry&) const = default;
  };
  FullHeader header;
  std::vector<Entry> entries;
  bool operator==(const StscAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

class StszAtom : public Atom {
 public:
  StszAtom() : Atom(FourCC("stsz")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  FullHeader header;
  uint32_t constantSize = 0;  // 0: sizes below
  uint32_t count = 0;
  std::vector<uint32_t> sizes;
  bool operator==(const StszAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

// Chunk offsets: 'stco' (32-bit) or 'co64' (64-bit).
class ChunkOffsetAtom : public Atom {
 public:
  explicit ChunkOffsetAtom(bool wide) : Atom(wide ? FourCC("co64") : FourCC("stco")), wide(wide) {}
  static Status Create(AtomReader& r, bool wide, AtomPtr* out);
  FullHeader header;
  bool wide;
  std::vector<uint64_t> offsets;
  bool operator==(const ChunkOffsetAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

// One type of track reference inside 'tref': the referenced track IDs.
class TrackReferenceAtom : public Atom {
 public:
  explicit TrackReferenceAtom(OSType type) : Atom(type) {}
  static Status Create(OSType type, AtomReader& r, AtomPtr* out);
  std::vector<uint32_t> trackIDs;
  bool operator==(const TrackReferenceAtom&) const = default;

 protected:
  void WritePayload(AtomWriter& w) const override;
};

// Limits of what a file may ask of the reader.
constexpr int kMaxAtomDepth = 16;

// Where one atom lies: its type, the bytes of its header (8, or 16 with a
// 64-bit size) and its whole size with the header.
struct AtomHeader {
  OSType type = 0;
  uint64_t headerBytes = 8;
  uint64_t size = 0;
  uint64_t payloadBytes() const { return size - headerBytes; }
};
constexpr size_t kLongestAtomHeader = 16;

// Reads the header at the start of `r`. `space` is the count of bytes from
// there to the end of what encloses the atom (a file or another atom): a
// size of 0 means "to that end", and an atom that does not fit in it is
// corrupt.
Status ReadAtomHeader(AtomReader& r, uint64_t space, AtomHeader* header);

// The atom types this code interprets (all others are kept raw).
std::vector<OSType> InterpretedAtomTypes();

// Parses the atoms that fill `r` into `into` (a container's children).
Status ParseChildren(AtomReader& r, int depth, ContainerAtom& into);

}  // namespace zelkqt::standin
