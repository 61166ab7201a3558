// Atoms of movie files: every atom type the reader interprets, written and
// read back in its place, is the atom it was, in each version it has.
#include "files/atoms.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "files/timecode_atoms.h"

namespace zelkqt::standin {
namespace {

constexpr uint64_t kBeyond32Bits = 0x100000007ull;  // only a version 1 field holds it

MatrixRecord Unusual() {
  MatrixRecord m{};
  Fixed v = 1;
  for (auto& row : m.matrix) {
    for (Fixed& cell : row) cell = v++ * 0x10001;
  }
  return m;
}

template <typename T>
std::unique_ptr<T> With(std::unique_ptr<T> atom, std::function<void(T&)> fill) {
  fill(*atom);
  return atom;
}

template <typename T>
std::unique_ptr<ContainerAtom> Holding(OSType type, std::unique_ptr<T> child) {
  auto container = std::make_unique<ContainerAtom>(type);
  container->Add(std::move(child));
  return container;
}

std::unique_ptr<RawAtom> Raw(const char (&type)[5], Bytes payload) {
  return std::make_unique<RawAtom>(FourCC(type), std::move(payload));
}

// A sample description entry: its big-endian size, a data format, then bytes.
Bytes Description(const char (&format)[5], size_t size) {
  Bytes d(size, 0x5A);
  d[0] = 0, d[1] = 0, d[2] = uint8_t(size >> 8), d[3] = uint8_t(size);
  OSType f = FourCC(format);
  for (int i = 0; i < 4; ++i) d[4 + i] = uint8_t(f >> (24 - 8 * i));
  return d;
}

// Field by field, for atoms whose class compares its fields.
template <typename T>
bool SameFields(const Atom& a, const Atom& b) {
  auto* x = dynamic_cast<const T*>(&a);
  auto* y = dynamic_cast<const T*>(&b);
  return x != nullptr && y != nullptr && *x == *y;
}

struct AtomCase {
  const char* name;
  OSType parent;  // the container the atom is read inside
  std::function<AtomPtr()> make;
  bool (*sameFields)(const Atom&, const Atom&);  // null: the tree and the bytes say it all
};

const AtomCase kCases[] = {
    {"ftyp", FourCC("moov"),
     [] {
       return With<FtypAtom>(std::make_unique<FtypAtom>(), [](FtypAtom& a) {
         a.major = FourCC("isom");
         a.minor = 0x200;
         a.compatible = {FourCC("isom"), FourCC("qt  "), FourCC("mp41")};
       });
     },
     SameFields<FtypAtom>},
    {"mvhd version 0", FourCC("moov"),
     [] {
       return With<MvhdAtom>(std::make_unique<MvhdAtom>(), [](MvhdAtom& a) {
         a.header.flags = 0x000102;
         a.creationTime = 0xD0000001;
         a.modificationTime = 0xD0000002;
         a.timeScale = 90000;
         a.duration = 0xFFFFFFFF;
         a.preferredRate = 0x18000;
         a.preferredVolume = -3;
         a.matrix = Unusual();
         a.previewTime = 1, a.previewDuration = 2, a.posterTime = 3;
         a.selectionTime = 4, a.selectionDuration = 5, a.currentTime = -6;
         a.nextTrackID = 77;
       });
     },
     SameFields<MvhdAtom>},
    {"mvhd version 1", FourCC("moov"),
     [] {
       return With<MvhdAtom>(std::make_unique<MvhdAtom>(), [](MvhdAtom& a) {
         a.header.version = 1;
         a.creationTime = kBeyond32Bits;
         a.modificationTime = kBeyond32Bits + 1;
         a.timeScale = 48000;
         a.duration = kBeyond32Bits + 2;
         a.matrix = Unusual();
         a.currentTime = 9;
         a.nextTrackID = 3;
       });
     },
     SameFields<MvhdAtom>},
    {"tkhd version 0", FourCC("trak"),
     [] {
       return With<TkhdAtom>(std::make_unique<TkhdAtom>(), [](TkhdAtom& a) {
         a.header.flags = 0xE;
         a.creationTime = 11, a.modificationTime = 12;
         a.trackID = 0x7FFFFFFF;
         a.duration = 0xFFFFFFFE;
         a.layer = -1, a.alternateGroup = 2, a.volume = 0x100;
         a.matrix = Unusual();
         a.width = 320 << 16, a.height = 240 << 16;
       });
     },
     SameFields<TkhdAtom>},
    {"tkhd version 1", FourCC("trak"),
     [] {
       return With<TkhdAtom>(std::make_unique<TkhdAtom>(), [](TkhdAtom& a) {
         a.header = {1, 0xF};
         a.creationTime = kBeyond32Bits, a.modificationTime = kBeyond32Bits + 3;
         a.trackID = 2;
         a.duration = kBeyond32Bits + 4;
         a.width = 1 << 16, a.height = 2 << 16;
       });
     },
     SameFields<TkhdAtom>},
    {"elst version 0", FourCC("edts"),
     [] {
       return With<ElstAtom>(std::make_unique<ElstAtom>(), [](ElstAtom& a) {
         a.entries = {{600, -1, 0x10000}, {0xFFFFFFFF, 0x7FFFFFFF, 0x8000}, {1, 0, -0x10000}};
       });
     },
     SameFields<ElstAtom>},
    {"elst version 1", FourCC("edts"),
     [] {
       return With<ElstAtom>(std::make_unique<ElstAtom>(), [](ElstAtom& a) {
         a.header.version = 1;
         a.entries = {{kBeyond32Bits, -1, 0x10000}, {5, int64_t(kBeyond32Bits), 0x20000}};
       });
     },
     SameFields<ElstAtom>},
    {"mdhd version 0", FourCC("mdia"),
     [] {
       return With<MdhdAtom>(std::make_unique<MdhdAtom>(), [](MdhdAtom& a) {
         a.creationTime = 21, a.modificationTime = 22;
         a.timeScale = 44100;
         a.duration = 0xFFFFFFF0;
         a.language = 0x15C7, a.quality = -2;
       });
     },
     SameFields<MdhdAtom>},
    {"mdhd version 1", FourCC("mdia"),
     [] {
       return With<MdhdAtom>(std::make_unique<MdhdAtom>(), [](MdhdAtom& a) {
         a.header.version = 1;
         a.creationTime = kBeyond32Bits, a.modificationTime = kBeyond32Bits + 5;
         a.timeScale = 1000;
         a.duration = kBeyond32Bits + 6;
         a.language = 0x7FFF;
       });
     },
     SameFields<MdhdAtom>},
    {"hdlr", FourCC("mdia"),
     [] {
       return With<HdlrAtom>(std::make_unique<HdlrAtom>(), [](HdlrAtom& a) {
         a.header.flags = 0x4;
         a.componentType = FourCC("mhlr"), a.componentSubtype = FourCC("vide");
         a.manufacturer = FourCC("zelk");
         a.componentFlags = 0x40000000, a.componentFlagsMask = 0x1FFFF;
         a.name = "Zelkon Video Media Handler";
       });
     },
     SameFields<HdlrAtom>},
    {"vmhd", FourCC("minf"),
     [] {
       return With<VmhdAtom>(std::make_unique<VmhdAtom>(), [](VmhdAtom& a) {
         a.graphicsMode = 0x24;
         a.opColor[0] = 1, a.opColor[1] = 0xFFFF, a.opColor[2] = 0x1234;
       });
     },
     SameFields<VmhdAtom>},
    {"smhd", FourCC("minf"),
     [] {
       return With<SmhdAtom>(std::make_unique<SmhdAtom>(), [](SmhdAtom& a) { a.balance = -128; });
     },
     SameFields<SmhdAtom>},
    {"dref", FourCC("dinf"),
     [] {
       auto dref = std::make_unique<DrefAtom>();
       dref->header.flags = 0x10;
       dref->Add(Raw("alis", {0, 0, 0, 1}));
       dref->Add(Raw("url ", {0, 0, 0, 0, 'a', '.', 'm', 'o', 'v', 0}));
       return dref;
     },
     nullptr},
    {"stsd", FourCC("stbl"),
     [] {
       return With<StsdAtom>(std::make_unique<StsdAtom>(), [](StsdAtom& a) {
         a.entries = {Description("raw ", 86), Description("twos", 36), Description("tmcd", 16)};
       });
     },
     SameFields<StsdAtom>},
    {"stts", FourCC("stbl"),
     [] {
       return With<SttsAtom>(std::make_unique<SttsAtom>(), [](SttsAtom& a) {
         a.entries = {{10, 60}, {1, 0xFFFFFFFF}, {0xFFFFFFFF, 1}};
       });
     },
     SameFields<SttsAtom>},
    {"stss", FourCC("stbl"),
     [] {
       return With<StssAtom>(std::make_unique<StssAtom>(), [](StssAtom& a) {
         a.samples = {1, 13, 25, 0xFFFFFFFF};
       });
     },
     SameFields<StssAtom>},
    {"stsc", FourCC("stbl"),
     [] {
       return With<StscAtom>(std::make_unique<StscAtom>(), [](StscAtom& a) {
         a.entries = {{1, 4, 1}, {3, 1, 2}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
       });
     },
     SameFields<StscAtom>},
    {"stsz of one size", FourCC("stbl"),
     [] {
       return With<StszAtom>(std::make_unique<StszAtom>(), [](StszAtom& a) {
         a.constantSize = 2304;
         a.count = 0xFFFFFFFF;
       });
     },
     SameFields<StszAtom>},
    {"stsz of sizes", FourCC("stbl"),
     [] {
       return With<StszAtom>(std::make_unique<StszAtom>(), [](StszAtom& a) {
         a.sizes = {1, 0xFFFFFFFF, 7};
         a.count = 3;
       });
     },
     SameFields<StszAtom>},
    {"stco", FourCC("stbl"),
     [] {
       return With<ChunkOffsetAtom>(std::make_unique<ChunkOffsetAtom>(false),
                                    [](ChunkOffsetAtom& a) {
                                      a.offsets = {0, 48, 0xFFFFFFFF};
                                    });
     },
     SameFields<ChunkOffsetAtom>},
    {"co64", FourCC("stbl"),
     [] {
       return With<ChunkOffsetAtom>(std::make_unique<ChunkOffsetAtom>(true),
                                    [](ChunkOffsetAtom& a) {
                                      a.offsets = {0, kBeyond32Bits, ~uint64_t(0)};
                                    });
     },
     SameFields<ChunkOffsetAtom>},
    {"a track reference", FourCC("tref"),
     [] {
       return With<TrackReferenceAtom>(std::make_unique<TrackReferenceAtom>(FourCC("tmcd")),
                                       [](TrackReferenceAtom& a) {
                                         a.trackIDs = {1, 3, 2};
                                       });
     },
     SameFields<TrackReferenceAtom>},
    {"an atom of another type", FourCC("trak"),
     [] {
       return Raw("load", {1, 2, 3, 4, 5});
     },
     SameFields<RawAtom>},
    {"user data of a known type, kept raw", FourCC("udta"),
     [] {
       return Raw("hdlr", {9, 8, 7});
     },
     SameFields<RawAtom>},
    {"moov", FourCC("moov"), [] { return Holding(FourCC("moov"), Raw("free", {})); }, nullptr},
    {"trak", FourCC("moov"), [] { return Holding(FourCC("trak"), std::make_unique<TkhdAtom>()); },
     nullptr},
    {"edts", FourCC("trak"), [] { return Holding(FourCC("edts"), std::make_unique<ElstAtom>()); },
     nullptr},
    {"mdia", FourCC("trak"), [] { return Holding(FourCC("mdia"), std::make_unique<MdhdAtom>()); },
     nullptr},
    {"minf", FourCC("mdia"), [] { return Holding(FourCC("minf"), std::make_unique<VmhdAtom>()); },
     nullptr},
    {"dinf", FourCC("minf"), [] { return Holding(FourCC("dinf"), std::make_unique<DrefAtom>()); },
     nullptr},
    {"stbl", FourCC("minf"), [] { return Holding(FourCC("stbl"), std::make_unique<SttsAtom>()); },
     nullptr},
    {"udta", FourCC("trak"),
     [] {
       return Holding(FourCC("udta"), std::make_unique<RawAtom>(FourCC("\xA9"
                                                                       "nam"),
                                                                Bytes{0, 2, 0, 0, 'h', 'i'}));
     },
     nullptr},
    {"gmhd", FourCC("minf"), [] { return Holding(FourCC("gmhd"), Raw("gmin", Bytes(16, 1))); },
     nullptr},
    {"tref", FourCC("trak"),
     [] {
       return Holding(FourCC("tref"),
                      With<TrackReferenceAtom>(std::make_unique<TrackReferenceAtom>(FourCC("chap")),
                                               [](TrackReferenceAtom& a) { a.trackIDs = {4}; }));
     },
     nullptr},
    {"tmcd", FourCC("gmhd"), [] { return Holding(FourCC("tmcd"), std::make_unique<TcmiAtom>()); },
     nullptr},
    {"tcmi", FourCC("tmcd"),
     [] {
       return With<TcmiAtom>(std::make_unique<TcmiAtom>(), [](TcmiAtom& a) {
         a.textFont = 4;
         a.textFace = -1;
         a.textSize = 10;
         a.textColor = {1, 2, 3};
         a.fontName = "Monaco";
       });
     },
     SameFields<TcmiAtom>},
};

Bytes Written(const Atom& atom) {
  Bytes bytes;
  AtomWriter w(bytes);
  atom.Write(w);
  return bytes;
}

// The same classes, types and children all the way down.
void ExpectSameTree(const Atom& want, const Atom& got) {
  EXPECT_EQ(typeid(want), typeid(got)) << std::hex << want.type();
  EXPECT_EQ(want.type(), got.type());
  auto* wantChildren = dynamic_cast<const ContainerAtom*>(&want);
  auto* gotChildren = dynamic_cast<const ContainerAtom*>(&got);
  if (wantChildren == nullptr || gotChildren == nullptr) return;
  ASSERT_EQ(wantChildren->children.size(), gotChildren->children.size());
  for (size_t i = 0; i < wantChildren->children.size(); ++i)
    ExpectSameTree(*wantChildren->children[i], *gotChildren->children[i]);
}

TEST(Atoms, WrittenAndReadBackEachIsTheAtomItWas) {
  for (const AtomCase& c : kCases) {
    SCOPED_TRACE(c.name);
    AtomPtr original = c.make();
    Bytes bytes = Written(*original);
    ContainerAtom parent(c.parent);
    AtomReader reader(bytes.data(), bytes.size());
    ASSERT_TRUE(ParseChildren(reader, 1, parent).ok());
    ASSERT_EQ(parent.children.size(), 1u);
    const Atom& read = *parent.children[0];
    ExpectSameTree(*original, read);
    if (c.sameFields != nullptr) {
      EXPECT_TRUE(c.sameFields(*original, read));
    }
    EXPECT_EQ(Written(read), bytes);
  }
}

// Headers whose layout depends on the version know versions 0 and 1 only: a
// later one is refused rather than read with the wrong field widths.
TEST(Atoms, VersionsAfterOneAreRefused) {
  for (const AtomCase& c : kCases) {
    AtomPtr atom = c.make();
    OSType type = atom->type();
    if (type != FourCC("mvhd") && type != FourCC("tkhd") && type != FourCC("mdhd") &&
        type != FourCC("elst")) {
      continue;
    }
    SCOPED_TRACE(c.name);
    Bytes bytes = Written(*atom);
    bytes[8] = 2;  // the version, first byte of the payload
    ContainerAtom parent(c.parent);
    AtomReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(ParseChildren(reader, 1, parent).code, movieFileCorrupt);
  }
}

TEST(Atoms, EveryInterpretedTypeHasARoundTrip) {
  for (OSType type : InterpretedAtomTypes()) {
    bool covered = false;
    for (const AtomCase& c : kCases) covered = covered || c.make()->type() == type;
    EXPECT_TRUE(covered) << std::string{char(type >> 24), char(type >> 16), char(type >> 8),
                                        char(type)};
  }
}

}  // namespace
}  // namespace zelkqt::standin
