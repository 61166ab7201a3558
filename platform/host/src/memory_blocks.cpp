/*
 * Implements the MemoryBlock class, zero-filled byte buffers that are read and written at byte
 * offsets. The bytes hang off the host object as native data, and members and routines reach them
 * through DataOf. Member answers property access and passes number fields to NumberMember; both
 * send the caller's offset through Checked before touching a byte. InstallMemoryBlocks has to run
 * before NewBlock, which dereferences the class it looks up by name.
 */
#include "zelk/simhost/memory_blocks.h"

#include <cstring>
#include <memory>
#include <new>

#include "native_members.h"
#include "offered_routine.h"

namespace zelk::simhost {
namespace {

// The pointer is null exactly while size is 0, so an empty block has no address to hand out.
struct BlockData {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};

// A block's data; one made with New and no size is empty.
BlockData* DataOf(Host& host, void* block) {
  const ClassInfo* cls = host.ClassOf(block);
  // Subclasses of MemoryBlock pass as well. Since missing data is created just below, a null
  // result means the object is not a block, never that the block is empty.
  if (cls == nullptr || !cls->IsA("MemoryBlock")) return nullptr;
  if (host.NativeData(block) == nullptr) host.SetNativeData(block, new BlockData);
  return static_cast<BlockData*>(host.NativeData(block));
}

void* NewBlock(Host& host, int32_t size) {
  if (size < 0 || size > kMaxMemoryBlockBytes) return nullptr;
  auto data = std::make_unique<BlockData>();
  if (size > 0) {
    // The trailing parentheses zero the bytes, and nothrow turns a failed allocation into the null
    // tested next instead of an exception.
    data->bytes.reset(new (std::nothrow) uint8_t[size]());
    if (!data->bytes) return nullptr;
  }
  data->size = static_cast<size_t>(size);
  // The instance is made only once the memory is there, so the early returns above leave no
  // half-built object behind.
  void* block = host.NewInstance(*host.FindClass("MemoryBlock"));
  host.SetNativeData(block, data.release());
  return block;
}

// The numbers a block reads and writes at an offset.
struct NumberField {
  const char* name;
  size_t bytes;
  bool isSigned;
};
constexpr NumberField kNumberFields[] = {
    {"Byte", 1, false}, {"Short", 2, true}, {"UShort", 2, false}, {"Long", 4, true}};

// The bytes [offset, offset + length) of the block, or a HostError naming them.
uint8_t* Checked(BlockData& data, const std::string& member, int32_t offset, int64_t length) {
  // The sum is taken in 64 bits because offset 2147483647 plus 4 would not fit in an int32_t. In
  // an 8-byte block, offset 4 with length 4 passes, offset 6 with length 4 fails as 10 > 8, and
  // offset 8 with length 0 passes.
  if (offset < 0 || length < 0 || uint64_t(offset) + uint64_t(length) > data.size)
    throw HostError("MemoryBlock." + member + " at offset " + std::to_string(offset) + " needs " +
                    std::to_string(length) + " byte(s) of a " + std::to_string(data.size) +
                    "-byte block");
  return data.bytes.get() + offset;
}

std::optional<Value> NumberMember(BlockData& data, NativeCall& call, const NumberField& field) {
  const std::string declaration = std::string(field.name) + "(offset As Integer)";
  ExpectArguments(call, "MemoryBlock." + declaration,
                  call.assignment ? std::initializer_list<std::string_view>{"Integer", "Integer"}
                                  : std::initializer_list<std::string_view>{"Integer"});
  uint8_t* at = Checked(data, declaration, call.arguments[0].AsInteger(), field.bytes);
  if (call.assignment) {
    const uint32_t value = static_cast<uint32_t>(call.arguments[1].AsInteger());
    // Stores the lowest byte first whatever the machine's own order: 258 as Short becomes the
    // bytes 2, 1. Bits beyond the field are dropped, so 300 as Byte stores 44.
    for (size_t i = 0; i < field.bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
    return Value();
  }
  uint32_t value = 0;
  for (size_t i = 0; i < field.bytes; ++i) value |= uint32_t{at[i]} << (8 * i);
  // Sign-extends two-byte values: the bytes 255, 255 read as -1 for Short but 65535 for UShort.
  // Long needs no such step, since its 32 bits already carry the sign.
  if (field.isSigned && field.bytes == 2) return Value(int32_t(int16_t(value)));
  return Value(static_cast<int32_t>(value));
}

std::optional<Value> Member(Host& host, void* block, NativeCall& call) {
  BlockData& data = *DataOf(host, block);
  if (Reads(call, "Size")) {
    ExpectArguments(call, "MemoryBlock.Size", {});
    return Value(static_cast<int32_t>(data.size));
  }
  for (const NumberField& field : kNumberFields)
    if (SameName(call.name, field.name)) return NumberMember(data, call, field);
  if (SameName(call.name, "StringValue")) {
    const char* declaration = "StringValue(offset As Integer, length As Integer)";
    ExpectArguments(call, std::string("MemoryBlock.") + declaration,
                    call.assignment
                        ? std::initializer_list<std::string_view>{"Integer", "Integer", "String"}
                        : std::initializer_list<std::string_view>{"Integer", "Integer"});
    const int32_t length = call.arguments[1].AsInteger();
    uint8_t* at = Checked(data, declaration, call.arguments[0].AsInteger(), length);
    if (!call.assignment)
      return Value(
          length == 0 ? std::string() : std::string(reinterpret_cast<const char*>(at), length),
          kEncodingUnknown);
    const std::string& text = call.arguments[2].AsString();
    // Tested before anything is written, so a text that is too long leaves the block unchanged.
    if (text.size() > size_t(length))
      throw HostError("MemoryBlock." + std::string(declaration) + ": a " +
                      std::to_string(text.size()) + "-byte text does not fit in " +
                      std::to_string(length) + " byte(s)");
    if (length == 0) return Value();  // nothing to write, perhaps no memory at all
    // Clearing the whole range first keeps old bytes from surviving behind a shorter text: "abc"
    // written with length 5 leaves three letters and two zeros.
    std::memset(at, 0, length);
    std::memcpy(at, text.data(), text.size());
    return Value();
  }
  return std::nullopt;
}

// newMemoryBlock(size): a zeroed block with one reference for the caller;
// nil when the size cannot be had.
HostObject NewMemoryBlock(Host& host, int32_t size) { return NewBlock(host, size); }
constexpr auto kSizeDetail = [](const Host&, int32_t size) -> CallDetail {
  return std::to_string(size);
};

// memoryBlockGetPtr(block): its first byte; 0 for nil, an empty block or
// anything but a MemoryBlock.
void* MemoryBlockGetPtr(Host& host, HostObject block) {
  BlockData* data = DataOf(host, block);
  if (data == nullptr) {
    host.ReportProblem("memoryBlockGetPtr given " + host.NameOf(block) +
                       ", not a live MemoryBlock");
    return nullptr;
  }
  return data->bytes.get();
}

// memoryBlockGetSize(block): its size in bytes; -1 for nil or anything but
// a MemoryBlock.
int32_t MemoryBlockGetSize(Host& host, HostObject block) {
  BlockData* data = DataOf(host, block);
  if (data == nullptr) {
    host.ReportProblem("memoryBlockGetSize given " + host.NameOf(block) +
                       ", not a live MemoryBlock");
    return -1;
  }
  return static_cast<int32_t>(data->size);  // NewBlock keeps sizes within int32_t
}

}  // namespace

void InstallMemoryBlocks(Host& host) {
  host.DefineHostClass("MemoryBlock", 0,
                       NativeClass{.destroy =
                                       [&host](void* block) {
                                         // The data pointer is still null for a block that nobody
                                         // ever looked into, which delete accepts.
                                         delete static_cast<BlockData*>(host.NativeData(block));
                                       },
                                   .member = &Member});
  OfferRecorded<abi::NewMemoryBlock, kSizeDetail, &NewMemoryBlock>(host);
  OfferRecorded<abi::MemoryBlockGetPtr, kObjectNameUnlessNil, &MemoryBlockGetPtr>(host);
  OfferRecorded<abi::MemoryBlockGetSize, kObjectNameUnlessNil, &MemoryBlockGetSize>(host);
}

ObjectRef MakeMemoryBlock(Host& host, int32_t bytes) {
  return ObjectRef::Adopt(NewBlock(host, bytes));
}

std::span<uint8_t> MemoryBlockBytes(Host& host, void* block) {
  BlockData* data = DataOf(host, block);
  // The span borrows the block's memory, so it must not be used after the block is destroyed.
  if (data == nullptr || data->size == 0) return {};
  return {data->bytes.get(), data->size};
}

}  // namespace zelk::simhost
