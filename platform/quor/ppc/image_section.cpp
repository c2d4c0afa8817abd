/*
 * Finds a section in memory by joining two views of one module: the loader's segment list gives
 * its load bias and path, and the section headers in its file give the section's address and size.
 * A failure at any of these steps ends in an empty span. The file must match the loaded module,
 * since addresses read from it are applied to memory.
 */
#include "platform/quor/ppc/image_section.h"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace quor::platform {
namespace {

struct ModuleQuery {
  uintptr_t address = 0;
  bool found = false;
  uintptr_t bias = 0;
  std::string path;
};

// Runs once per loaded module; a nonzero return stops the iteration at the module whose loaded
// segment holds the address.
int MatchModule(dl_phdr_info* info, size_t, void* data) {
  auto* query = static_cast<ModuleQuery*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    if (query->address >= begin && query->address < begin + segment.p_memsz) {
      query->found = true;
      query->bias = info->dlpi_addr;
      // The loader reports the main program with an empty name, so its file is reached through
      // /proc.
      query->path = info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : "/proc/self/exe";
      return 1;
    }
  }
  return 0;
}

bool ReadAt(std::ifstream& file, uint64_t offset, void* out, size_t size) {
  file.seekg(static_cast<std::streamoff>(offset));
  file.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
  return file.good();
}

}  // namespace

std::span<const std::byte> FindImageSection(const void* module_base, std::string_view name) {
  ModuleQuery query;
  query.address = reinterpret_cast<uintptr_t>(module_base);
  dl_iterate_phdr(&MatchModule, &query);
  if (!query.found) return {};

  // Section headers are not loaded: read them from the module's file, checking every offset.
  std::ifstream file(query.path, std::ios::binary);
  if (!file) return {};
  file.seekg(0, std::ios::end);
  const uint64_t file_size = static_cast<uint64_t>(file.tellg());
  ElfW(Ehdr) header{};
  // The structures read here have the process's own word size, so a file of the other class is
  // refused. The last test keeps the index into the section list valid and also refuses an empty
  // list.
  if (!ReadAt(file, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
      header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shstrndx >= header.e_shnum)
    return {};
  const uint64_t table_bytes = uint64_t(header.e_shnum) * sizeof(ElfW(Shdr));
  // Subtracting after the first test avoids the overflow that adding offset and size could cause.
  if (header.e_shoff > file_size || table_bytes > file_size - header.e_shoff) return {};
  std::vector<ElfW(Shdr)> sections(header.e_shnum);
  if (!ReadAt(file, header.e_shoff, sections.data(), table_bytes)) return {};

  const ElfW(Shdr)& names = sections[header.e_shstrndx];
  if (names.sh_offset > file_size || names.sh_size > file_size - names.sh_offset) return {};
  std::vector<char> strings(names.sh_size);
  if (!strings.empty() && !ReadAt(file, names.sh_offset, strings.data(), strings.size())) return {};

  for (const ElfW(Shdr)& section : sections) {
    if (section.sh_name >= strings.size()) continue;
    const char* text = strings.data() + section.sh_name;
    // A damaged table may lack the final terminator, so the search stops at its end.
    const size_t length = strnlen(text, strings.size() - section.sh_name);
    if (std::string_view(text, length) != name) continue;
    // Only allocated sections occupy memory at run time.
    if (!(section.sh_flags & SHF_ALLOC) || section.sh_addr == 0) return {};
    return {reinterpret_cast<const std::byte*>(query.bias + section.sh_addr), static_cast<size_t>(section.sh_size)};
  }
  return {};
}

}  // namespace quor::platform
