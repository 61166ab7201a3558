/*
 * Converts values between the host's forms and those QuickTime and C++ work with, in both
 * directions. Text is read straight from the host string's own memory: TextOf and
 * LengthPrefixedTextOf hand out views into that buffer without copying, so a view lasts only as
 * long as its string. Strings, blocks and folder items going back to the host are new objects, and
 * nil stands for one that could not be made. No state is kept between calls.
 */
#include "conversions.h"

#include <windows.h>

#include <cstring>

namespace movieinfo {
namespace {

uint32_t WordAt(HostString string, uint32_t offset) {
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const char*>(string) + offset, sizeof word);
  return word;
}

constexpr uint32_t kTextBufferWord = 4;
constexpr uint32_t kByteLengthWord = 12;
constexpr int32_t kPathBufferBytes = 1024;

}  // namespace

std::string_view TextOf(HostString string) {
  const unsigned char* buffer = LengthPrefixedTextOf(string);
  if (buffer == nullptr) return {};
  // Skips the length byte in front of the text and takes the length from the 32-bit word instead,
  // since one byte cannot count past 255.
  return {reinterpret_cast<const char*>(buffer + 1), WordAt(string, kByteLengthWord)};
}

const unsigned char* LengthPrefixedTextOf(HostString string) {
  if (string == nullptr) return nullptr;
  return reinterpret_cast<const unsigned char*>(uintptr_t(WordAt(string, kTextBufferWord)));
}

zelkqt::OSType CodeFromString(HostString string) {
  HostString converted = Host<abi::ConvertString>(string, kMacRoman);
  const std::string_view text = TextOf(converted != nullptr ? converted : string);
  // The spaces fill whatever the text does not cover: "ab" becomes 0x61622020.
  char bytes[4] = {' ', ' ', ' ', ' '};
  std::memcpy(bytes, text.data(), std::min<size_t>(text.size(), 4));
  Host<abi::UnlockString>(converted);
  return (zelkqt::OSType(uint8_t(bytes[0])) << 24) | (zelkqt::OSType(uint8_t(bytes[1])) << 16) |
         (zelkqt::OSType(uint8_t(bytes[2])) << 8) | zelkqt::OSType(uint8_t(bytes[3]));
}

HostString StringFromCode(zelkqt::OSType code) {
  const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
  HostString string = Host<abi::BuildString>(bytes, 4);
  // One mask tests the top bit of all four bytes at once: 0xA96E616D leaves 0x80000000, so that
  // string is marked Mac Roman.
  const bool ascii = (code & 0x80808080u) == 0;
  if (string != nullptr) Host<abi::SetStringEncoding>(string, ascii ? kAscii : kMacRoman);
  return string;
}

HostString StringFromBytes(const void* bytes, int32_t length, abi::TextEncoding encoding) {
  if (bytes == nullptr || length == 0) return nullptr;
  HostString string = Host<abi::BuildString>(static_cast<const char*>(bytes), length);
  if (string != nullptr) Host<abi::SetStringEncoding>(string, encoding);
  return string;
}

HostObject MemoryBlockFromBytes(const void* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return nullptr;
  HostObject block = Host<abi::NewMemoryBlock>(length);
  if (block == nullptr) return nullptr;
  void* memory = Host<abi::MemoryBlockGetPtr>(block);
  if (memory == nullptr) {
    // The block is given back here, because the caller receives nil and could not release it.
    Host<abi::UnlockObject>(block);
    return nullptr;
  }
  std::memcpy(memory, bytes, size_t(length));
  return block;
}

bool BlockHolds(HostObject block, int64_t offset, int64_t size) {
  if (offset < 0 || size < 0) return false;
  const int32_t blockSize = Host<abi::MemoryBlockGetSize>(block);
  // The 64-bit sum cannot wrap for 32-bit arguments. In a 16-byte block, offset 12 with size 4
  // passes (16 <= 16) and size 5 does not.
  return blockSize >= 0 && offset + size <= blockSize;
}

HostString NativePathOf(HostObject folderItem) {
  HostString path = Host<abi::PathFromFolderItem>(folderItem);
  if (path == nullptr) return nullptr;
  HostString converted = Host<abi::ConvertString>(path, Host<abi::GetFontEncoding>("System"));
  if (converted == nullptr) return path;
  // The converted string replaces the first one, whose reference is dropped so that the caller
  // holds exactly one.
  Host<abi::UnlockString>(path);
  return converted;
}

bool FileLocationFromFolderItem(HostObject folderItem, zelkqt::FSSpec* location) {
  if (folderItem == nullptr) return false;
  HostString path = NativePathOf(folderItem);
  // The text is used zero-terminated: the host's buffer ends in a zero byte.
  const unsigned char* buffer = LengthPrefixedTextOf(path);
  const char* text = buffer != nullptr ? reinterpret_cast<const char*>(buffer + 1) : "";
  const bool made = zelkqt::NativePathNameToFSSpec(QT(), text, location, 0) == zelkqt::noErr;
  Host<abi::UnlockString>(path);
  return made;
}

HostObject FolderItemFromFileLocation(const zelkqt::FSSpec& location) {
  HGLOBAL memory = GlobalAlloc(GMEM_ZEROINIT, kPathBufferBytes);
  char* buffer = memory != nullptr ? static_cast<char*>(GlobalLock(memory)) : nullptr;
  HostObject item = nullptr;
  if (buffer != nullptr) {
    if (zelkqt::FSSpecToNativePathName(QT(), &location, buffer, kPathBufferBytes, 0) ==
        zelkqt::noErr)
      item = Host<abi::FolderItemFromPath>(buffer);
    GlobalUnlock(memory);
  }
  if (memory != nullptr) GlobalFree(memory);
  return item;
}

zelkqt::RGBColor RGBFromColor(uint32_t color) {
  // Times 257 repeats the byte in both halves: 0x80 becomes 0x8080 and 0xFF the full 0xFFFF.
  // ColorFromRGB gets the same byte back from the high half.
  return {uint16_t(((color >> 16) & 0xFF) * 257), uint16_t(((color >> 8) & 0xFF) * 257),
          uint16_t((color & 0xFF) * 257)};
}

uint32_t ColorFromRGB(const zelkqt::RGBColor& color) {
  return (uint32_t(color.red >> 8) << 16) | (uint32_t(color.green >> 8) << 8) |
         uint32_t(color.blue >> 8);
}

void ReleaseStringField(HostObject self, ClassId id, uint32_t offset) {
  char* field = reinterpret_cast<char*>(&DataOf<char>(self, id)) + offset;
  HostString string;
  std::memcpy(&string, field, sizeof string);
  if (string == nullptr) return;
  Host<abi::UnlockString>(string);
  // Clearing the field makes a second call return early instead of dropping the reference twice.
  std::memset(field, 0, sizeof string);
}

}  // namespace movieinfo
