// Host strings as a movie plugin sees them: layout, encodings and
// conversion, ByRef strings, String properties and constants, and every
// reference counted.
#include "zelk/simhost/strings.h"

#include <cstring>

#include "movie_host_test.h"

namespace zelktest {
namespace {

using namespace zelk::simhost;

// Checks the host's strings by passing values through the probe plugin's global methods and
// comparing what comes back. For the fixture's tests a host is started and the plugin loaded
// beforehand, and the host is stopped afterwards. A few tests skip the plugin's view and read a
// string object's words or the host's list of live objects directly. The tests at the end build
// their own Host, because they cause leak and misuse reports on purpose.
class HostStrings : public MovieHostTest {};

TEST_F(HostStrings, AreLaidOutWithLengthByteZeroByteAndFullByteLength) {
  struct Case {
    size_t bytes;
    unsigned lengthByte;
  };
  // The length byte stops at 255: 256 bytes give 255, not the 0 that cutting to eight bits would
  // give. 70000 does not fit in 16 bits, so the count at byte 12 has to be wider than that.
  for (const Case c : {Case{0, 0}, Case{5, 5}, Case{255, 255}, Case{256, 255}, Case{70000, 255}}) {
    const std::string text(c.bytes, 'x');
    // The plugin reads the zero byte at index length + 1, so for 256 bytes it must be at index
    // 257, after the whole text and not after the first 255 bytes.
    const std::string expected = "length " + std::to_string(c.bytes) + ", length byte " +
                                 std::to_string(c.lengthByte) + ", zero byte 0, encoding 0x8000100";
    EXPECT_EQ(Call("DescribeString", {Value(text)}).AsString(), expected) << c.bytes;
    // The plugin reads the buffer in place; the same text comes back whole.
    EXPECT_EQ(Call("TextOf", {Value(text)}).AsString(), text) << c.bytes;
  }
  // Nil reaches the plugin as a null pointer, while the empty string above is a real object of
  // length 0.
  EXPECT_EQ(Call("DescribeString", {Value(Nil{})}).AsString(), "nil");
}

TEST_F(HostStrings, TextWithAZeroByteKeepsItsFullLength) {
  // The explicit count matters: built from the literal alone, the string would end at the zero and
  // hold only "a".
  const std::string text("a\0b", 3);
  EXPECT_EQ(Call("DescribeString", {Value(text)}).AsString(),
            "length 3, length byte 3, zero byte 0, encoding 0x8000100");
  // MarkedAs copies by the stored byte count, so the zero and the "b" after it survive.
  EXPECT_EQ(Call("MarkedAs", {Value(text), Value(int32_t(kEncodingUnknown))}),
            Value(text, kEncodingUnknown));
  EXPECT_EQ(Call("TextOf", {Value(text)}).AsString(), "a") << "its C string ends at the zero";
}

TEST_F(HostStrings, ConvertBetweenTheEncodingsThisHostKnows) {
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t from, to;
    std::optional<std::string> converted;  // nullopt: the host answers nil
  };
  // In the first case nine UTF-8 bytes become six, as the two bytes of the accented e turn into 8E
  // and the three of the euro sign into DB. The overlong case fails though both encodings are the
  // same, so the bytes are checked even then. Converting to unknown lets FF FE through unchanged,
  // though it is not valid UTF-8.
  const Case cases[] = {
      {"UTF-8 to Mac Roman", "caf\xC3\xA9 \xE2\x82\xAC", kEncodingUTF8, kEncodingMacRoman,
       "caf\x8E \xDB"},
      {"Mac Roman to UTF-8", "\x8E\xA5\xD2", kEncodingMacRoman, kEncodingUTF8,
       "\xC3\xA9\xE2\x80\xA2\xE2\x80\x9C"},
      {"ASCII to UTF-8", "plain", kEncodingASCII, kEncodingUTF8, "plain"},
      {"UTF-8 to ASCII", "plain", kEncodingUTF8, kEncodingASCII, "plain"},
      {"UTF-8 without an ASCII form", "caf\xC3\xA9", kEncodingUTF8, kEncodingASCII, std::nullopt},
      {"UTF-8 without a Mac Roman form", "\xE4\xB8\xAD", kEncodingUTF8, kEncodingMacRoman,
       std::nullopt},
      {"broken UTF-8", "ab\xC3", kEncodingUTF8, kEncodingMacRoman, std::nullopt},
      {"overlong UTF-8", "\xC0\xAF", kEncodingUTF8, kEncodingUTF8, std::nullopt},
      {"ASCII holding a high byte", "\x80", kEncodingASCII, kEncodingUTF8, std::nullopt},
      {"anything to unknown", "\xFF\xFE", kEncodingUTF8, kEncodingUnknown, "\xFF\xFE"},
      {"unknown read as ASCII", "code", kEncodingUnknown, kEncodingASCII, "code"},
      {"unknown that is no UTF-8", "\x8E", kEncodingUnknown, kEncodingUTF8, std::nullopt},
      {"to an encoding this host lacks", "abc", kEncodingUTF8, 0x0500, std::nullopt},
      {"empty", "", kEncodingMacRoman, kEncodingUTF8, ""},
  };
  for (const Case& c : cases) {
    // The third argument starts as "kept" so that a failed call can be told from one that stored
    // something.
    std::vector<Value> arguments = {Value(c.bytes, c.from), Value(int32_t(c.to)), Value("kept")};
    const bool converted = host().CallByRef("ConvertTo", arguments).AsBoolean();
    EXPECT_EQ(converted, c.converted.has_value()) << c.name;
    // A failed conversion leaves the ByRef variable as it was.
    EXPECT_EQ(arguments[2], c.converted ? Value(*c.converted, c.to) : Value("kept")) << c.name;
  }
}

TEST_F(HostStrings, CarryTheEncodingAPluginSets) {
  for (uint32_t encoding : {kEncodingMacRoman, kEncodingASCII, kEncodingUTF8, kEncodingUnknown})
    EXPECT_EQ(Call("MarkedAs", {Value("text"), Value(int32_t(encoding))}), Value("text", encoding));
}

TEST_F(HostStrings, AnswerTheSystemFontEncodingATestSets) {
  EXPECT_EQ(Call("SystemEncoding").AsInteger(), int32_t(kEncodingUTF8));
  // The plugin asks the host on each call, so the change shows without reloading it.
  SetSystemFontEncoding(host(), kEncodingMacRoman);
  EXPECT_EQ(Call("SystemEncoding").AsInteger(), int32_t(kEncodingMacRoman));
}

TEST_F(HostStrings, GiveTheirFirstFourBytesAsACode) {
  struct Case {
    Value text;
    uint32_t code;
  };
  // The first byte is the highest. Longer text is cut to four bytes and shorter text filled with
  // spaces: "ab" gives 61 62 20 20. Empty text is therefore four spaces, while nil is 0.
  const Case cases[] = {
      {Value("vide"), 0x76696465}, {Value("soundtrack"), 0x736F756E},
      {Value("ab"), 0x61622020},   {Value(""), 0x20202020},
      {Value(Nil{}), 0},           {Value("\xA9nam", kEncodingUnknown), 0xA96E616D}};
  // Compared unsigned, since a code such as 0xA96E616D comes back as a negative Integer.
  for (const Case& c : cases)
    EXPECT_EQ(uint32_t(Call("CodeOf", {c.text}).AsInteger()), c.code) << c.text.ToString();
}

TEST_F(HostStrings, BuiltByTheHostHoldTheirBytesInPlace) {
  ObjectRef s = MakeString(host(), std::string(300, 'q'), kEncodingMacRoman);
  const auto* object = static_cast<const uint8_t*>(s.get());
  uint32_t buffer, encoding, length;
  std::memcpy(&buffer, object + kStringTextWord, 4);
  std::memcpy(&encoding, object + kStringEncodingWord, 4);
  std::memcpy(&length, object + kStringLengthWord, 4);
  const auto* text = reinterpret_cast<const uint8_t*>(uintptr_t{buffer});
  // The text starts at index 1, after the length byte, so 300 bytes fill 1 to 300 and the zero is
  // at 301.
  EXPECT_EQ(text[0], 255);
  EXPECT_EQ(text[1], 'q');
  EXPECT_EQ(text[300], 'q');
  EXPECT_EQ(text[301], 0);
  EXPECT_EQ(encoding, kEncodingMacRoman);
  EXPECT_EQ(length, 300u);
}

TEST_F(HostStrings, PropertiesByRoutineAndDirectFieldHoldOneReferenceEach) {
  ObjectRef movie = Call("NewProbeMovie").AsObject();
  host().Set(movie, "Label", Value("first"));
  host().Set(movie, "Label", Value("second", kEncodingMacRoman));
  EXPECT_EQ(host().Get(movie, "Label"), Value("second", kEncodingMacRoman));
  host().Set(movie, "Note", Value("a note"));
  host().Set(movie, "Note", Value("another note"));
  EXPECT_EQ(host().Get(movie, "Note"), Value("another note"));
  // Two strings live: the label and the note, each held once by the movie.
  size_t strings = 0;
  for (void* object : host().LiveObjectList())
    if (IsStringObject(host(), object)) {
      ++strings;
      // A count of 2 would mean that a Set or Get above kept a reference it should have given up.
      EXPECT_EQ(host().ReferenceCount(object), 1);
    }
  // Four strings were stored and two of them replaced; a replaced one that was not released would
  // raise this count.
  EXPECT_EQ(strings, 2u);
}

TEST_F(HostStrings, ConstantsOfAClassAreReadable) {
  const ClassInfo* cls = host().FindClass("ProbeMovie");
  ASSERT_NE(cls, nullptr);
  std::vector<std::pair<std::string, std::string>> constants;
  for (const ConstantInfo& c : cls->constants) constants.emplace_back(c.name, c.value);
  // Values stay as declared text, quotes included, which keeps the trailing space of "raw ".
  EXPECT_EQ(constants,
            (std::vector<std::pair<std::string, std::string>>{
                {"CodecNone", "\"raw \""}, {"CodecH264", "\"avc1\""}, {"DepthMillions", "24"}}));
}

TEST(HostStringCounts, ReportAStringLeakedOrReleasedTwice) {
  zelkwin32::SetSystemDirectory(ZELK_QUICKTIME_DIR);
  {
    Host host;
    host.LoadPlugin(ZELK_MOVIE_PROBE);
    // KeepString locks its argument and holds it in a global, so the reference outlasts the call.
    host.Call("KeepString", {Value("kept")});
    EXPECT_TRUE(Mentions(host.Audit(), "leaked: String #")) << Lines(host.Audit());
    host.Call("DropKeptString");
    EXPECT_TRUE(host.Audit().empty()) << Lines(host.Audit());
  }
  {
    Host host;
    host.LoadPlugin(ZELK_MOVIE_PROBE);
    // The plugin unlocks an argument it never locked, which is one release too many.
    host.Call("DropString", {Value("not the plugin's")});
    EXPECT_TRUE(Mentions(host.Problems(), "double release: String #")) << Lines(host.Problems());
  }
}

TEST(HostStringCounts, PluginFaultsWithStringsAreReportedNotFollowed) {
  Host host;
  ObjectRef picture = host.New("Picture");
  for (const char* routine : {"ZELKUnlockString", "ZELKLockString", "StringGetCString"})
    reinterpret_cast<void (*)(void*)>(Host::Resolve(routine))(picture.get());
  for (const char* routine : {"ZELKUnlockString", "ZELKLockString", "StringGetCString"})
    EXPECT_TRUE(Mentions(host.Problems(), std::string(routine) + " given Picture #1, not a string"))
        << routine;
  // The unlock ran first, so acting on it would have dropped the only reference.
  EXPECT_EQ(host.ReferenceCount(picture.get()), 1);
}

}  // namespace
}  // namespace zelktest
