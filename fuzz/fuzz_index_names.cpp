// The index and the names file: input = u16 index length, the index, then the names file.
#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "game/data/archive_manager.h"
#include "game/framework/guest_data.h"

// Writes both folder files from one input, loads them through a fresh ArchiveManager and checks
// that name lookup agrees with itself. An index length past the end is clamped, so an input of 05
// 00 and three more bytes gives a 3-byte index and an empty names file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t index_size = std::min<size_t>(data[0] | data[1] << 8, size - 2);
  fuzz::WriteFolderFile(guest_data::kIndexFileName, data + 2, index_size);
  fuzz::WriteFolderFile(guest_data::kNamesFileName, data + 2 + index_size, size - 2 - index_size);
  ArchiveManager manager;
  manager.LoadIndex();
  const uint32_t count = manager.GetFileCount() < 64 ? manager.GetFileCount() : 64;
  for (uint32_t id = 0; id < count + 1; ++id) {
    const char* name = manager.GetFileName(static_cast<int>(id));
    const int found = manager.FindFile(name);
    // Files may share a name, so the found id can differ from the one asked for; only the names
    // must match.
    if (found >= 0 && std::strcmp(manager.GetFileName(found), name) != 0) __builtin_trap();
    manager.GetFileArchive(static_cast<int>(id));
  }
  return 0;
}
