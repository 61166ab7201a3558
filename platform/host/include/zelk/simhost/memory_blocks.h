// MemoryBlock: a zeroed block of bytes the host owns.
//
// Members host code reaches, each checked against the block's size (an
// access outside it is a HostError): Size; Byte(offset) (0..255),
// Short(offset) and UShort(offset) (16-bit), Long(offset) (32-bit),
// StringValue(offset, length); each of these is also assignable
// (`block.Long(4) = 7`, `block.StringValue(0, 4) = "abcd"`, which pads a
// shorter text with zero bytes). Numbers are little-endian.
#pragma once

#include <cstdint>
#include <span>

#include "zelk/simhost/host.h"

namespace zelk::simhost {

// Largest block newMemoryBlock makes; larger requests give nil.
inline constexpr int32_t kMaxMemoryBlockBytes = 256 * 1024 * 1024;

void InstallMemoryBlocks(Host& host);

// A new zeroed block, or nil for a negative or too large size.
ObjectRef MakeMemoryBlock(Host& host, int32_t bytes);
// The bytes of a live MemoryBlock (empty for any other object).
std::span<uint8_t> MemoryBlockBytes(Host& host, void* block);

}  // namespace zelk::simhost
