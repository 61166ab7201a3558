// The value conversions every class of the plugin uses: host strings,
// four-character codes, memory blocks, colours, folder items and QuickTime
// file locations.
#pragma once

#include <string_view>

#include "plugin.h"

namespace movieinfo {

// Host strings as the host lays them out: the text buffer's address at byte
// 4 (a length byte, the bytes, a zero byte) and the byte length at byte 12.
// Nil has no text: the empty string.
std::string_view TextOf(HostString string);
// The buffer from its length byte on; null for nil.
const unsigned char* LengthPrefixedTextOf(HostString string);

// The first four bytes of the text (converted to Mac Roman when it can be),
// padded with spaces on the right; four spaces for nil.
zelkqt::OSType CodeFromString(HostString string);
// The four bytes of `code`, most significant first, as a 4-byte string
// marked ASCII, or Mac Roman when a byte has its top bit set.
HostString StringFromCode(zelkqt::OSType code);
// Nil for no bytes or length 0; else a new string marked with `encoding`.
HostString StringFromBytes(const void* bytes, int32_t length, abi::TextEncoding encoding);
// Drops the reference a direct String field holds and clears it.
void ReleaseStringField(HostObject self, ClassId id, uint32_t offset);
// Nil for no bytes or a length of 0 or less, or a block without memory.
HostObject MemoryBlockFromBytes(const void* bytes, int32_t length);
// Whether [offset, offset + size) lies inside the MemoryBlock as the host
// reports its size; false for a negative offset or size, and for every range
// when the host cannot tell the size.
bool BlockHolds(HostObject block, int64_t offset, int64_t size);

// The item's native path in the system font's encoding, one reference for
// the caller; nil for nil or an item without a path.
HostString NativePathOf(HostObject folderItem);
// True when QuickTime made `location`, the item's file, from its native path.
bool FileLocationFromFolderItem(HostObject folderItem, zelkqt::FSSpec* location);
// A new FolderItem for the native path of the file at `location`, or nil.
HostObject FolderItemFromFileLocation(const zelkqt::FSSpec& location);

inline constexpr abi::TextEncoding kMacRoman = 0;
inline constexpr abi::TextEncoding kAscii = 0x600;

// 0x00RRGGBB to 16-bit channels (each byte times 257) and back (high bytes).
zelkqt::RGBColor RGBFromColor(uint32_t color);
uint32_t ColorFromRGB(const zelkqt::RGBColor& color);

}  // namespace movieinfo
