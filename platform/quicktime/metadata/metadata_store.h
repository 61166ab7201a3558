// Metadata items as kept in a movie's or track's user data:
//  - 'mdta' storage: a 'meta' item with handler 'mdta', its 'keys' (key
//    format and bytes, any length) and 'ilst' entries naming a key by its
//    1-based index, each value in a 'data' atom (data type, locale, bytes);
//  - 'itms' storage: a 'meta' item with handler 'mdir' whose 'ilst' entries
//    are named by their four-character key ('itsk');
//  - 'udta' storage: the user data texts whose type begins with 0xA9, one
//    item per text record, the record's language code as locale.
// This is where ffmpeg writes and reads movie metadata (with and without
// its use_metadata_tags option). A storage whose atoms cannot be read is
// shown without items and never rewritten, so nothing in it is lost.
#pragma once

#include <vector>

#include "model.h"

namespace zelkqt::standin {

struct MetaItem {
  QTMetaDataItem id = 0;
  OSType storage = 0;
  OSType keyFormat = 0;
  Bytes key;
  Bytes value;
  uint32_t dataType = kQTMetaDataTypeBinary;
  uint32_t locale = 0;  // user data texts: their language code
};

struct MetaView {
  std::vector<MetaItem> items;  // in walking order
  std::vector<OSType> damaged;  // storages that are read only
};

bool IsStorageFormat(OSType storage);

// The items of `list`; ids are numbered on from `*nextId`.
MetaView ReadMetaView(const UserDataList& list, QTMetaDataItem* nextId);

// Rewrites the user data of `storage` in `list` from the view's items of
// that storage, leaving everything else in the list as it was.
void WriteMetaStorage(const MetaView& view, OSType storage, UserDataList& list);

// The bytes of the list that hold metadata, to tell whether it changed.
Bytes MetaSnapshot(const UserDataList& list);

}  // namespace zelkqt::standin
