// Metadata: the instance data of QTMetaDataXKT and QTMetaDataItemXKT, the
// objects made for them, and the readings both classes share.
#pragma once

#include <string_view>
#include <type_traits>

#include "plugin.h"

namespace movieinfo {

struct MetaDataData {
  int32_t lastError;
  zelkqt::QTMetaDataRef handle;   // owned; null: none
  zelkqt::QTMetaDataItem cursor;  // the item last handed out; 0 before the first
};
static_assert(sizeof(MetaDataData) == 16);
static_assert(offsetof(MetaDataData, handle) == 4 && offsetof(MetaDataData, cursor) == 8);

struct MetaDataItemData {
  int32_t lastError;
  HostObject owner;  // the QTMetaDataXKT, one reference held
  alignas(8) zelkqt::QTMetaDataItem item;
  zelkqt::QTMetaDataRef handle;  // retained; null: none
};
static_assert(sizeof(MetaDataItemData) == 24);
static_assert(offsetof(MetaDataItemData, item) == 8 && offsetof(MetaDataItemData, handle) == 16);

inline MetaDataData& MetaDataOf(HostObject self) {
  return DataOf<MetaDataData>(self, ClassId::kMetaData);
}
inline MetaDataItemData& MetaDataItemOf(HostObject self) {
  return DataOf<MetaDataItemData>(self, ClassId::kMetaDataItem);
}

// A new QTMetaDataXKT owning `reference`; nil for none or no instance (the
// reference is then released).
HostObject NewMetaDataObject(zelkqt::QTMetaDataRef reference);
// A new item of `owner` for `item`, holding a reference to the owner and a
// retained reference to the metadata; nil for no owner, no reference or no
// instance.
HostObject NewMetaDataItemObject(HostObject owner, zelkqt::QTMetaDataRef reference,
                                 zelkqt::QTMetaDataItem item);

// The bytes of a value or property, in zero-filled scratch memory.
struct Bytes {
  const void* data = nullptr;
  int32_t size = 0;
};
// A string's text: its bytes and byte length, none for nil.
Bytes BytesOfString(HostString string);
// `size` bytes from `offset` into a memory block, none for a nil block.
// False when the range does not lie inside the block (BlockHolds).
bool BytesOfBlock(HostObject block, int32_t offset, int32_t size, Bytes* bytes);

// Zero-filled scratch memory of the kernel's global heap, freed with it.
class Scratch {
 public:
  explicit Scratch(uint32_t size);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  void* data() const { return bytes_; }
  uint32_t size() const { return size_; }

 private:
  void* memory_ = nullptr;
  void* bytes_ = nullptr;
  uint32_t size_ = 0;
};

// A value read back: the status of the read and the bytes QuickTime used
// (never more than the buffer holds).
struct ReadBack {
  int32_t status = -1;
  const void* bytes = nullptr;
  int32_t length = 0;
};

// Property `what` ('mdit' class) of the container (no item) or of an item,
// read into a buffer of the size QuickTime reports, handed to `use`.
void ReadProperty(zelkqt::QTMetaDataRef reference, const zelkqt::QTMetaDataItem* item,
                  HostString what, void (*use)(const ReadBack&, void*), void* context);

// The read as a string marked 0xFFFF or as a memory block; nil when the
// status is not 0 or there are no bytes.
HostString StringOf(const ReadBack& read);
HostObject MemoryBlockOf(const ReadBack& read);

template <class Result>
Result ReadPropertyAs(int32_t* lastError, zelkqt::QTMetaDataRef reference,
                      const zelkqt::QTMetaDataItem* item, HostString what) {
  struct Out {
    int32_t* lastError;
    Result result;
  } out{lastError, nullptr};
  ReadProperty(
      reference, item, what,
      [](const ReadBack& read, void* context) {
        auto* o = static_cast<Out*>(context);
        *o->lastError = read.status;
        if constexpr (std::is_same_v<Result, HostString>) {
          o->result = StringOf(read);
        } else {
          o->result = MemoryBlockOf(read);
        }
      },
      &out);
  return out.result;
}

}  // namespace movieinfo
