/*
 * Checks a file against its own ELF headers and returns the first problem as text. It first
 * establishes that the file is a shared object for this build's word size, byte order and machine,
 * and only then relies on the header's offsets and counts, comparing them with the real file size.
 */
#include "plugin_file.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <type_traits>
#include <vector>

namespace zelk::cli {
namespace {

constexpr bool k32Bit = sizeof(void*) == 4;
using Header = std::conditional_t<k32Bit, Elf32_Ehdr, Elf64_Ehdr>;
using ProgramHeader = std::conditional_t<k32Bit, Elf32_Phdr, Elf64_Phdr>;

#if defined(__i386__)
constexpr int kMachine = EM_386;
#elif defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#else
constexpr int kMachine = -1;  // not checked
#endif

// Whether `count` records of `size` bytes from `offset` lie inside `fileSize`.
bool Inside(uint64_t offset, uint64_t count, uint64_t size, uint64_t fileSize) {
  // The first test keeps the subtraction from wrapping below zero, and subtracting avoids an
  // offset + length sum that could overflow: offset 100 in a 90-byte file fails at once.
  return offset <= fileSize && count * size <= fileSize - offset;
}

}  // namespace

std::string PluginFileProblem(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return "";
  const uint64_t fileSize = std::filesystem::file_size(path, error);
  if (error) return path + ": cannot read the plugin file";
  std::ifstream file(path, std::ios::binary);
  Header header{};
  if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return path + ": not a plugin file (no ELF header)";
  if (header.e_ident[EI_CLASS] != (k32Bit ? ELFCLASS32 : ELFCLASS64) ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || (kMachine >= 0 && header.e_machine != kMachine))
    return path + ": a plugin file for another machine";
  if (header.e_type != ET_DYN) return path + ": not a plugin file (no shared object)";
  const std::string damaged = path + ": damaged plugin file (" + std::to_string(fileSize) +
                              " bytes, shorter than its header says)";
  // The entry size must match exactly, because the table is read straight into an array of
  // ProgramHeader below.
  if (header.e_phentsize != sizeof(ProgramHeader) ||
      !Inside(header.e_phoff, header.e_phnum, sizeof(ProgramHeader), fileSize) ||
      (header.e_shnum != 0 &&
       !Inside(header.e_shoff, header.e_shnum, header.e_shentsize, fileSize)))
    return damaged;
  std::vector<ProgramHeader> segments(header.e_phnum);
  file.seekg(static_cast<std::streamoff>(header.e_phoff));
  if (!file.read(reinterpret_cast<char*>(segments.data()),
                 static_cast<std::streamsize>(segments.size() * sizeof(ProgramHeader))))
    return damaged;
  // Compares the bytes stored in the file, not the size in memory, which may be larger because the
  // loader fills the rest with zeros.
  for (const ProgramHeader& segment : segments)
    if (segment.p_type == PT_LOAD && !Inside(segment.p_offset, 1, segment.p_filesz, fileSize))
      return damaged;
  return "";
}

}  // namespace zelk::cli
