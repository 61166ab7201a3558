// Every plugin of the build exports exactly one symbol, ZELKPluginMain,
// read from its dynamic symbol table.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Defined global and weak symbols of an ELF32 shared object's .dynsym.
std::set<std::string> ExportedSymbols(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fits = [&](size_t offset, size_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
  };
  Elf32_Ehdr header;
  if (!fits(0, sizeof header)) throw std::runtime_error("too short for an ELF header");
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS32)
    throw std::runtime_error("not a 32-bit ELF file");
  std::vector<Elf32_Shdr> sections(header.e_shnum);
  if (!fits(header.e_shoff, sizeof(Elf32_Shdr) * sections.size()))
    throw std::runtime_error("section table out of range");
  std::memcpy(sections.data(), bytes.data() + header.e_shoff, sizeof(Elf32_Shdr) * sections.size());
  std::set<std::string> exported;
  for (const Elf32_Shdr& s : sections) {
    if (s.sh_type != SHT_DYNSYM || s.sh_link >= sections.size()) continue;
    const Elf32_Shdr& strings = sections[s.sh_link];
    if (!fits(s.sh_offset, s.sh_size) || !fits(strings.sh_offset, strings.sh_size))
      throw std::runtime_error("symbol table out of range");
    for (size_t i = 0; i < s.sh_size / sizeof(Elf32_Sym); ++i) {
      Elf32_Sym symbol;
      std::memcpy(&symbol, bytes.data() + s.sh_offset + i * sizeof(Elf32_Sym), sizeof symbol);
      const int binding = ELF32_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      if (symbol.st_name >= strings.sh_size) throw std::runtime_error("symbol name out of range");
      exported.insert(bytes.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return exported;
}

TEST(PluginExports, EachPluginExportsOnlyItsEntryPoint) {
  size_t plugins = 0;
  for (const auto& entry : fs::directory_iterator(ZELK_PLUGIN_DIR)) {
    if (entry.path().extension() != ".so") continue;
    ++plugins;
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name.rfind("lib", 0), 0u) << name << " must not carry a lib prefix";
    EXPECT_EQ(ExportedSymbols(entry.path()), std::set<std::string>{"ZELKPluginMain"}) << name;
  }
  EXPECT_GT(plugins, 0u) << "no plugin found in " << ZELK_PLUGIN_DIR;
}

}  // namespace
