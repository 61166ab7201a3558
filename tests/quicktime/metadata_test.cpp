// Metadata containers of movies and tracks: items in the three storage
// formats, walking, counting, properties, and metadata in files that
// ffmpeg and ffprobe read and write.
#include <cstring>
#include <string>

#include "saved_movies.h"

namespace zelkqt::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr OSType kMdta = kQTMetaDataStorageFormatQuickTime;
constexpr OSType kUdta = kQTMetaDataStorageFormatUserData;
constexpr OSType kItms = kQTMetaDataStorageFormatiTunes;
// A storage code that belongs to none of the three formats. Calls given it answer
// metaDataInvalidStorage, whereas storage 0 is accepted when counting, walking and removing and
// then stands for any storage.
constexpr OSType kFourSpaces = FourCC("    ");
const Bytes kTitleKey = {0xA9, 'n', 'a', 'm'};
const Bytes kArtistKey = {0xA9, 'A', 'R', 'T'};

// Only the characters are taken, without a closing zero, so B("k") is one byte long. A literal
// ends at its first zero byte, which is why keys and values with zeros inside are written as lists
// of bytes instead.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Each test starts with an empty movie and one reference to its metadata container. Add and
// Property work on that container, while Count, Walk and Value take the container as an argument,
// so that a test can also read a second one, a track's or a reopened movie's.
class MetaDataTest : public QuickTimeTest {
 protected:
  // The base class goes first because the calls below need its qt. A failed ASSERT here makes
  // googletest skip the test body but still run TearDown, so both pointers must be null or valid
  // at every point.
  void SetUp() override {
    QuickTimeTest::SetUp();
    movie = NewMovie(qt, 0);
    ASSERT_EQ(QTCopyMovieMetaData(qt, movie, &meta), noErr);
    ASSERT_NE(meta, nullptr);
  }
  // Takes down in the reverse order of SetUp: the container's reference, the movie, then the base
  // class. The null checks cover a SetUp that stopped halfway.
  void TearDown() override {
    if (meta != nullptr) QTMetaDataRelease(qt, meta);
    if (movie != nullptr) DisposeMovie(qt, movie);
    QuickTimeTest::TearDown();
  }

  // Gives back the identifier of the new item. With another `expected` status it serves the
  // refused cases as well: item starts at 0, and those callers check that it is still 0 after the
  // call.
  QTMetaDataItem Add(OSType storage, OSType keyFormat, const Bytes& key, const Bytes& value,
                     uint32_t dataType, OSErr expected = noErr) {
    QTMetaDataItem item = 0;
    EXPECT_EQ(QTMetaDataAddItem(qt, meta, storage, keyFormat, key.data(), uint32_t(key.size()),
                                value.data(), uint32_t(value.size()), dataType, &item),
              expected);
    return item;
  }
  // A storage or key format of 0 matches any. An empty key is passed as null with size 0, which
  // leaves the key open too, so Count(meta, 0, 0, {}) counts the whole container. The start value
  // of -1 keeps a call that succeeds without writing a count from looking like "no items".
  int32_t Count(QTMetaDataRef ref, OSType storage, OSType keyFormat, const Bytes& key) {
    int32_t count = -1;
    EXPECT_EQ(QTMetaDataGetItemCountWithKey(qt, ref, storage, keyFormat,
                                            key.empty() ? nullptr : key.data(),
                                            uint32_t(key.size()), &count),
              noErr);
    return count;
  }
  // The walk from the first item: every identifier in order.
  std::vector<QTMetaDataItem> Walk(QTMetaDataRef ref) {
    std::vector<QTMetaDataItem> items;
    // `at` is both input and output: each call gets the item found last and puts the next one in
    // its place. The uninitialized identifier asks for the first item.
    QTMetaDataItem at = kQTMetaDataItemUninitialized;
    while (QTMetaDataGetNextItem(qt, ref, 0, at, 0, nullptr, 0, &at) == noErr) items.push_back(at);
    // The loop stops at any error. This check tells the regular end of the items from a walk that
    // broke off early.
    EXPECT_EQ(GetMoviesError(qt), metaDataNoMoreItems);
    return items;
  }
  // An item's value, asked for its size first as the movie plugins do.
  Bytes Value(QTMetaDataRef ref, QTMetaDataItem item) {
    // The first call passes no buffer and only learns the size, the second one fills a buffer of
    // just that size.
    uint32_t size = 0;
    EXPECT_EQ(QTMetaDataGetItemValue(qt, ref, item, nullptr, 0, &size), noErr);
    Bytes value(size);
    EXPECT_EQ(QTMetaDataGetItemValue(qt, ref, item, value.data(), size, &size), noErr);
    // The second call reports a size again. Cutting or growing the buffer to it makes a
    // disagreement between the two calls visible when the caller compares the value.
    value.resize(size);
    return value;
  }
  // Works in two steps as Value does, but the size comes from the property's info. It reads from
  // the fixture's container only, so identifiers from other containers do not belong here.
  Bytes Property(QTMetaDataItem item, OSType id) {
    OSType type = 0;
    uint32_t size = 0, flags = 0;
    EXPECT_EQ(QTMetaDataGetItemPropertyInfo(qt, meta, item, kPropertyClass_MetaDataItem, id, &type,
                                            &size, &flags),
              noErr);
    Bytes value(size);
    EXPECT_EQ(QTMetaDataGetItemProperty(qt, meta, item, kPropertyClass_MetaDataItem, id, size,
                                        value.data(), &size),
              noErr);
    return value;
  }
  // Copies the property's bytes into a T in the machine's own byte order. If the property does not
  // have the size of T, the result stays zero, and a comparison with a nonzero constant fails.
  template <typename T>
  T PropertyAs(QTMetaDataItem item, OSType id) {
    Bytes b = Property(item, id);
    T v{};
    if (b.size() == sizeof v) std::memcpy(&v, b.data(), sizeof v);
    return v;
  }

  Movie movie = nullptr;
  QTMetaDataRef meta = nullptr;
};

// Items of the three storages: added, counted with and without wildcards,
// walked, read, changed and removed.
TEST_F(MetaDataTest, ItemsAreCountedWalkedReadAndRemoved) {
  EXPECT_EQ(Count(meta, 0, 0, {}), 0);
  QTMetaDataItem none = 0;
  // In an empty container even the first step of a walk reports the end, with the same status that
  // follows the last item of a filled one.
  EXPECT_EQ(QTMetaDataGetNextItem(qt, meta, 0, 0, 0, nullptr, 0, &none), metaDataNoMoreItems);

  QTMetaDataItem title = Add(kMdta, kQTMetaDataKeyFormatQuickTime, B("com.apple.quicktime.title"),
                             B("Hello"), kQTMetaDataTypeUTF8);
  QTMetaDataItem name =
      Add(kUdta, kQTMetaDataKeyFormatUserData, kTitleKey, B("Zelkon"), kQTMetaDataTypeUTF8);
  QTMetaDataItem artist =
      Add(kItms, kQTMetaDataKeyFormatiTunesShortForm, kArtistKey, B("Pat"), kQTMetaDataTypeUTF8);
  QTMetaDataItem second = Add(kMdta, kQTMetaDataKeyFormatQuickTime, B("com.apple.quicktime.title"),
                              B("Hi"), kQTMetaDataTypeUTF8);
  EXPECT_TRUE(HasMovieChanged(qt, movie));

  // The four items above are two under kMdta with one shared key and one each under kUdta and
  // kItms. Zeros and an empty key are wildcards, so the first row finds all 4. kTitleKey was added
  // under kUdta alone, hence 1 without a storage and 0 under kItms.
  struct Counted {
    OSType storage, keyFormat;
    Bytes key;
    int32_t count;
  } counts[] = {
      {0, 0, {}, 4},
      {kMdta, 0, {}, 2},
      {0, kQTMetaDataKeyFormatQuickTime, B("com.apple.quicktime.title"), 2},
      {0, 0, kTitleKey, 1},
      {kItms, kQTMetaDataKeyFormatiTunesShortForm, kTitleKey, 0},
      {kUdta, kQTMetaDataKeyFormatUserData, kTitleKey, 1},
  };
  for (const Counted& c : counts) EXPECT_EQ(Count(meta, c.storage, c.keyFormat, c.key), c.count);
  // Called directly because Count expects noErr.
  int32_t count = 0;
  EXPECT_EQ(QTMetaDataGetItemCountWithKey(qt, meta, kFourSpaces, 0, nullptr, 0, &count),
            metaDataInvalidStorage);

  EXPECT_EQ(Walk(meta), (std::vector<QTMetaDataItem>{title, name, artist, second}))
      << "in the order added, whatever the storage";
  EXPECT_EQ(Value(meta, title), B("Hello"));
  EXPECT_EQ(Value(meta, name), B("Zelkon"));
  EXPECT_EQ(PropertyAs<OSType>(artist, kQTMetaDataItemPropertyID_StorageFormat), kItms);
  EXPECT_EQ(PropertyAs<OSType>(name, kQTMetaDataItemPropertyID_KeyFormat),
            kQTMetaDataKeyFormatUserData);
  EXPECT_EQ(Property(title, kQTMetaDataItemPropertyID_Key), B("com.apple.quicktime.title"));
  EXPECT_EQ(PropertyAs<uint32_t>(title, kQTMetaDataItemPropertyID_DataType), kQTMetaDataTypeUTF8);

  // A walk restarted after its current item is removed sees the others.
  QTMetaDataItem at = 0;
  // The first step gives title and the second gives name, the order in which they were added.
  ASSERT_EQ(QTMetaDataGetNextItem(qt, meta, 0, at, 0, nullptr, 0, &at), noErr);
  ASSERT_EQ(QTMetaDataGetNextItem(qt, meta, 0, at, 0, nullptr, 0, &at), noErr);
  EXPECT_EQ(at, name);
  EXPECT_EQ(QTMetaDataRemoveItem(qt, meta, name), noErr);
  // `at` still holds the removed item, so the walk has no place to go on from. That is
  // metaDataInvalidItem, not metaDataNoMoreItems, and a caller that removes while walking has to
  // start again from 0.
  EXPECT_EQ(QTMetaDataGetNextItem(qt, meta, 0, at, 0, nullptr, 0, &at), metaDataInvalidItem);
  EXPECT_EQ(Walk(meta), (std::vector<QTMetaDataItem>{title, artist, second}));
  EXPECT_EQ(QTMetaDataRemoveItem(qt, meta, name), metaDataInvalidItem);
  EXPECT_EQ(CountUserDataType(qt, GetMovieUserData(qt, movie), FourCC("\xA9nam")), 0)
      << "gone from the user data too";

  // Setting a null value of size 0 empties the item and does not remove it: title is still in the
  // walk further down.
  EXPECT_EQ(QTMetaDataSetItem(qt, meta, title, nullptr, 0, kQTMetaDataTypeUTF8), noErr);
  // Starts at 99 so that the 0 expected below can only have been written by the call.
  uint32_t size = 99;
  EXPECT_EQ(QTMetaDataGetItemValue(qt, meta, title, nullptr, 0, &size), noErr);
  EXPECT_EQ(size, 0u) << "an empty value";

  EXPECT_EQ(QTMetaDataRemoveItemsWithKey(qt, meta, kFourSpaces, kFourSpaces, nullptr, 0),
            metaDataInvalidStorage);
  EXPECT_EQ(QTMetaDataRemoveItemsWithKey(qt, meta, kItms, 0, kArtistKey.data(), 4), noErr);
  // The same call as before now matches nothing, since the only artist item is gone. A removal
  // without a match is an error, not a quiet success.
  EXPECT_EQ(QTMetaDataRemoveItemsWithKey(qt, meta, kItms, 0, kArtistKey.data(), 4),
            metaDataInvalidItem);
  EXPECT_EQ(Walk(meta), (std::vector<QTMetaDataItem>{title, second}));
  EXPECT_EQ(QTMetaDataRemoveItemsWithKey(qt, meta, 0, 0, nullptr, 0), noErr) << "all of them";
  EXPECT_EQ(Count(meta, 0, 0, {}), 0);
}

// Values of every data type and size, keys of odd lengths and encodings,
// and what each storage refuses.
TEST_F(MetaDataTest, ValuesAndKeysOfEveryKind) {
  // Each row is added, then looked up by its own storage, format and key and compared byte for
  // byte. Sizes are explicit, so zeros inside a key or value do not end it. The type 0xFFFFFF is
  // the largest that fits in 24 bits; the refused rows below use 0x1000000, one more.
  struct Stored {
    const char* what;
    OSType storage, keyFormat;
    Bytes key, value;
    uint32_t dataType;
  } stored[] = {
      {"empty value", kMdta, kQTMetaDataKeyFormatQuickTime, B("k"), {}, kQTMetaDataTypeUTF8},
      {"UTF-16 key and value",
       kMdta,
       kQTMetaDataKeyFormatQuickTime,
       {0, 'k', 0xFE, 0xFF, 0},
       {0, 'v', 0, 'w'},
       kQTMetaDataTypeUTF16BE},
      {"binary with zeros",
       kMdta,
       kQTMetaDataKeyFormatQuickTime,
       B("bin"),
       {0, 0, 1, 0, 0xFF},
       kQTMetaDataTypeBinary},
      {"signed integer",
       kMdta,
       kQTMetaDataKeyFormatQuickTime,
       B("int"),
       {0xFF, 0xFE},
       kQTMetaDataTypeSignedIntegerBE},
      {"double",
       kMdta,
       kQTMetaDataKeyFormatQuickTime,
       B("d"),
       {0x40, 9, 0x21, 0xFB, 0, 0, 0, 0},
       kQTMetaDataTypeFloat64BE},
      {"a large value", kMdta, kQTMetaDataKeyFormatQuickTime, B("big"), Bytes(200000, 7),
       kQTMetaDataTypeBinary},
      {"a type of its own", kMdta, kQTMetaDataKeyFormatQuickTime, B("own"), {1}, 0xFFFFFF},
      {"Mac text in user data",
       kUdta,
       kQTMetaDataKeyFormatUserData,
       {0xA9, 'c', 'm', 't'},
       {0x8E, 'a'},
       kQTMetaDataTypeMacEncodedText},
      {"empty user data text",
       kUdta,
       kQTMetaDataKeyFormatUserData,
       {0xA9, 'd', 'e', 's'},
       {},
       kQTMetaDataTypeUTF8},
      {"iTunes integer",
       kItms,
       kQTMetaDataKeyFormatiTunesShortForm,
       B("tmpo"),
       {0, 120},
       kQTMetaDataTypeSignedIntegerBE},
  };
  // Kept in the order of the rows, because the end of the test picks the UTF-16 item as items[1].
  std::vector<QTMetaDataItem> items;
  for (const Stored& s : stored)
    items.push_back(Add(s.storage, s.keyFormat, s.key, s.value, s.dataType));
  // Read back through a second container, from the user data they went to.
  QTMetaDataRef other = nullptr;
  ASSERT_EQ(QTCopyMovieMetaData(qt, movie, &other), noErr);
  std::vector<QTMetaDataItem> walk = Walk(other);
  // The walk must find one item for each row. An item that was lost, split or stored twice on the
  // way through the user data shows up here before the single lookups.
  ASSERT_EQ(walk.size(), std::size(stored));
  for (const Stored& s : stored) {
    QTMetaDataItem found = 0;
    // Starts from 0 and filters by storage, format and key. No two rows share a storage and key,
    // so the first match is the item of this row.
    ASSERT_EQ(QTMetaDataGetNextItem(qt, other, s.storage, 0, s.keyFormat, s.key.data(),
                                    uint32_t(s.key.size()), &found),
              noErr)
        << s.what;
    EXPECT_EQ(Value(other, found), s.value) << s.what;
  }
  QTMetaDataRelease(qt, other);

  // Here storage 0 is no wildcard: an item has to go somewhere. The other rows break the rules of
  // a storage for its keys or data types, such as a four-byte key with 0xA9 in front for user data
  // and exactly four bytes for iTunes. All rows add the value "v".
  struct Refused {
    const char* what;
    OSType storage, keyFormat;
    Bytes key;
    uint32_t dataType;
    OSErr status;
  } refused[] = {
      {"no storage", 0, kQTMetaDataKeyFormatQuickTime, B("k"), 1, metaDataInvalidStorage},
      {"an unknown storage", kFourSpaces, kFourSpaces, B("k"), 1, metaDataInvalidStorage},
      {"an empty key", kMdta, kQTMetaDataKeyFormatQuickTime, {}, 1, metaDataInvalidKey},
      {"user data key of another form", kMdta, kQTMetaDataKeyFormatUserData, kTitleKey, 1,
       metaDataInvalidKey},
      {"user data type not a text", kUdta, kQTMetaDataKeyFormatUserData, B("name"), 1,
       metaDataInvalidKey},
      {"user data key of 3 bytes",
       kUdta,
       kQTMetaDataKeyFormatUserData,
       {0xA9, 'n', 'a'},
       1,
       metaDataInvalidKey},
      {"iTunes key of 5 bytes", kItms, kQTMetaDataKeyFormatiTunesShortForm, B("tmpoo"), 1,
       metaDataInvalidKey},
      {"binary user data", kUdta, kQTMetaDataKeyFormatUserData, kTitleKey, 0, paramErr},
      {"a data type past 24 bits", kMdta, kQTMetaDataKeyFormatQuickTime, B("k"), 0x1000000,
       paramErr},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(Add(r.storage, r.keyFormat, r.key, B("v"), r.dataType, r.status), 0u) << r.what;
  }
  // Starts at 1 so that the 0 expected below shows that a refused call clears the identifier.
  QTMetaDataItem item = 1;
  EXPECT_EQ(QTMetaDataAddItem(qt, meta, kMdta, kQTMetaDataKeyFormatQuickTime, "k", 1, nullptr, 5, 1,
                              &item),
            paramErr)
      << "a size without bytes";
  EXPECT_EQ(item, 0u);
  // User data texts store their length in 16 bits, so 0xFFFF bytes is the most they can hold and
  // 0x10000 is one too many.
  EXPECT_EQ(QTMetaDataAddItem(qt, meta, kUdta, kQTMetaDataKeyFormatUserData, kTitleKey.data(), 4,
                              Bytes(0x10000).data(), 0x10000, 1, &item),
            paramErr)
      << "longer than a user data text";
  // None of the refused calls may leave an item behind, so the count is still the number of stored
  // rows.
  EXPECT_EQ(Count(meta, 0, 0, {}), int32_t(std::size(stored)));

  // A buffer too small for the value says how much is needed.
  uint8_t small[2];
  uint32_t size = 0;
  // The value of items[1] is the four bytes 0, 'v', 0, 'w', and the buffer has room for two.
  EXPECT_EQ(QTMetaDataGetItemValue(qt, meta, items[1], small, sizeof small, &size),
            metaDataBufferTooSmall);
  EXPECT_EQ(size, 4u);
}

// Properties of items and of the container: sizes, flags, read-only ones.
TEST_F(MetaDataTest, PropertiesOfItemsAndContainers) {
  QTMetaDataItem item =
      Add(kMdta, kQTMetaDataKeyFormatQuickTime, B("com.zelkon.k"), B("v"), kQTMetaDataTypeUTF8);
  Add(kUdta, kQTMetaDataKeyFormatUserData, kTitleKey, B("t"), kQTMetaDataTypeUTF8);
  // The size of the key property is the length of the key itself: "com.zelkon.k" has 12 bytes. The
  // other properties are 4 bytes each. The storage and the key format are fixed once an item is
  // added, while its key, data type and locale can change.
  struct Info {
    OSType id;
    uint32_t size;
    bool settable;
  } infos[] = {
      {kQTMetaDataItemPropertyID_StorageFormat, 4, false},
      {kQTMetaDataItemPropertyID_KeyFormat, 4, false},
      {kQTMetaDataItemPropertyID_Key, 12, true},
      {kQTMetaDataItemPropertyID_DataType, 4, true},
      {kQTMetaDataItemPropertyID_Locale, 4, true},
  };
  for (const Info& i : infos) {
    OSType type = 0;
    uint32_t size = 0, flags = 0;
    EXPECT_EQ(QTMetaDataGetItemPropertyInfo(qt, meta, item, kPropertyClass_MetaDataItem, i.id,
                                            &type, &size, &flags),
              noErr);
    EXPECT_EQ(size, i.size);
    EXPECT_EQ((flags & kQTPropertyFlagCanSet) != 0, i.settable);
  }
  uint32_t binary = kQTMetaDataTypeBinary;
  EXPECT_EQ(QTMetaDataSetItemProperty(qt, meta, item, kPropertyClass_MetaDataItem,
                                      kQTMetaDataItemPropertyID_DataType, 4, &binary),
            noErr);
  EXPECT_EQ(PropertyAs<uint32_t>(item, kQTMetaDataItemPropertyID_DataType), binary);
  // The same property as just set, now offered with 2 bytes instead of 4. A wrong size is refused
  // before it can be taken for a value.
  EXPECT_EQ(QTMetaDataSetItemProperty(qt, meta, item, kPropertyClass_MetaDataItem,
                                      kQTMetaDataItemPropertyID_DataType, 2, &binary),
            propertyBadValueSize);
  EXPECT_EQ(QTMetaDataSetItemProperty(qt, meta, item, kPropertyClass_MetaDataItem,
                                      kQTMetaDataItemPropertyID_StorageFormat, 4, &kUdta),
            propertyReadOnly);
  EXPECT_EQ(QTMetaDataSetItemProperty(qt, meta, item, kPropertyClass_MetaDataItem, FourCC("what"),
                                      4, &binary),
            propertyNotSupported);
  EXPECT_EQ(QTMetaDataSetItemProperty(qt, meta, item, kPropertyClass_MetaDataItem,
                                      kQTMetaDataItemPropertyID_Key, 3, "new"),
            noErr);
  // The item is found under its new key, so setting the key property really renames it.
  EXPECT_EQ(Count(meta, 0, 0, B("new")), 1);

  OSType formats[4] = {};
  uint32_t size = 0;
  EXPECT_EQ(
      QTMetaDataGetProperty(qt, meta, kPropertyClass_MetaDataItem,
                            kQTMetaDataPropertyID_StorageFormats, sizeof formats, formats, &size),
      noErr);
  // Two codes of 4 bytes each, although the buffer has room for four. The container holds one item
  // of each of these two storages.
  ASSERT_EQ(size, 8u);
  EXPECT_EQ(formats[0], kMdta);
  EXPECT_EQ(formats[1], kUdta);
  EXPECT_EQ(QTMetaDataSetProperty(qt, meta, kPropertyClass_MetaDataItem,
                                  kQTMetaDataPropertyID_StorageFormats, 4, formats),
            propertyReadOnly);
  EXPECT_EQ(QTMetaDataGetProperty(qt, meta, kPropertyClass_MetaDataItem, FourCC("what"),
                                  sizeof formats, formats, &size),
            propertyNotSupported);
}

// Containers: references counted, one per track, and owners that go away.
TEST_F(MetaDataTest, ContainersOfMoviesAndTracks) {
  EXPECT_EQ(QTMetaDataRetain(qt, meta), meta);
  QTMetaDataRelease(qt, meta);  // the retained reference; the fixture's stays

  Track track = AddRawVideoTrack(qt, movie, 8, 8, 1, 60, 600);
  QTMetaDataRef trackMeta = nullptr;
  ASSERT_EQ(QTCopyTrackMetaData(qt, track, &trackMeta), noErr);
  QTMetaDataItem item = 0;
  // Goes through the track's container into the track's user data. The two checks below make sure
  // that it does not appear among the movie's items.
  ASSERT_EQ(QTMetaDataAddItem(qt, trackMeta, kUdta, kQTMetaDataKeyFormatUserData, kTitleKey.data(),
                              4, "Video", 5, kQTMetaDataTypeUTF8, &item),
            noErr);
  EXPECT_EQ(Count(meta, 0, 0, {}), 0) << "the movie's items are its own";
  EXPECT_EQ(CountUserDataType(qt, GetTrackUserData(qt, track), FourCC("\xA9nam")), 1);

  // Changed behind the container's back: the items are read again, and
  // identifiers handed out before name nothing.
  Handle text = HandleOf(qt, B("Other"));
  EXPECT_EQ(AddUserDataText(qt, GetTrackUserData(qt, track), text, FourCC("\xA9nam"), 1, 7), noErr);
  DisposeHandle(qt, text);
  uint32_t size = 0;
  EXPECT_EQ(QTMetaDataGetItemValue(qt, trackMeta, item, nullptr, 0, &size), metaDataInvalidItem);
  // "Video", added through the container, and "Other", added straight to the user data, are both
  // items now.
  EXPECT_EQ(Count(trackMeta, 0, 0, {}), 2);

  DisposeMovieTrack(qt, track);
  int32_t count = 0;
  // The container outlives its track as long as a reference is held, but calls on it answer
  // invalidTrack. The reference still has to be released.
  EXPECT_EQ(QTMetaDataGetItemCountWithKey(qt, trackMeta, 0, 0, nullptr, 0, &count), invalidTrack);
  QTMetaDataRelease(qt, trackMeta);

  // Starts out pointing at a real container, so that the null expected afterwards must come from
  // the failing call.
  QTMetaDataRef none = meta;
  EXPECT_EQ(QTCopyTrackMetaData(qt, nullptr, &none), invalidTrack);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(QTCopyMovieMetaData(qt, nullptr, &none), invalidMovie);
  EXPECT_EQ(QTMetaDataRetain(qt, nullptr), nullptr);
  // QTMetaDataRetain returns the container and not a status, so the reason for its null has to be
  // asked for here.
  EXPECT_EQ(GetMoviesError(qt), paramErr);
}

// Stored metadata that cannot be read is shown without items and kept.
TEST_F(MetaDataTest, DamagedMetadataIsKeptAsItWas) {
  // A 'meta' of handler 'mdta' whose list names key 5 of none.
  Bytes damaged = {0,   0,   0,   0,  // version, flags
                   0,   0,   0,   33, 'h', 'd', 'l', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 'm',
                   'd', 't', 'a', 0,  0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0,  // hdlr
                   0,   0,   0,   16, 'i', 'l', 's', 't', 0, 0, 0, 8, 0, 0, 0, 5};
  // The bytes are 4 of version and flags, a 33-byte 'hdlr' and a 16-byte 'ilst', 53 in all. The
  // one entry of the list is 8 bytes long and has the key number 5 where an atom has its type, but
  // there is no 'keys' atom to look it up in.
  Handle h = HandleOf(qt, damaged);
  UserData ud = GetMovieUserData(qt, movie);
  ASSERT_EQ(AddUserData(qt, ud, h, FourCC("meta")), noErr);
  EXPECT_EQ(Count(meta, 0, 0, {}), 0);
  // A new item of this storage would have to go into the 'meta' that cannot be read. The call is
  // refused, so the stored bytes stay as they are.
  Add(kMdta, kQTMetaDataKeyFormatQuickTime, B("k"), B("v"), 1, metaDataDamaged);
  Add(kUdta, kQTMetaDataKeyFormatUserData, kTitleKey, B("t"), 1);
  EXPECT_EQ(Count(meta, 0, 0, {}), 1) << "other storages still work";
  EXPECT_EQ(GetUserData(qt, ud, h, FourCC("meta"), 1), noErr);
  EXPECT_EQ(BytesOf(qt, h), damaged);
  DisposeHandle(qt, h);
}

// What is added here reaches the file, ffprobe and the movie read again.
TEST_F(MetaDataTest, SavedMetadataIsSeenByFfprobeAndReadBack) {
  // One item of each storage goes into the file, so a reopened movie must show 3.
  AddRawVideoTrack(qt, movie, 16, 16, 2, 300, 600);
  Add(kUdta, kQTMetaDataKeyFormatUserData, kTitleKey, B("Zelkon title"), kQTMetaDataTypeUTF8);
  Add(kMdta, kQTMetaDataKeyFormatQuickTime, B("com.zelkon.scene"), B("Opening"),
      kQTMetaDataTypeUTF8);
  Add(kItms, kQTMetaDataKeyFormatiTunesShortForm, kArtistKey, B("Pat"), kQTMetaDataTypeUTF8);
  std::string path = dir / "metadata.mov";
  ASSERT_TRUE(SaveMovieAs(qt, movie, path));

  Movie reopened = OpenMovieAt(qt, path);
  ASSERT_NE(reopened, nullptr);
  QTMetaDataRef back = nullptr;
  ASSERT_EQ(QTCopyMovieMetaData(qt, reopened, &back), noErr);
  EXPECT_EQ(Count(back, 0, 0, {}), 3);
  QTMetaDataItem item = 0;
  // Looks in one storage with the key format left open. The 16 is the length of "com.zelkon.scene"
  // without its closing zero.
  ASSERT_EQ(QTMetaDataGetNextItem(qt, back, kMdta, 0, 0, "com.zelkon.scene", 16, &item), noErr);
  EXPECT_EQ(Value(back, item), B("Opening"));
  QTMetaDataRelease(qt, back);
  DisposeMovie(qt, reopened);

  // The skip comes only here, so that saving and reopening are tested even on machines without the
  // tools.
  if (!HavePeerTools()) GTEST_SKIP() << "ffprobe is not on PATH";
  EXPECT_EQ(ProbeEntry(path, "format_tags=title", "title"), "Zelkon title");
  EXPECT_EQ(ProbeEntry(path, "format_tags=com.zelkon.scene", "com.zelkon.scene"), "Opening");
  EXPECT_EQ(ProbeEntry(path, "format_tags=artist", "artist"), "Pat");
}

// ffmpeg's metadata, as user data texts and as QuickTime metadata.
TEST_F(MetaDataTest, FfmpegMetadataIsReadBack) {
  if (!HavePeerTools()) GTEST_SKIP() << "ffmpeg is not on PATH";
  // ffmpeg writes a title into a .mov as a user data text by default, and under the plain key
  // "title" as QuickTime metadata when use_metadata_tags is set. Each row says where the same
  // title must turn up.
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    OSType storage;
    OSType keyFormat;
    Bytes key;
  } cases[] = {
      {"user data", {}, kUdta, kQTMetaDataKeyFormatUserData, kTitleKey},
      {"metadata tags",
       {"-movflags", "use_metadata_tags"},
       kMdta,
       kQTMetaDataKeyFormatQuickTime,
       B("title")},
  };
  for (const Case& c : cases) {
    std::string path = dir / "ffmpeg-metadata.mov";
    std::vector<std::string> args = {
        "-f",   "lavfi", "-i",        "testsrc=size=32x24:rate=10", "-t", "1",
        "-c:v", "mjpeg", "-metadata", "title=Über Zelkon"};
    // ffmpeg applies options to the output named after them, so the flags of the row go in before
    // the path.
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    args.push_back(path);
    ASSERT_TRUE(RunFfmpeg(args)) << c.what;
    Movie m = OpenMovieAt(qt, path);
    ASSERT_NE(m, nullptr) << c.what;
    QTMetaDataRef ref = nullptr;
    ASSERT_EQ(QTCopyMovieMetaData(qt, m, &ref), noErr);
    QTMetaDataItem item = 0;
    ASSERT_EQ(QTMetaDataGetNextItem(qt, ref, c.storage, 0, c.keyFormat, c.key.data(),
                                    uint32_t(c.key.size()), &item),
              noErr)
        << c.what;
    EXPECT_EQ(Value(ref, item), B("Über Zelkon")) << c.what;
    uint32_t dataType = 0, size = 0;
    EXPECT_EQ(QTMetaDataGetItemProperty(qt, ref, item, kPropertyClass_MetaDataItem,
                                        kQTMetaDataItemPropertyID_DataType, 4, &dataType, &size),
              noErr);
    // The title has a letter outside ASCII, so its bytes only compare equal if they are handed out
    // as UTF-8. Both storages must say that they are.
    EXPECT_EQ(dataType, kQTMetaDataTypeUTF8) << c.what;
    QTMetaDataRelease(qt, ref);
    DisposeMovie(qt, m);
  }
}

}  // namespace
}  // namespace zelkqt::test
