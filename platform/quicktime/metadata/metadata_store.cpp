/*
 * Turns the metadata entries of a user data list into one flat list of items and writes a storage
 * back from such a list. ReadMetaView goes through the three storages in a fixed order, picks the
 * entries of each with InStorage, parses them with ReadMeta or ReadTexts and numbers the items.
 * WriteMetaStorage goes the other way for one storage: it drops the old entries and builds new
 * ones from the view. MetaSnapshot flattens the metadata entries so that two states of a list can
 * be compared. Parsing is all or nothing per storage, since a partly read storage would lose data
 * when rewritten.
 */
#include "metadata_store.h"

#include <algorithm>

#include "files/atoms.h"

namespace zelkqt::standin {
namespace {

constexpr OSType kMeta = FourCC("meta");
constexpr OSType kHdlr = FourCC("hdlr");
constexpr OSType kKeys = FourCC("keys");
constexpr OSType kIlst = FourCC("ilst");
constexpr OSType kData = FourCC("data");
constexpr OSType kMdir = FourCC("mdir");

// The type's first character is its top byte, so 0xA9 there marks a text whatever the other three
// characters are.
bool IsTextType(OSType type) { return (type >> 24) == 0xA9; }

struct Child {
  OSType type;
  AtomReader payload;
};
// The atoms filling `r`; false when one does not fit.
bool Children(AtomReader r, std::vector<Child>* out) {
  // Every atom must end inside the reader, and leftover bytes too short for a header also fail. On
  // false, `out` may already hold the atoms read before the bad one.
  while (r.remaining() > 0) {
    AtomHeader header;
    AtomReader payload(nullptr, 0);
    if (!ReadAtomHeader(r, r.remaining(), &header).ok() ||
        !r.Sub(size_t(header.payloadBytes()), &payload)) {
      return false;
    }
    out->push_back({header.type, payload});
  }
  return true;
}

// A 'meta' payload: with or without the version and flags word in front.
AtomReader MetaBody(const Bytes& payload) {
  AtomReader r(payload.data(), payload.size());
  // Without the extra word the payload starts with the size of its first atom, which is not zero,
  // so four zero bytes mean the word is there. The 12 is that word plus the 8-byte header of one
  // atom.
  if (payload.size() >= 12 &&
      std::all_of(payload.begin(), payload.begin() + 4, [](uint8_t b) { return b == 0; })) {
    (void)r.Skip(4);
  }
  return r;
}

// Gives 0 when the atoms do not fit or no complete 'hdlr' is found. Such a 'meta' then matches
// neither storage in InStorage, so it is not listed and WriteMetaStorage leaves it in place.
OSType HandlerOf(const Bytes& payload) {
  std::vector<Child> children;
  if (!Children(MetaBody(payload), &children)) return 0;
  for (Child& c : children) {
    uint32_t versionFlags, predefined, handler;
    if (c.type == kHdlr && c.payload.U32(&versionFlags) && c.payload.U32(&predefined) &&
        c.payload.U32(&handler)) {
      return handler;
    }
  }
  return 0;
}

// `item` comes by value with storage and key filled in and serves as a template: each 'data' atom
// adds one copy with its own value, type and locale. An entry with two values thus gives two items
// with the same key.
bool ReadData(AtomReader r, MetaItem item, std::vector<MetaItem>* out) {
  std::vector<Child> values;
  if (!Children(r, &values)) return false;
  for (Child& v : values) {
    if (v.type != kData) return false;
    uint32_t type, locale;
    if (!v.payload.U32(&type) || !v.payload.U32(&locale) ||
        !v.payload.Take(v.payload.remaining(), &item.value)) {
      return false;
    }
    // The data type is the low 24 bits; the top byte of the word is dropped.
    item.dataType = type & 0xFFFFFF;
    item.locale = locale;
    out->push_back(item);
  }
  return true;
}

// Items of a 'meta' of handler 'mdta' or 'mdir'; false when damaged.
bool ReadMeta(const Bytes& payload, OSType storage, std::vector<MetaItem>* out) {
  std::vector<Child> children;
  if (!Children(MetaBody(payload), &children)) return false;
  // Keys are collected in a pass of their own, so 'ilst' entries can be resolved even where 'ilst'
  // comes before 'keys'.
  std::vector<std::pair<OSType, Bytes>> keys;
  for (Child& c : children) {
    if (c.type != kKeys) continue;
    uint32_t versionFlags, count;
    if (!c.payload.U32(&versionFlags) || !c.payload.U32(&count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t size, format;
      Bytes key;
      // The stored size counts its own four bytes and the four of the format, so a 5-byte key has
      // size 13. A size below 8 would make `size - 8` wrap around and is refused first.
      if (!c.payload.U32(&size) || size < 8 || !c.payload.U32(&format) ||
          !c.payload.Take(size - 8, &key)) {
        return false;
      }
      keys.emplace_back(format, std::move(key));
    }
  }
  for (Child& c : children) {
    if (c.type != kIlst) continue;
    std::vector<Child> entries;
    if (!Children(c.payload, &entries)) return false;
    for (Child& e : entries) {
      MetaItem item;
      item.storage = storage;
      if (storage == kQTMetaDataStorageFormatQuickTime) {
        // Here the entry's type is a 1-based index into the keys. With two keys, 1 and 2 are
        // valid; 0 and 3 make the storage unreadable.
        if (e.type < 1 || e.type > keys.size()) return false;
        item.keyFormat = keys[e.type - 1].first;
        item.key = keys[e.type - 1].second;
      } else {
        item.keyFormat = kQTMetaDataKeyFormatiTunesShortForm;
        // The four-character type itself is the key, stored high byte first, the order KeyCode
        // reads it back in.
        item.key = {uint8_t(e.type >> 24), uint8_t(e.type >> 16), uint8_t(e.type >> 8),
                    uint8_t(e.type)};
      }
      if (!ReadData(e.payload, item, out)) return false;
    }
  }
  return true;
}

// Items of one user data text; false when its records do not fit.
bool ReadTexts(OSType type, const Bytes& bytes, std::vector<MetaItem>* out) {
  // One text entry can hold several records back to back, for example one per language, and each
  // becomes an item with the same key. An empty entry is valid and gives none.
  AtomReader r(bytes.data(), bytes.size());
  while (r.remaining() > 0) {
    uint16_t length, language;
    MetaItem item;
    if (!r.U16(&length) || !r.U16(&language) || !r.Take(length, &item.value)) return false;
    item.storage = kQTMetaDataStorageFormatUserData;
    item.keyFormat = kQTMetaDataKeyFormatUserData;
    item.key = {uint8_t(type >> 24), uint8_t(type >> 16), uint8_t(type >> 8), uint8_t(type)};
    // Language codes below 0x400 are Mac languages of Mac-encoded text.
    item.dataType = language < 0x400 ? kQTMetaDataTypeMacEncodedText : kQTMetaDataTypeUTF8;
    item.locale = language;
    out->push_back(std::move(item));
  }
  return true;
}

// Packs a four-byte key into a type, the reverse of the byte lists built in ReadMeta and
// ReadTexts. A key of another length gives 0.
OSType KeyCode(const Bytes& key) {
  return key.size() == 4
             ? (OSType(key[0]) << 24) | (OSType(key[1]) << 16) | (OSType(key[2]) << 8) | key[3]
             : 0;
}

void WriteData(AtomWriter& w, const MetaItem& item) {
  size_t data = w.Begin(kData);
  w.U32(item.dataType);
  w.U32(item.locale);
  w.Put(item.value);
  w.End(data);
}

// Builds the whole payload, with the version and flags word that MetaBody skips on reading.
// `handler` also decides how entries are named: by key index for the QuickTime storage, otherwise
// by the key's four characters.
Bytes MetaPayload(const std::vector<const MetaItem*>& items, OSType handler) {
  Bytes out;
  AtomWriter w(out);
  w.U32(0);  // version and flags
  size_t hdlr = w.Begin(kHdlr);
  w.U32(0);
  w.U32(0);
  w.U32(handler);
  w.Zeros(12);
  w.U8(0);  // empty name
  w.End(hdlr);
  std::vector<std::pair<OSType, Bytes>> keys;
  std::vector<uint32_t> keyIndex;
  for (const MetaItem* item : items) {
    std::pair<OSType, Bytes> key{item->keyFormat, item->key};
    // Items with equal format and key share one key entry. Items with keys A, B, A give the keys
    // A, B and the indices 1, 2, 1; the + 1 makes them 1-based as ReadMeta expects.
    auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) found = keys.insert(keys.end(), std::move(key));
    keyIndex.push_back(uint32_t(found - keys.begin() + 1));
  }
  if (handler == kQTMetaDataStorageFormatQuickTime) {
    size_t at = w.Begin(kKeys);
    w.U32(0);
    w.U32(uint32_t(keys.size()));
    for (const auto& [format, key] : keys) {
      w.U32(uint32_t(key.size() + 8));
      w.U32(format);
      w.Put(key);
    }
    w.End(at);
  }
  size_t ilst = w.Begin(kIlst);
  for (size_t i = 0; i < items.size(); ++i) {
    size_t entry = w.Begin(handler == kQTMetaDataStorageFormatQuickTime ? keyIndex[i]
                                                                        : KeyCode(items[i]->key));
    WriteData(w, *items[i]);
    w.End(entry);
  }
  w.End(ilst);
  return out;
}

// Decides which entries a storage owns, for reading and for erasing alike, so a rewrite removes
// just the entries that a read would have looked at.
bool InStorage(const std::pair<OSType, Bytes>& entry, OSType storage) {
  if (storage == kQTMetaDataStorageFormatUserData) return IsTextType(entry.first);
  if (entry.first != kMeta) return false;
  OSType handler = HandlerOf(entry.second);
  return storage == kQTMetaDataStorageFormatQuickTime ? handler == kQTMetaDataStorageFormatQuickTime
                                                      : handler == kMdir;
}

}  // namespace

bool IsStorageFormat(OSType storage) {
  return storage == kQTMetaDataStorageFormatQuickTime ||
         storage == kQTMetaDataStorageFormatUserData || storage == kQTMetaDataStorageFormatiTunes;
}

// Ids are handed out anew on each read, and only for readable storages. With `*nextId` at 5, two
// QuickTime items and one text get 5, 6 and 7, and `*nextId` ends at 8.
MetaView ReadMetaView(const UserDataList& list, QTMetaDataItem* nextId) {
  MetaView view;
  for (OSType storage : {kQTMetaDataStorageFormatQuickTime, kQTMetaDataStorageFormatiTunes,
                         kQTMetaDataStorageFormatUserData}) {
    // Items gather here first, so that one bad entry discards what earlier entries of the same
    // storage gave.
    std::vector<MetaItem> items;
    bool readable = true;
    for (const auto& entry : list.items) {
      if (!InStorage(entry, storage)) continue;
      readable = storage == kQTMetaDataStorageFormatUserData
                     ? ReadTexts(entry.first, entry.second, &items)
                     : ReadMeta(entry.second, storage, &items);
      if (!readable) break;
    }
    if (!readable) {
      view.damaged.push_back(storage);
      continue;
    }
    for (MetaItem& item : items) {
      item.id = (*nextId)++;
      view.items.push_back(std::move(item));
    }
  }
  return view;
}

// `view.damaged` is not looked at here. The caller must keep damaged storages out: they have no
// items in the view, so the erase below would delete their entries for good.
void WriteMetaStorage(const MetaView& view, OSType storage, UserDataList& list) {
  auto& entries = list.items;
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [storage](const auto& e) { return InStorage(e, storage); }),
                entries.end());
  std::vector<const MetaItem*> items;
  for (const MetaItem& item : view.items) {
    if (item.storage == storage) items.push_back(&item);
  }
  // With no items left the storage's entries simply stay removed; no empty 'meta' is written.
  if (items.empty()) return;
  if (storage != kQTMetaDataStorageFormatUserData) {
    // The new entry goes to the end of the list, whatever place the old one had.
    entries.emplace_back(kMeta, MetaPayload(items, storage == kQTMetaDataStorageFormatQuickTime
                                                       ? kQTMetaDataStorageFormatQuickTime
                                                       : kMdir));
    return;
  }
  // One user data text per key, its records in the items' order.
  std::vector<OSType> order;
  for (const MetaItem* item : items) {
    if (std::find(order.begin(), order.end(), KeyCode(item->key)) == order.end())
      order.push_back(KeyCode(item->key));
  }
  // Grouping by key means that items of the same key that came from separate entries end up as
  // records of one entry.
  for (OSType type : order) {
    Bytes bytes;
    AtomWriter w(bytes);
    for (const MetaItem* item : items) {
      if (KeyCode(item->key) != type) continue;
      w.U16(uint16_t(item->value.size()));
      w.U16(uint16_t(item->locale));
      w.Put(item->value);
    }
    entries.emplace_back(type, std::move(bytes));
  }
}

// Takes in each 'meta' entry, whatever its handler, and each text. Type and size go in front of
// the bytes, so moving bytes from one entry to the next changes the result even if the joined
// content stays equal.
Bytes MetaSnapshot(const UserDataList& list) {
  Bytes out;
  AtomWriter w(out);
  for (const auto& [type, bytes] : list.items) {
    if (type != kMeta && !IsTextType(type)) continue;
    w.U32(type);
    w.U32(uint32_t(bytes.size()));
    w.Put(bytes);
  }
  return out;
}

}  // namespace zelkqt::standin
