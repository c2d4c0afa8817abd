// An archive body and the blob walk: input = flags byte (bit 0: the archive is one LZMA stream), file
// count byte, one ordinal byte per file, then the archive file itself. Every file is read twice.
#include <algorithm>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/data/archive_manager.h"
#include "game/framework/guest_data.h"

namespace {

void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

uint32_t LoadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Unpacked sizes of gigabytes are valid (the reader allocates them, then faults on the short data) but
// make each run slow; inputs that claim more than 1 MiB are skipped.
bool ClaimsHugeSizes(uint32_t storage, const uint8_t* body, size_t size) {
  if (storage == 1) return size >= 13 && LoadU32(body + 5) > (1u << 20);
  for (size_t position = 4; position + 8 <= size;) {
    const uint32_t header = LoadU32(body + position);
    if ((header >> 30) != 0 && LoadU32(body + position + 4) > (1u << 20)) return true;
    position += 4 + (header & 0x3FFFFFFF) + ((header >> 30) != 0 ? 4 : 0);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t storage = data[0] & 1;
  const size_t files = std::min<size_t>(data[1] % 16 + 1, size - 2);
  if (ClaimsHugeSizes(storage, data + 2 + files, size - 2 - files)) return 0;
  std::string index(1, '\x01');
  PutU32(index, static_cast<uint32_t>(files));
  std::string names;
  for (size_t i = 0; i < files; ++i) {
    PutU32(index, data[2 + i]);  // archive 0, ordinal from the input
    names += static_cast<char>(1);
    names += static_cast<char>('a' + i);
  }
  PutU32(index, storage << 24);
  char archive_name[32];
  std::snprintf(archive_name, sizeof archive_name, guest_data::kArchiveNameFormat, 0);
  fuzz::WriteFolderFile(guest_data::kIndexFileName, reinterpret_cast<const uint8_t*>(index.data()), index.size());
  fuzz::WriteFolderFile(guest_data::kNamesFileName, reinterpret_cast<const uint8_t*>(names.data()), names.size());
  fuzz::WriteFolderFile(archive_name, data + 2 + files, size - 2 - files);

  ArchiveManager manager;
  manager.LoadIndex();
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < files; ++i) {
      MemoryStream stream;
      manager.ReadFile(stream, static_cast<int>(i));
      volatile uint8_t sink = 0;
      for (int k = 0; k < stream.size(); ++k) sink = sink + stream.buffer()[k];
    }
  }
  return 0;
}
