// Metadata through QTMetaDataXKT and QTMetaDataItemXKT: walks, removal
// while walking, counting with wildcards, values of every data type, empty
// ones, ranges of memory blocks, odd keys, lifetimes, and round trips
// through ffmpeg and ffprobe.
#include <cstring>

#include "movie_inspect_test.h"
#include "saved_movies.h"
#include "zelk/simhost/folder_items.h"
#include "zelk/simhost/memory_blocks.h"

namespace zelktest {
namespace {

namespace qt = zelkqt;
using zelk::simhost::MakeFolderItem;
using zelk::simhost::MakeMemoryBlock;
using zelk::simhost::MemoryBlockBytes;
using Bytes = std::vector<uint8_t>;

// Exercises metadata containers and their items on movies opened through the host. A container is
// asked for from a movie or track, walks its items with a cursor that FirstItem sets and NextItem
// moves, and adds, counts and removes them, while an item reads and writes its own value. Each
// call leaves its status in Lasterror of the object it was called on, so the tests read it from
// that object before calling it again. The helpers wrap these calls and record failures without
// ending the test.
class MetaDataTest : public MovieInspectTest {
 protected:
  ObjectRef MetaData(const ObjectRef& owner) {
    Value m = Call(owner, "MetaDataXKT");
    EXPECT_TRUE(m.IsObject());
    return m.IsObject() ? m.AsObject() : ObjectRef();
  }
  // Storage and key format are both "mdta" here. The status is read from the container, since
  // AddItem is called on it, and a failed add returns an empty reference.
  ObjectRef Add(const ObjectRef& meta, const char* key, Value value, int32_t type = 1) {
    Value item = Call(meta, "AddItem", {"mdta", "mdta", key, std::move(value), type});
    EXPECT_EQ(LastError(meta), 0) << key;
    return item.IsObject() ? item.AsObject() : ObjectRef();
  }
  int32_t LastError(const ObjectRef& o) { return Get(o, "Lasterror").AsInteger(); }
  // Every value of a walk from the first item.
  std::vector<std::string> Walk(const ObjectRef& meta) {
    std::vector<std::string> values;
    // The walk stops at the first answer that is not an object. The status check after it makes
    // sure that the items ran out and that no other error cut the list short; an empty container
    // ends the same way.
    for (Value item = Call(meta, "FirstItem"); item.IsObject(); item = Call(meta, "NextItem"))
      values.push_back(Call(item.AsObject(), "GetString").AsString());
    EXPECT_EQ(LastError(meta), qt::metaDataNoMoreItems);
    return values;
  }
  // Nil gives no bytes. Otherwise the bytes are copied out, so the result does not depend on the
  // block afterwards.
  Bytes BytesOf(const Value& block) {
    if (!block.IsObject()) return {};
    auto span = MemoryBlockBytes(host(), block.Object());
    return Bytes(span.begin(), span.end());
  }
  std::string MovieWithTags(const std::vector<std::string>& extra) {
    const std::string path = scratch / "tagged.mov";
    std::vector<std::string> args = {"-f",        "lavfi",
                                     "-i",        "testsrc=size=64x48:rate=5",
                                     "-t",        "1",
                                     "-c:v",      "png",
                                     "-metadata", "title=Evening",
                                     "-metadata", "comment=Shot on a hill",
                                     "-fflags",   "+bitexact"};
    // ffmpeg applies options to the output file named after them, so the extra ones must go in
    // before the path.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    EXPECT_TRUE(qt::test::RunFfmpeg(args));
    return path;
  }
};

// ffmpeg's tags as user data texts and, with use_metadata_tags, as
// QuickTime metadata keys: both walked, counted and read.
TEST_F(MetaDataTest, TagsFfmpegWrote) {
  // The same tag lands in different places: without the flag the title is a user data text under a
  // four-byte key, with it a metadata key spelled "title".
  const struct {
    const char* what;
    std::vector<std::string> flags;
    const char* storage;
    const char* titleKey;
  } cases[] = {
      {"user data", {}, "udta", "\xA9nam"},
      {"metadata keys", {"-movflags", "use_metadata_tags"}, "mdta", "title"},
  };
  for (const auto& c : cases) {
    ObjectRef movie = Open(MovieWithTags(c.flags));
    ObjectRef meta = MetaData(movie);
    std::vector<std::string> values = Walk(meta);
    // The values are searched for, not compared as a list, because the file may hold other tags
    // and their order is not the point.
    EXPECT_NE(std::find(values.begin(), values.end(), "Evening"), values.end()) << c.what;
    EXPECT_NE(std::find(values.begin(), values.end(), "Shot on a hill"), values.end()) << c.what;
    EXPECT_EQ(Call(meta, "CountItems").AsInteger(), int32_t(values.size())) << c.what;
    // Nil for storage, key format and key matches anything, so this count must equal the length of
    // the walk.
    EXPECT_EQ(Call(meta, "CountItemsWithKey", {Nil{}, Nil{}, Nil{}}).AsInteger(),
              int32_t(values.size()))
        << "wildcards count every item";
    // Only the key format is left open here; storage and key together must single out one title.
    EXPECT_EQ(Call(meta, "CountItemsWithKey", {c.storage, Nil{}, c.titleKey}).AsInteger(), 1)
        << c.what;
    Value title = Call(meta, "FirstItem");
    ASSERT_TRUE(title.IsObject());
    EXPECT_EQ(Call(title.AsObject(), "GetString").Encoding(), 0xFFFFu);
    EXPECT_EQ(Call(title.AsObject(), "GetPropertyString", {"sfmt"}).AsString().size(), 4u);
  }
}

// Removing the item the walk stands on starts it again from the first.
TEST_F(MetaDataTest, RemovalWhileWalking) {
  ObjectRef movie = Open(Peers()->video);
  ObjectRef meta = MetaData(movie);
  // Three items with different values make sure that there is a second item to remove and others
  // to go on to.
  for (const char* v : {"one", "two", "three"}) Add(meta, v, v);
  const int32_t before = Call(meta, "CountItems").AsInteger();
  ObjectRef first = Call(meta, "FirstItem").AsObject();
  ObjectRef second = Call(meta, "NextItem").AsObject();
  // Read before the removal, because afterwards the item no longer gives its value.
  const std::string removed = Call(second, "GetString").AsString();
  Call(meta, "RemoveItem", {second});
  EXPECT_EQ(LastError(meta), 0);
  Value next = Call(meta, "NextItem");
  ASSERT_TRUE(next.IsObject());
  // The cursor stood on the removed item, so NextItem gives the first item again and not the one
  // that followed.
  EXPECT_EQ(Call(next.AsObject(), "GetString"), Call(first, "GetString")) << "from the first";
  EXPECT_EQ(Call(meta, "CountItems").AsInteger(), before - 1);
  // An item that is not the cursor's leaves the walk where it is.
  Value after = Call(meta, "NextItem");
  EXPECT_TRUE(after.IsObject());
  EXPECT_NE(Call(after.AsObject(), "GetString").AsString(), removed);
  // A removed item answers QuickTime's status.
  EXPECT_TRUE(SameAnswer(Call(second, "GetString"), kNilString));
  // The status is on the item, since it was the item that was asked.
  EXPECT_EQ(LastError(second), qt::metaDataInvalidItem);
  // Nil in place of an item is refused with -1.
  Call(meta, "RemoveItem", {Value(Nil{})});
  EXPECT_EQ(LastError(meta), -1);
}

// Values of every data type, read back as strings and memory blocks, and
// empty ones.
TEST_F(MetaDataTest, ValuesOfEveryTypeAndEmptyOnes) {
  ObjectRef movie = Open(Peers()->video);
  ObjectRef meta = MetaData(movie);
  ObjectRef item = Add(meta, "com.zelkon.value", "start");
  // Each value must come back byte for byte, whatever its type: nothing is swapped or converted
  // between text encodings on the way.
  const struct {
    Bytes value;
    int32_t type;
  } values[] = {
      {{0, 1, 2, 0xFF}, 0},     {{'h', 'i'}, 1},
      {{0, 'h', 0, 'i'}, 2},    {{0x8E}, 3},
      {{0xFF, 0xFE}, 21},       {{0, 0, 1, 0}, 22},
      {{0x3F, 0x80, 0, 0}, 23}, {{0x40, 0, 0, 0, 0, 0, 0, 0}, 24},
  };
  for (const auto& v : values) {
    ObjectRef block = MakeMemoryBlock(host(), int32_t(v.value.size()));
    std::memcpy(MemoryBlockBytes(host(), block.get()).data(), v.value.data(), v.value.size());
    Call(item, "SetMemory", {block, 0, int32_t(v.value.size()), v.type});
    EXPECT_EQ(LastError(item), 0) << v.type;
    EXPECT_EQ(BytesOf(Call(item, "GetMemory")), v.value) << v.type;
    const std::string text = Call(item, "GetString").AsString();
    // Compared as bytes with their length, because some values hold zeros; the first one even
    // starts with one.
    EXPECT_EQ(Bytes(text.begin(), text.end()), v.value) << v.type;
    EXPECT_EQ(BytesOf(Call(item, "GetPropertyMemory", {"dtyp"})).size(), 4u);
  }
  Call(item, "SetString", {Value(Nil{}), 1});
  EXPECT_EQ(LastError(item), 0) << "an empty value of type 1";
  EXPECT_TRUE(SameAnswer(Call(item, "GetString"), kNilString));
  EXPECT_EQ(LastError(item), 0);
  EXPECT_TRUE(Call(item, "GetMemory").IsNil()) << "no bytes, no block";
  // The data type comes back as a four-byte integer in the machine's byte order, so 1 has its low
  // byte first.
  const Bytes one = {1, 0, 0, 0};
  EXPECT_EQ(BytesOf(Call(item, "GetPropertyMemory", {"dtyp"})), one) << "data type 1";
  Call(item, "SetString", {"", 0});
  EXPECT_TRUE(Call(item, "GetMemory").IsNil());
}

// Offsets and sizes into a memory block: inside, the bytes asked for;
// a range that cannot lie in the block changes nothing and leaves
// Lasterror at -1.
TEST_F(MetaDataTest, MemoryRangesStayInTheBlock) {
  ObjectRef movie = Open(Peers()->video);
  ObjectRef meta = MetaData(movie);
  ObjectRef item = Add(meta, "com.zelkon.range", "kept");
  ObjectRef block = MakeMemoryBlock(host(), 8);
  auto bytes = MemoryBlockBytes(host(), block.get());
  // The block holds "abcdefgh", so a wrong offset or size shows in the letters that come back.
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t('a' + i);
  // The range may end exactly at the block's end: 4+4 gives "efgh" and 8+0 is a valid empty range.
  // 4+5 is one byte too long, and 9+0 is refused though it asks for no bytes, because it starts
  // outside. With INT32_MAX and 2 the sum does not fit in 32 bits, so a check that simply added
  // them could be fooled.
  const struct {
    int32_t offset, size;
    int32_t lastError;
    const char* value;  // afterwards
  } cases[] = {
      {0, 8, 0, "abcdefgh"},       {2, 3, 0, "cde"},
      {4, 4, 0, "efgh"},           {8, 0, 0, nullptr},
      {4, 5, -1, nullptr},         {8, 1, -1, nullptr},
      {0, 4000, -1, nullptr},      {9, 0, -1, nullptr},
      {-1, 2, -1, nullptr},        {0, -1, -1, nullptr},
      {INT32_MAX, 2, -1, nullptr}, {2, INT32_MAX, -1, nullptr},
      {INT32_MIN, 4, -1, nullptr},
  };
  for (const auto& c : cases) {
    // The value is set anew in each round, so a refused SetMemory can be seen to have left it
    // alone.
    Call(item, "SetString", {"kept", 1});
    Call(item, "SetMemory", {block, c.offset, c.size, 1});
    EXPECT_EQ(LastError(item), c.lastError) << c.offset << "+" << c.size;
    // Without a listed value the status decides: 8+0 succeeds and leaves an empty value, while 4+5
    // fails and leaves "kept".
    const std::string expected = c.value ? c.value : (c.lastError == 0 ? "" : "kept");
    EXPECT_EQ(Call(item, "GetString").AsString(), expected) << c.offset << "+" << c.size;
    Call(meta, "SetPropertyMemory", {"fmts", block, c.offset, c.size});
    // Only -1, the answer to a bad range, is compared. With a good range QuickTime may still
    // refuse the property with a status of its own, and that is no matter here.
    EXPECT_EQ(LastError(meta) == -1, c.lastError == -1) << c.offset << "+" << c.size;
    Call(item, "SetPropertyMemory", {"dtyp", block, c.offset, c.size});
    EXPECT_EQ(LastError(item) == -1, c.lastError == -1) << c.offset << "+" << c.size;
  }
  // Without a block, offset 3 and size 5 are not checked against anything; the call succeeds and
  // empties the value.
  Call(item, "SetMemory", {Value(Nil{}), 3, 5, 1});
  EXPECT_EQ(LastError(item), 0) << "no block: no bytes";
  EXPECT_TRUE(SameAnswer(Call(item, "GetString"), kNilString));
}

// A host that cannot tell a block's size: no range can be known to fit.
TEST_F(MetaDataTest, NoRangeFitsABlockOfUnknownSize) {
  // Taken away before the metadata calls, so that they find no way to ask for a size.
  host().Withdraw("memoryBlockGetSize");
  ObjectRef movie = Open(Peers()->video);
  ObjectRef meta = MetaData(movie);
  ObjectRef item = Add(meta, "com.zelkon.range", "kept");
  ObjectRef block = MakeMemoryBlock(host(), 8);
  // Four bytes from 0 do fit in the eight that were made; the call is refused only because the
  // size cannot be learned.
  Call(item, "SetMemory", {block, 0, 4, 1});
  EXPECT_EQ(LastError(item), -1);
  EXPECT_EQ(Call(item, "GetString").AsString(), "kept");
  Call(meta, "SetPropertyMemory", {"fmts", block, 0, 4});
  EXPECT_EQ(LastError(meta), -1);
}

// Keys of odd lengths and encodings, and formats from odd strings.
TEST_F(MetaDataTest, OddKeysAndFormats) {
  ObjectRef movie = Open(Peers()->video);
  ObjectRef meta = MetaData(movie);
  // A key of 300 bytes is more than a one-byte length could count. The user data key is written as
  // two literals because d and a are hex digits, and the escape would otherwise run on into "day".
  // Storage names are brought to four characters, padded with spaces or cut.
  const struct {
    const char* storage;
    const char* keyFormat;
    Value key;
    int32_t status;
  } cases[] = {
      {"mdta", "mdta", "a", 0},
      {"mdta", "mdta", std::string(300, 'k'), 0},
      {"mdta", "mdta", Value("\xC3\xA9t\xC3\xA9", 0x08000100), 0},
      {"mdta", "mdta", Nil{}, qt::metaDataInvalidKey},
      {"udta", "udta", "ab", qt::metaDataInvalidKey},  // user data keys are four bytes
      {"udta", "udta",
       "\xA9"
       "day",
       0},
      {"md", "mdta", "short format", qt::metaDataInvalidStorage},  // "md  "
      {"mdtalong", "mdta", "long format", 0},                      // "mdta"
      {nullptr /* nil: four spaces */, "mdta", "x", qt::metaDataInvalidStorage},
  };
  for (const auto& c : cases) {
    Value item = Call(meta, "AddItem",
                      {c.storage ? Value(c.storage) : Value(Nil{}), c.keyFormat, c.key, "v", 1});
    EXPECT_EQ(LastError(meta), c.status) << c.key.ToString();
    // An item comes back exactly when the status is 0.
    EXPECT_EQ(item.IsObject(), c.status == 0) << c.key.ToString();
    if (c.status != 0) continue;
    // The property name is four characters with a space at the end. The key must come back whole,
    // the 300-byte one and the accented one included.
    EXPECT_EQ(Call(item.AsObject(), "GetPropertyString", {"key "}).AsString(), c.key.AsString());
  }
  const int32_t count = Call(meta, "CountItems").AsInteger();
  // Counting takes nil as a wildcard but removal does not, so three nils cannot empty the
  // container by mistake.
  Call(meta, "RemoveItemsWithKey", {Nil{}, Nil{}, Nil{}});
  EXPECT_EQ(LastError(meta), qt::metaDataInvalidStorage) << "four spaces, not wildcards";
  EXPECT_EQ(Call(meta, "CountItems").AsInteger(), count);
  Call(meta, "RemoveItemsWithKey", {"mdta", "mdta", "a"});
  EXPECT_EQ(LastError(meta), 0);
  EXPECT_EQ(Call(meta, "CountItemsWithKey", {"mdta", "mdta", "a"}).AsInteger(), 0);
  // One item fewer: the removal took only the exact key "a".
  EXPECT_EQ(Call(meta, "CountItems").AsInteger(), count - 1);
}

// Containers without a reference, empty ones, Close, and items that
// outlive their container.
TEST_F(MetaDataTest, LifetimesAndContainersWithoutAReference) {
  ObjectRef movie = Open(Peers()->video);
  ObjectRef track = Track(movie, 1);
  ObjectRef trackMeta = MetaData(track);
  EXPECT_EQ(LastError(track), 0);
  // A track without metadata still gives a container; its walk ends at once with the status for no
  // more items, which is not a failure to get the container.
  EXPECT_TRUE(Call(trackMeta, "FirstItem").IsNil()) << "an empty container";
  EXPECT_EQ(LastError(trackMeta), qt::metaDataNoMoreItems);
  EXPECT_EQ(Call(trackMeta, "CountItems").AsInteger(), 0);

  ObjectRef none = host().New("QTTrackXKT");
  // The 7 is planted so that the check below proves the call wrote a status of its own.
  Set(none, "Lasterror", 7);
  EXPECT_TRUE(Call(none, "MetaDataXKT").IsNil());
  // Below -1 means that the status is not the plain -1 which these classes give when their own
  // reference is absent.
  EXPECT_LT(LastError(none), -1) << "QuickTime's answer for no track";

  ObjectRef meta = MetaData(movie);
  ObjectRef item = Add(meta, "com.zelkon.kept", "still here");
  Call(meta, "Close");
  EXPECT_EQ(Get(meta, "Handle").AsInteger(), 0);
  // Closing the container sets its handle to 0, yet an item taken from it earlier goes on working.
  EXPECT_EQ(Call(item, "GetString").AsString(), "still here") << "the item keeps the metadata";
  // Methods that cannot work once the container is closed, each with otherwise usable arguments,
  // so that the closed reference is the only reason to fail.
  const struct {
    const char* method;
    std::vector<Value> arguments;
  } needing[] = {
      {"CountItemsWithKey", {Nil{}, Nil{}, Nil{}}},
      {"AddItem", {"mdta", "mdta", "k", "v", 1}},
      {"GetPropertyString", {"fmts"}},
      {"GetPropertyMemory", {"fmts"}},
      {"SetPropertyString", {"fmts", "x"}},
      {"RemoveItemsWithKey", {"mdta", "mdta", "k"}},
  };
  for (const auto& n : needing) {
    // Planted again before each method; otherwise the -1 left by the one before would let the next
    // pass.
    Set(meta, "Lasterror", 7);
    Call(meta, n.method, n.arguments);
    EXPECT_EQ(LastError(meta), -1) << n.method;
  }
  Call(item, "Close");
  // Close on an item is final for that object: writing leaves -1 and reading gives a nil string.
  Call(item, "SetString", {"gone", 1});
  EXPECT_EQ(LastError(item), -1);
  EXPECT_TRUE(SameAnswer(Call(item, "GetString"), kNilString));
  // An item made by New was never in a container and must answer like a closed one.
  ObjectRef fresh = host().New("QTMetaDataItemXKT");
  EXPECT_TRUE(Call(fresh, "GetMemory").IsNil());
  EXPECT_EQ(LastError(fresh), -1);
  ObjectRef empty = host().New("QTMetaDataXKT");
  EXPECT_TRUE(Call(empty, "FirstItem").IsNil());
}

// What is added here reaches the file ffprobe reads, and what is removed
// leaves it.
TEST_F(MetaDataTest, RoundTripsThroughFfprobe) {
  // The flag matters for the removal below: it puts the comment under an "mdta" key, where
  // RemoveItemsWithKey is told to look.
  ObjectRef movie = Open(MovieWithTags({"-movflags", "use_metadata_tags"}));
  ObjectRef meta = MetaData(movie);
  Add(meta, "com.zelkon.note", "written here");
  Call(meta, "RemoveItemsWithKey", {"mdta", "mdta", "comment"});
  EXPECT_EQ(LastError(meta), 0);
  const std::string path = scratch / "round.mov";
  EXPECT_EQ(Call(movie, "SaveXKT", {MakeFolderItem(host(), path), true, false}).AsInteger(), 0);
  EXPECT_EQ(qt::test::ProbeEntry(path, "format_tags", "com.zelkon.note"), "written here");
  // The title was not touched and must survive the save beside the added note.
  EXPECT_EQ(qt::test::ProbeEntry(path, "format_tags", "title"), "Evening");
  // An empty answer here means that ffprobe finds no comment in the saved file.
  EXPECT_EQ(qt::test::ProbeEntry(path, "format_tags", "comment"), "");
  // The saved file is opened again as well, so the note is checked both by ffprobe and by the
  // classes that wrote it.
  ObjectRef again = Open(path);
  EXPECT_EQ(
      Call(MetaData(again), "CountItemsWithKey", {"mdta", "mdta", "com.zelkon.note"}).AsInteger(),
      1);
}

}  // namespace
}  // namespace zelktest
