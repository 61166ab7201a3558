// Calls on user data lists: items and international texts.
#include "user_data_calls.h"

#include <algorithm>
#include <cstring>

#include "objects.h"

namespace zelkqt::standin {
namespace {

// An id names either a list made by DoNewUserData or one borrowed from elsewhere; own lists are
// tried first. The calls below treat a null result as paramErr.
UserDataList* List(uint32_t id) {
  auto own = AllObjects().ownLists.find(id);
  if (own != AllObjects().ownLists.end()) return own->second.get();
  return Borrowed<UserDataList>(Kind::UserData, id);
}

// The output pointer is checked before anything is created, so a failed call leaves no list behind
// that nobody can name.
int32_t DoNewUserData(const Args& a) {
  UserData* out = a.PointerAt<UserData>(0);
  if (out == nullptr) return Fail(paramErr);
  uint32_t id = NewId();
  AllObjects().ownLists.emplace(id, std::make_unique<UserDataList>());
  *out = AsHandle<UserDataObject>(id);
  return noErr;
}
// Works on lists from DoNewUserData alone. The id of a borrowed list is not in `ownLists`, so it
// gives paramErr and the list stays.
int32_t DoDisposeUserData(const Args& a) {
  if (AllObjects().ownLists.erase(a.UInt32At(0)) == 0) return Fail(paramErr);
  return noErr;
}
// Finds the owner by comparing addresses, as a list holds no link to its movie. A track's list
// touches the movie the track is in; a list from DoNewUserData matches nothing and nothing is
// touched.
void TouchOwner(const UserDataList* list) {
  for (auto& [id, movie] : AllObjects().movies) {
    if (&movie->userData == list) return Touch(*movie);
    for (auto& track : movie->tracks) {
      if (&track->userData == list) return Touch(*movie);
    }
  }
}
// The result is the count itself, so an unknown list answers 0 beside the error.
int32_t DoCountUserDataType(const Args& a) {
  UserDataList* list = List(a.UInt32At(0));
  if (list == nullptr) return FailAnswering(paramErr, 0);
  return list->Count(a.UInt32At(1));
}
int32_t DoGetUserData(const Args& a) {
  UserDataList* list = List(a.UInt32At(0));
  if (list == nullptr) return Fail(paramErr);
  // The index is 1-based among the items of that type. The item is looked up before the handle is
  // checked, so a missing item is reported even when the handle is null too.
  Bytes* item = list->Find(a.UInt32At(2), a.Int32At(3));
  if (item == nullptr) return Fail(userDataItemNotFound);
  if (a.HandleAt(1) == nullptr) return Fail(paramErr);
  return Fail(HandleFromBytes(a.HandleAt(1), item->data(), item->size()).code);
}
int32_t DoAddUserData(const Args& a) {
  UserDataList* list = List(a.UInt32At(0));
  if (list == nullptr) return Fail(paramErr);
  HandleRecord* data = FindHandle(a.HandleAt(1));
  if (data == nullptr) return Fail(nilHandleErr);
  // Type 0 is refused because NextType uses 0 both to start the walk and to end it; an entry of
  // that type would cut the listing short.
  if (a.UInt32At(2) == 0) return Fail(paramErr);
  // The handle's bytes are copied, so the caller keeps the handle. The entry goes to the end and
  // gets the highest index of its type.
  list->items.emplace_back(a.UInt32At(2), Bytes(data->bytes, data->bytes + data->size));
  TouchOwner(list);
  return noErr;
}
int32_t DoRemoveUserData(const Args& a) {
  UserDataList* list = List(a.UInt32At(0));
  if (list == nullptr) return Fail(paramErr);
  Bytes* item = list->Find(a.UInt32At(1), a.Int32At(2));
  if (item == nullptr) return Fail(userDataItemNotFound);
  // Compares addresses, not content, so among equal items the one that Find chose is erased. Later
  // items of the type move down by one: after removing 1 of 3, the old 2 and 3 are 1 and 2.
  list->items.erase(std::find_if(list->items.begin(), list->items.end(),
                                 [item](const auto& i) { return &i.second == item; }));
  TouchOwner(list);
  return noErr;
}

// International text records inside one item: 16-bit length, 16-bit
// region, then the text, big-endian. Gives false for a malformed item.
struct TextRecord {
  size_t at;      // offset of the record
  size_t length;  // text bytes
  int16_t region;
};
// Records follow each other without padding: with a 3-byte text at offset 0 the next record starts
// at 7. One to three bytes left at the end make the item malformed, while an empty item is valid
// and has no records.
bool ParseText(const Bytes& item, std::vector<TextRecord>* records) {
  size_t at = 0;
  while (at + 4 <= item.size()) {
    size_t length = (size_t(item[at]) << 8) | item[at + 1];
    int16_t region = int16_t((item[at + 2] << 8) | item[at + 3]);
    // The loop condition guarantees at least four bytes from `at`, so the subtraction cannot go
    // below zero.
    if (length > item.size() - at - 4) return false;
    records->push_back({at, length, region});
    at += 4 + length;
  }
  return at == item.size();
}
int32_t DoGetUserDataText(const Args& a) {
  UserDataList* list = List(a.UInt32At(0));
  if (list == nullptr) return Fail(paramErr);
  Bytes* item = list->Find(a.UInt32At(2), a.Int32At(3));
  std::vector<TextRecord> records;
  // A malformed item answers the same as a missing one.
  if (item == nullptr || !ParseText(*item, &records)) return Fail(userDataItemNotFound);
  for (const TextRecord& r : records) {
    if (r.region != a.Int16At(4)) continue;
    if (a.HandleAt(1) == nullptr) return Fail(paramErr);
    // The + 4 steps over length and region, so the caller gets the bare text. The first record of
    // the region wins.
    return Fail(HandleFromBytes(a.HandleAt(1), item->data() + r.at + 4, r.length).code);
  }
  return Fail(userDataItemNotFound);
}
int32_t DoAddUserDataText(const Args& a) {
  UserDataList* list = List(a.UInt32At(0));
  if (list == nullptr) return Fail(paramErr);
  HandleRecord* data = FindHandle(a.HandleAt(1));
  if (data == nullptr) return Fail(nilHandleErr);
  // The record's length field has 16 bits, hence the limit of 0xFFFF bytes.
  if (data->size > 0xFFFF || a.UInt32At(2) == 0) return Fail(paramErr);
  OSType type = a.UInt32At(2);
  int32_t index = a.Int32At(3);
  int16_t region = a.Int16At(4);
  // Length and region go in high byte first, as ParseText reads them: 258 bytes of text for region
  // 5 start with 1, 2, 0, 5.
  Bytes record = {uint8_t(data->size >> 8), uint8_t(data->size), uint8_t(uint16_t(region) >> 8),
                  uint8_t(region)};
  record.insert(record.end(), data->bytes, data->bytes + data->size);
  Bytes* item = list->Find(type, index);
  if (item == nullptr) {
    // An index one past the last item adds a new one. With two items of the type, 1 and 2 change
    // an existing item, 3 adds one, and 0 or 4 fails.
    if (index != list->Count(type) + 1) return Fail(userDataItemNotFound);
    list->items.emplace_back(type, record);
  } else {
    std::vector<TextRecord> records;
    // Records are not added to an item that cannot be parsed, since their offsets would be
    // unknown.
    if (!ParseText(*item, &records)) return Fail(paramErr);
    auto same = std::find_if(records.begin(), records.end(),
                             [region](const TextRecord& r) { return r.region == region; });
    if (same != records.end()) {
      // The new record takes the old one's offset, so the other regions keep their order even when
      // the text length changes.
      item->erase(item->begin() + ptrdiff_t(same->at),
                  item->begin() + ptrdiff_t(same->at + 4 + same->length));
      item->insert(item->begin() + ptrdiff_t(same->at), record.begin(), record.end());
    } else {
      item->insert(item->end(), record.begin(), record.end());
    }
  }
  TouchOwner(list);
  return noErr;
}
int32_t DoRemoveUserDataText(const Args& a) {
  UserDataList* list = List(a.UInt32At(0));
  if (list == nullptr) return Fail(paramErr);
  Bytes* item = list->Find(a.UInt32At(1), a.Int32At(2));
  std::vector<TextRecord> records;
  if (item == nullptr || !ParseText(*item, &records)) return Fail(userDataItemNotFound);
  for (const TextRecord& r : records) {
    if (r.region != a.Int16At(3)) continue;
    // The offsets in `records` are out of date after this erase, so the function returns after one
    // removal.
    item->erase(item->begin() + ptrdiff_t(r.at), item->begin() + ptrdiff_t(r.at + 4 + r.length));
    // An item without records is removed whole, which moves later items of the type down by one
    // index.
    if (item->empty()) {
      list->items.erase(std::find_if(list->items.begin(), list->items.end(),
                                     [item](const auto& i) { return &i.second == item; }));
    }
    TouchOwner(list);
    return noErr;
  }
  return Fail(userDataItemNotFound);
}
int32_t DoGetNextUserDataType(const Args& a) {
  UserDataList* list = List(a.UInt32At(0));
  // 0 is also what NextType gives at the end, so a caller walking the types stops on an unknown
  // list as well.
  if (list == nullptr) return FailAnswering(paramErr, 0);
  return int32_t(list->NextType(a.UInt32At(1)));
}

}  // namespace

// The table is static because the span only points at it and must stay valid after the return. A
// new handler can be reached through this span only once it has a row here.
std::span<const Call> UserDataCalls() {
  static const Call calls[] = {
      {Selector::NewUserData, DoNewUserData},
      {Selector::DisposeUserData, DoDisposeUserData},
      {Selector::CountUserDataType, DoCountUserDataType},
      {Selector::GetUserData, DoGetUserData},
      {Selector::AddUserData, DoAddUserData},
      {Selector::RemoveUserData, DoRemoveUserData},
      {Selector::GetUserDataText, DoGetUserDataText},
      {Selector::AddUserDataText, DoAddUserDataText},
      {Selector::RemoveUserDataText, DoRemoveUserDataText},
      {Selector::GetNextUserDataType, DoGetNextUserDataType},
  };
  return calls;
}

}  // namespace zelkqt::standin
