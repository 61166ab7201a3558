/*
 * Turns the bytes of QuickTime atoms into a tree of typed objects and that tree back into bytes.
 * Parsing starts in ParseChildren, which cuts the input into one bounded sub-reader per child;
 * CreateAtom then picks a class from the type table and the parent's type, and containers recurse
 * into ParseChildren. Writing walks the same tree: Atom::Write reserves a header, lets the
 * subclass append its payload, then patches the size. The field order in a class's Create and
 * WritePayload must match, since nothing else describes the layout.
 */
#include "atoms.h"

#include <algorithm>
#include <cstring>

#include "timecode_atoms.h"

namespace zelkqt::standin {

// ---------------------------------------------------------------- reader

bool AtomReader::U8(uint8_t* v) {
  // The bounds tests compare against remaining() and not pos_ + n, so a huge n cannot wrap around.
  // They also keep pos_ at or below size_, which remaining() needs for its subtraction.
  if (remaining() < 1) return false;
  *v = data_[pos_++];
  return true;
}
bool AtomReader::U16(uint16_t* v) {
  if (remaining() < 2) return false;
  *v = uint16_t((data_[pos_] << 8) | data_[pos_ + 1]);
  pos_ += 2;
  return true;
}
bool AtomReader::U24(uint32_t* v) {
  if (remaining() < 3) return false;
  *v = (uint32_t(data_[pos_]) << 16) | (uint32_t(data_[pos_ + 1]) << 8) | data_[pos_ + 2];
  pos_ += 3;
  return true;
}
bool AtomReader::U32(uint32_t* v) {
  if (remaining() < 4) return false;
  *v = (uint32_t(data_[pos_]) << 24) | (uint32_t(data_[pos_ + 1]) << 16) |
       (uint32_t(data_[pos_ + 2]) << 8) | data_[pos_ + 3];
  pos_ += 4;
  return true;
}
bool AtomReader::U64(uint64_t* v) {
  uint32_t hi, lo;
  // All eight bytes are asked for first, so a short read fails without consuming the high half.
  if (remaining() < 8 || !U32(&hi) || !U32(&lo)) return false;
  *v = (uint64_t(hi) << 32) | lo;
  return true;
}
bool AtomReader::I16(int16_t* v) {
  uint16_t u;
  if (!U16(&u)) return false;
  *v = int16_t(u);
  return true;
}
bool AtomReader::I32(int32_t* v) {
  uint32_t u;
  if (!U32(&u)) return false;
  *v = int32_t(u);
  return true;
}
bool AtomReader::Take(size_t n, Bytes* out) {
  if (remaining() < n) return false;
  out->assign(data_ + pos_, data_ + pos_ + n);
  pos_ += n;
  return true;
}
bool AtomReader::Skip(size_t n) {
  if (remaining() < n) return false;
  pos_ += n;
  return true;
}
// The parent moves past all n bytes at once, so it resumes at the next atom even when the child's
// Create leaves some of its bytes unread. The sub-reader points into the same buffer, which must
// outlive it.
bool AtomReader::Sub(size_t n, AtomReader* out) {
  if (remaining() < n) return false;
  *out = AtomReader(data_ + pos_, n);
  pos_ += n;
  return true;
}

// ---------------------------------------------------------------- writer

void AtomWriter::U16(uint16_t v) {
  // High byte first; the wider writers are built from this one, so big-endian order is settled
  // here and in U24.
  U8(uint8_t(v >> 8));
  U8(uint8_t(v));
}
void AtomWriter::U24(uint32_t v) {
  U8(uint8_t(v >> 16));
  U16(uint16_t(v));
}
void AtomWriter::U32(uint32_t v) {
  U16(uint16_t(v >> 16));
  U16(uint16_t(v));
}
void AtomWriter::U64(uint64_t v) {
  U32(uint32_t(v >> 32));
  U32(uint32_t(v));
}
// Writes a zero size as a placeholder, because the payload's length is not known yet. The result
// is an offset and not a pointer, so it stays valid when the buffer grows and reallocates, and
// nested atoms can each hold their own.
size_t AtomWriter::Begin(OSType type) {
  size_t at = out_.size();
  U32(0);
  U32(type);
  return at;
}
void AtomWriter::Header(OSType type, uint64_t payloadBytes) {
  // The 8 is the short header. A payload of 4294967287 bytes gives 4294967295, which still fits;
  // one byte more switches to the long form, where the 32-bit size is 1 and the real size,
  // 4294967304, follows the type and counts 16 header bytes.
  if (payloadBytes + 8 > UINT32_MAX) {
    U32(1);
    U32(type);
    U64(payloadBytes + 16);
  } else {
    U32(uint32_t(payloadBytes + 8));
    U32(type);
  }
}
void AtomWriter::End(size_t at) {
  // The size counts the header too, since `at` is where the header starts. An 'stss' with two
  // samples ends as 8 + 4 + 4 + 8 = 24.
  uint32_t size = uint32_t(out_.size() - at);
  out_[at] = uint8_t(size >> 24);
  out_[at + 1] = uint8_t(size >> 16);
  out_[at + 2] = uint8_t(size >> 8);
  out_[at + 3] = uint8_t(size);
}

void Atom::Write(AtomWriter& w) const {
  size_t at = w.Begin(type_);
  WritePayload(w);
  w.End(at);
}

Atom* ContainerAtom::Find(OSType type, size_t index) const {
  for (const AtomPtr& child : children) {
    // The index drops only on children of the right type, because && skips the decrement
    // otherwise. Find(type, 1) thus gives the second such child, whatever lies between. The
    // container keeps ownership of the result.
    if (child->type() == type && index-- == 0) return child.get();
  }
  return nullptr;
}

void ContainerAtom::WritePayload(AtomWriter& w) const {
  for (const AtomPtr& child : children) child->Write(w);
}

// ---------------------------------------------------------------- helpers

namespace {

constexpr Status kCorrupt = movieFileCorrupt;

// One byte of version and three of flags, so the full header takes four bytes.
bool ReadHeader(AtomReader& r, FullHeader* h) { return r.U8(&h->version) && r.U24(&h->flags); }
void WriteHeader(AtomWriter& w, const FullHeader& h) {
  w.U8(h.version);
  w.U24(h.flags);
}

// Nine 32-bit values, row by row: 36 bytes.
bool ReadMatrix(AtomReader& r, MatrixRecord* m) {
  for (auto& row : m->matrix) {
    for (Fixed& v : row) {
      if (!r.I32(&v)) return false;
    }
  }
  return true;
}
void WriteMatrix(AtomWriter& w, const MatrixRecord& m) {
  for (const auto& row : m.matrix) {
    for (Fixed v : row) w.U32(uint32_t(v));
  }
}

// Reads a 32-bit or (version 1) 64-bit value.
bool ReadSized(AtomReader& r, bool wide, uint64_t* v) {
  if (wide) return r.U64(v);
  // A 32-bit value is widened without sign, so a caller with a signed field must restore the sign
  // itself, as ElstAtom::Create does.
  uint32_t narrow;
  if (!r.U32(&narrow)) return false;
  *v = narrow;
  return true;
}
void WriteSized(AtomWriter& w, bool wide, uint64_t v) {
  if (wide) {
    w.U64(v);
  } else {
    w.U32(uint32_t(v));
  }
}

// The count of a table, checked against the bytes present for it.
bool ReadCount(AtomReader& r, size_t entryBytes, uint32_t* count) {
  // The product is taken in 64 bits so a large count cannot wrap to a small one. A count of 3 with
  // 8-byte entries needs 24 bytes left; more is accepted. Callers can then size their vectors by
  // the count without allocating far beyond the input.
  return r.U32(count) && uint64_t(*count) * entryBytes <= r.remaining();
}

// Hands the finished atom to the caller as its base type. The Create functions reach this only on
// success, so `out` keeps its old value when parsing fails.
template <typename T>
Status Done(std::unique_ptr<T> atom, AtomPtr* out) {
  *out = std::move(atom);
  return noErr;
}

}  // namespace

// ---------------------------------------------------------------- leaves

Status FtypAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<FtypAtom>();
  if (!r.U32(&a->major) || !r.U32(&a->minor)) return kCorrupt;
  // A new FtypAtom already lists one default brand, which would otherwise be added to those read
  // from the file.
  a->compatible.clear();
  while (r.remaining() >= 4) {
    OSType brand;
    if (!r.U32(&brand)) return kCorrupt;
    a->compatible.push_back(brand);
  }
  return Done(std::move(a), out);
}
void FtypAtom::WritePayload(AtomWriter& w) const {
  w.U32(major);
  w.U32(minor);
  for (OSType brand : compatible) w.U32(brand);
}

Status MvhdAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<MvhdAtom>();
  // Later versions are refused because the width of the time fields is known only for 0 and 1.
  // Version 0 takes 100 payload bytes here, and version 1 takes 112, as three fields grow by four
  // bytes.
  if (!ReadHeader(r, &a->header) || a->header.version > 1) return kCorrupt;
  bool wide = a->header.wide();
  uint32_t next;
  // The chain reads in file order and stops at the first field that is missing; reordering its
  // terms would change the layout.
  if (!ReadSized(r, wide, &a->creationTime) || !ReadSized(r, wide, &a->modificationTime) ||
      !r.U32(&a->timeScale) || !ReadSized(r, wide, &a->duration) || !r.I32(&a->preferredRate) ||
      !r.I16(&a->preferredVolume) || !r.Skip(10) || !ReadMatrix(r, &a->matrix) ||
      !r.I32(&a->previewTime) || !r.I32(&a->previewDuration) || !r.I32(&a->posterTime) ||
      !r.I32(&a->selectionTime) || !r.I32(&a->selectionDuration) || !r.I32(&a->currentTime) ||
      !r.U32(&next)) {
    return kCorrupt;
  }
  a->nextTrackID = next;
  // The scale is the number of time units per second, so zero would give the durations no meaning.
  if (a->timeScale == 0) return kCorrupt;
  return Done(std::move(a), out);
}
void MvhdAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  WriteSized(w, header.wide(), creationTime);
  WriteSized(w, header.wide(), modificationTime);
  w.U32(timeScale);
  WriteSized(w, header.wide(), duration);
  w.U32(uint32_t(preferredRate));
  w.U16(uint16_t(preferredVolume));
  // Stands for the ten bytes that Create skips; their content is not kept.
  w.Zeros(10);
  WriteMatrix(w, matrix);
  for (int32_t v :
       {previewTime, previewDuration, posterTime, selectionTime, selectionDuration, currentTime}) {
    w.U32(uint32_t(v));
  }
  w.U32(nextTrackID);
}

Status TkhdAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<TkhdAtom>();
  if (!ReadHeader(r, &a->header) || a->header.version > 1) return kCorrupt;
  bool wide = a->header.wide();
  // Skipped bytes lie between the ID and the duration, after the duration and after the volume.
  // WritePayload puts zeros of the same lengths there: 4, 8 and 2.
  if (!ReadSized(r, wide, &a->creationTime) || !ReadSized(r, wide, &a->modificationTime) ||
      !r.U32(&a->trackID) || !r.Skip(4) || !ReadSized(r, wide, &a->duration) || !r.Skip(8) ||
      !r.I16(&a->layer) || !r.I16(&a->alternateGroup) || !r.I16(&a->volume) || !r.Skip(2) ||
      !ReadMatrix(r, &a->matrix) || !r.I32(&a->width) || !r.I32(&a->height)) {
    return kCorrupt;
  }
  return Done(std::move(a), out);
}
void TkhdAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  WriteSized(w, header.wide(), creationTime);
  WriteSized(w, header.wide(), modificationTime);
  w.U32(trackID);
  w.U32(0);
  WriteSized(w, header.wide(), duration);
  w.Zeros(8);
  w.U16(uint16_t(layer));
  w.U16(uint16_t(alternateGroup));
  w.U16(uint16_t(volume));
  w.U16(0);
  WriteMatrix(w, matrix);
  w.U32(uint32_t(width));
  w.U32(uint32_t(height));
}

Status ElstAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<ElstAtom>();
  uint32_t count;
  if (!ReadHeader(r, &a->header) || a->header.version > 1) return kCorrupt;
  bool wide = a->header.wide();
  // An entry is two sized fields and a 32-bit rate: 8 + 8 + 4 = 20 bytes when wide, 4 + 4 + 4 = 12
  // otherwise.
  if (!ReadCount(r, wide ? 20 : 12, &count)) return kCorrupt;
  a->entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Entry e{};
    uint64_t time;
    if (!ReadSized(r, wide, &e.duration) || !ReadSized(r, wide, &time) || !r.I32(&e.rate))
      return kCorrupt;
    // The narrow value goes through int32_t to get its sign back: 0xFFFFFFFF becomes -1, the mark
    // of an empty edit, where plain widening would give 4294967295.
    e.mediaTime = wide ? int64_t(time) : int64_t(int32_t(uint32_t(time)));
    a->entries.push_back(e);
  }
  return Done(std::move(a), out);
}
void ElstAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  w.U32(uint32_t(entries.size()));
  for (const Entry& e : entries) {
    WriteSized(w, header.wide(), e.duration);
    WriteSized(w, header.wide(), uint64_t(e.mediaTime));  // -1 (empty) as all ones either way
    w.U32(uint32_t(e.rate));
  }
}

Status MdhdAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<MdhdAtom>();
  if (!ReadHeader(r, &a->header) || a->header.version > 1) return kCorrupt;
  bool wide = a->header.wide();
  if (!ReadSized(r, wide, &a->creationTime) || !ReadSized(r, wide, &a->modificationTime) ||
      !r.U32(&a->timeScale) || !ReadSized(r, wide, &a->duration) || !r.I16(&a->language) ||
      !r.I16(&a->quality)) {
    return kCorrupt;
  }
  // Refused for the same reason as in 'mvhd': the media's times are counted in this scale.
  if (a->timeScale == 0) return kCorrupt;
  return Done(std::move(a), out);
}
void MdhdAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  WriteSized(w, header.wide(), creationTime);
  WriteSized(w, header.wide(), modificationTime);
  w.U32(timeScale);
  WriteSized(w, header.wide(), duration);
  w.U16(uint16_t(language));
  w.U16(uint16_t(quality));
}

Status HdlrAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<HdlrAtom>();
  if (!ReadHeader(r, &a->header) || !r.U32(&a->componentType) || !r.U32(&a->componentSubtype) ||
      !r.U32(&a->manufacturer) || !r.U32(&a->componentFlags) || !r.U32(&a->componentFlagsMask)) {
    return kCorrupt;
  }
  // The name is length-prefixed in QuickTime files, zero-terminated in others.
  const uint8_t* p = r.here();
  size_t n = r.remaining();
  // A first byte equal to the count of bytes after it marks the length-prefixed form. With 05
  // "Video", n is 6 and p[0] is 5. In "Video" with a closing zero, n is also 6 but p[0] is 'V'
  // (86), so the text is read up to the zero. strnlen stops at n if no zero comes, and an empty
  // remainder leaves the name empty.
  if (n > 0 && p[0] == n - 1) {
    a->name.assign(reinterpret_cast<const char*>(p + 1), n - 1);
  } else if (n > 0) {
    a->name.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
  }
  return Done(std::move(a), out);
}
void HdlrAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  w.U32(componentType);
  w.U32(componentSubtype);
  w.U32(manufacturer);
  w.U32(componentFlags);
  w.U32(componentFlagsMask);
  // The length has to fit in one byte, so longer names are cut to 255 bytes. The name ends the
  // payload, which lets Create recognise the prefix when it reads this back.
  size_t length = std::min<size_t>(name.size(), 255);
  w.U8(uint8_t(length));
  w.Put(Bytes(name.begin(), name.begin() + ptrdiff_t(length)));
}

Status VmhdAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<VmhdAtom>();
  if (!ReadHeader(r, &a->header) || !r.U16(&a->graphicsMode) || !r.U16(&a->opColor[0]) ||
      !r.U16(&a->opColor[1]) || !r.U16(&a->opColor[2])) {
    return kCorrupt;
  }
  return Done(std::move(a), out);
}
void VmhdAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  w.U16(graphicsMode);
  for (uint16_t c : opColor) w.U16(c);
}

Status SmhdAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<SmhdAtom>();
  if (!ReadHeader(r, &a->header) || !r.I16(&a->balance) || !r.Skip(2)) return kCorrupt;
  return Done(std::move(a), out);
}
void SmhdAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  w.U16(uint16_t(balance));
  w.U16(0);
}

Status DrefAtom::Create(AtomReader& r, int depth, AtomPtr* out) {
  auto a = std::make_unique<DrefAtom>();
  uint32_t count;
  // Eight bytes is the smallest an entry can be, a bare atom header, so this only bounds the
  // count; the exact number is checked after parsing.
  if (!ReadHeader(r, &a->header) || !ReadCount(r, 8, &count)) return kCorrupt;
  Status status = ParseChildren(r, depth, *a);
  if (!status.ok()) return status;
  // The entries are parsed until the payload ends, not until the count is reached, so the two must
  // be compared.
  if (a->children.size() != count) return kCorrupt;
  return Done(std::move(a), out);
}
void DrefAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  // The count comes from the children present, so adding or removing one needs no other update.
  w.U32(uint32_t(children.size()));
  ContainerAtom::WritePayload(w);
}

Status StsdAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<StsdAtom>();
  uint32_t count;
  if (!ReadHeader(r, &a->header) || !ReadCount(r, sizeof(SampleDescription), &count))
    return kCorrupt;
  a->entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = r.here();
    // Checked again for each entry, since ReadCount assumed the minimum size and earlier entries
    // may have used more. It must come before the size bytes are peeked at through p.
    if (r.remaining() < sizeof(SampleDescription)) return kCorrupt;
    uint32_t size = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    Bytes entry;
    // The size was only peeked at, so Take copies it along with the rest of the entry. The lower
    // bound means a stored entry is never shorter than a SampleDescription.
    if (size < sizeof(SampleDescription) || !r.Take(size, &entry)) return kCorrupt;
    a->entries.push_back(std::move(entry));
  }
  return Done(std::move(a), out);
}
void StsdAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  w.U32(uint32_t(entries.size()));
  for (const Bytes& entry : entries) w.Put(entry);
}

Status SttsAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<SttsAtom>();
  uint32_t count;
  if (!ReadHeader(r, &a->header) || !ReadCount(r, 8, &count)) return kCorrupt;
  a->entries.resize(count);
  // Each entry is a run: this many samples in a row with the same duration.
  for (Entry& e : a->entries) {
    if (!r.U32(&e.count) || !r.U32(&e.duration)) return kCorrupt;
  }
  return Done(std::move(a), out);
}
void SttsAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  w.U32(uint32_t(entries.size()));
  for (const Entry& e : entries) {
    w.U32(e.count);
    w.U32(e.duration);
  }
}

Status StssAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<StssAtom>();
  uint32_t count;
  if (!ReadHeader(r, &a->header) || !ReadCount(r, 4, &count)) return kCorrupt;
  a->samples.resize(count);
  for (uint32_t& s : a->samples) {
    if (!r.U32(&s)) return kCorrupt;
  }
  return Done(std::move(a), out);
}
void StssAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  w.U32(uint32_t(samples.size()));
  for (uint32_t s : samples) w.U32(s);
}

Status StscAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<StscAtom>();
  uint32_t count;
  if (!ReadHeader(r, &a->header) || !ReadCount(r, 12, &count)) return kCorrupt;
  a->entries.resize(count);
  for (Entry& e : a->entries) {
    if (!r.U32(&e.firstChunk) || !r.U32(&e.samplesPerChunk) || !r.U32(&e.description))
      return kCorrupt;
  }
  return Done(std::move(a), out);
}
void StscAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  w.U32(uint32_t(entries.size()));
  for (const Entry& e : entries) {
    w.U32(e.firstChunk);
    w.U32(e.samplesPerChunk);
    w.U32(e.description);
  }
}

Status StszAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<StszAtom>();
  if (!ReadHeader(r, &a->header) || !r.U32(&a->constantSize)) return kCorrupt;
  // With a constant size no table follows, so the payload is 12 bytes whatever the count. The
  // count is then not bounded by the bytes present and must not be used to size an allocation
  // here; `sizes` stays empty.
  if (a->constantSize != 0) {
    if (!r.U32(&a->count)) return kCorrupt;  // checked against the file by the reader
  } else {
    if (!ReadCount(r, 4, &a->count)) return kCorrupt;
    a->sizes.resize(a->count);
    for (uint32_t& s : a->sizes) {
      if (!r.U32(&s)) return kCorrupt;
    }
  }
  return Done(std::move(a), out);
}
void StszAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  w.U32(constantSize);
  // Written from the field and not from sizes.size(), because a constant size has no table. Code
  // that changes `sizes` must keep `count` in step.
  w.U32(count);
  if (constantSize == 0) {
    for (uint32_t s : sizes) w.U32(s);
  }
}

// `wide` comes from the atom's type, not from the version in its header, and decides both the
// entry width and the type it is written with.
Status ChunkOffsetAtom::Create(AtomReader& r, bool wide, AtomPtr* out) {
  auto a = std::make_unique<ChunkOffsetAtom>(wide);
  uint32_t count;
  if (!ReadHeader(r, &a->header) || !ReadCount(r, wide ? 8 : 4, &count)) return kCorrupt;
  a->offsets.resize(count);
  for (uint64_t& o : a->offsets) {
    if (!ReadSized(r, wide, &o)) return kCorrupt;
  }
  return Done(std::move(a), out);
}
void ChunkOffsetAtom::WritePayload(AtomWriter& w) const {
  WriteHeader(w, header);
  w.U32(uint32_t(offsets.size()));
  for (uint64_t o : offsets) {
    if (wide) {
      w.U64(o);
    } else {
      // Keeps the low 32 bits, so an atom holding offsets above 4294967295 has to be made wide.
      w.U32(uint32_t(o));
    }
  }
}

Status TrackReferenceAtom::Create(OSType type, AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<TrackReferenceAtom>(type);
  // The payload is bare 32-bit IDs with no version, flags or count, so its length alone gives
  // their number: 12 bytes are three IDs, 10 are corrupt, and none is an empty list.
  if (r.remaining() % 4 != 0) return kCorrupt;
  while (r.remaining() > 0) {
    uint32_t id;
    if (!r.U32(&id)) return kCorrupt;
    a->trackIDs.push_back(id);
  }
  return Done(std::move(a), out);
}
void TrackReferenceAtom::WritePayload(AtomWriter& w) const {
  for (uint32_t id : trackIDs) w.U32(id);
}

// ---------------------------------------------------------------- the table

namespace {

// How CreateAtom treats a known type: parse its payload as children, call its create function, or
// read the data reference header before the children.
enum class Shape { Container, Leaf, Dref };

struct AtomType {
  OSType type;
  Shape shape;
  // Used for Leaf rows only, and called without a null test, so a new Leaf row must supply it.
  Status (*create)(AtomReader&, AtomPtr*);
};

// These two adapt ChunkOffsetAtom::Create, which takes the width as an extra argument, to the
// signature the table needs.
Status CreateStco(AtomReader& r, AtomPtr* out) { return ChunkOffsetAtom::Create(r, false, out); }
Status CreateCo64(AtomReader& r, AtomPtr* out) { return ChunkOffsetAtom::Create(r, true, out); }

// Every atom type this code interprets; all others stay raw.
const AtomType kAtomTypes[] = {
    {FourCC("moov"), Shape::Container, nullptr},
    {FourCC("trak"), Shape::Container, nullptr},
    {FourCC("edts"), Shape::Container, nullptr},
    {FourCC("mdia"), Shape::Container, nullptr},
    {FourCC("minf"), Shape::Container, nullptr},
    {FourCC("dinf"), Shape::Container, nullptr},
    {FourCC("stbl"), Shape::Container, nullptr},
    {FourCC("udta"), Shape::Container, nullptr},
    {FourCC("gmhd"), Shape::Container, nullptr},
    {FourCC("tref"), Shape::Container, nullptr},
    {FourCC("tmcd"), Shape::Container, nullptr},  // of 'gmhd' (references and entries are apart)
    {FourCC("dref"), Shape::Dref, nullptr},
    {FourCC("ftyp"), Shape::Leaf, FtypAtom::Create},
    {FourCC("mvhd"), Shape::Leaf, MvhdAtom::Create},
    {FourCC("tkhd"), Shape::Leaf, TkhdAtom::Create},
    {FourCC("elst"), Shape::Leaf, ElstAtom::Create},
    {FourCC("mdhd"), Shape::Leaf, MdhdAtom::Create},
    {FourCC("hdlr"), Shape::Leaf, HdlrAtom::Create},
    {FourCC("vmhd"), Shape::Leaf, VmhdAtom::Create},
    {FourCC("smhd"), Shape::Leaf, SmhdAtom::Create},
    {FourCC("stsd"), Shape::Leaf, StsdAtom::Create},
    {FourCC("stts"), Shape::Leaf, SttsAtom::Create},
    {FourCC("stss"), Shape::Leaf, StssAtom::Create},
    {FourCC("stsc"), Shape::Leaf, StscAtom::Create},
    {FourCC("stsz"), Shape::Leaf, StszAtom::Create},
    {FourCC("stco"), Shape::Leaf, CreateStco},
    {FourCC("co64"), Shape::Leaf, CreateCo64},
    {FourCC("tcmi"), Shape::Leaf, TcmiAtom::Create},
};

// Null is an ordinary result here: it sends the atom to RawAtom.
const AtomType* FindAtomType(OSType type) {
  for (const AtomType& t : kAtomTypes) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

Status CreateAtom(OSType parent, OSType type, AtomReader& payload, int depth, AtomPtr* out) {
  // Bounds the recursion, so deeply nested input cannot exhaust the stack. Starting from depth 0,
  // the first level of atoms is 1 and the last accepted is 16.
  if (depth > kMaxAtomDepth) return kCorrupt;
  // This must precede the table lookup. Types inside 'tref' name kinds of reference and may match
  // a table entry: 'tmcd' there is a list of track IDs, not a container.
  if (parent == FourCC("tref")) return TrackReferenceAtom::Create(type, payload, out);
  // Types in user data are kept raw even when they match a table entry, as their payloads need not
  // have that entry's layout.
  const AtomType* known = parent == FourCC("udta") ? nullptr : FindAtomType(type);
  if (known == nullptr) {
    Bytes bytes;
    if (!payload.Take(payload.remaining(), &bytes)) return kCorrupt;
    *out = std::make_unique<RawAtom>(type, std::move(bytes));
    return noErr;
  }
  switch (known->shape) {
    case Shape::Container: {
      auto container = std::make_unique<ContainerAtom>(type);
      Status status = ParseChildren(payload, depth, *container);
      if (!status.ok()) return status;
      *out = std::move(container);
      return noErr;
    }
    case Shape::Dref:
      return DrefAtom::Create(payload, depth, out);
    case Shape::Leaf:
      return known->create(payload, out);
  }
  // Reached only for a shape outside the enum, as the cases above all return.
  return kCorrupt;
}

bool AllZero(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

}  // namespace

// Leaves the reader at the first payload byte, 8 or 16 bytes on.
Status ReadAtomHeader(AtomReader& r, uint64_t space, AtomHeader* header) {
  uint32_t size32;
  if (!r.U32(&size32) || !r.U32(&header->type)) return kCorrupt;
  header->headerBytes = 8;
  header->size = size32;
  if (size32 == 1) {
    // A 32-bit size of 1 means the real size follows the type as 64 bits.
    if (!r.U64(&header->size)) return kCorrupt;
    header->headerBytes = 16;
  } else if (size32 == 0) {
    // `space` is counted from the start of the header, so it is already a whole atom size: with 24
    // bytes left, a size of 0 becomes 24 and the payload 16.
    header->size = space;
  }
  // The lower bound keeps payloadBytes() from wrapping below zero, for instance with a size of 12
  // and a 16-byte header. The upper bound lets callers cut out the payload without passing the
  // enclosing end.
  if (header->size < header->headerBytes || header->size > space) return kCorrupt;
  return noErr;
}

// Follows the table's order. Atoms of these types still stay raw inside 'udta'.
std::vector<OSType> InterpretedAtomTypes() {
  std::vector<OSType> types;
  for (const AtomType& t : kAtomTypes) types.push_back(t.type);
  return types;
}

// Appends in file order, which a rewrite then keeps. On failure `into` may already hold the
// children parsed so far; CreateAtom and DrefAtom::Create drop the whole container in that case.
Status ParseChildren(AtomReader& r, int depth, ContainerAtom& into) {
  if (depth > kMaxAtomDepth) return kCorrupt;
  while (r.remaining() > 0) {
    // User data lists may end in a 32-bit zero; other short tails are damage.
    if (r.remaining() < 8) {
      // A zero tail of one to seven bytes ends the list and is not stored, so it is absent when
      // the container is written again.
      if (AllZero(r.here(), r.remaining())) break;
      return kCorrupt;
    }
    AtomHeader header;
    // remaining() is evaluated before the header is read, so it counts from the header's start as
    // ReadAtomHeader requires.
    Status status = ReadAtomHeader(r, r.remaining(), &header);
    if (!status.ok()) return status;
    // An empty placeholder for Sub to overwrite, as AtomReader has no default constructor.
    AtomReader payload(nullptr, 0);
    if (!r.Sub(size_t(header.payloadBytes()), &payload)) return kCorrupt;
    AtomPtr atom;
    // The container's own type goes along as the parent, since the same child type is read
    // differently inside 'tref' and 'udta'.
    status = CreateAtom(into.type(), header.type, payload, depth + 1, &atom);
    if (!status.ok()) return status;
    into.children.push_back(std::move(atom));
  }
  return noErr;
}

}  // namespace zelkqt::standin
