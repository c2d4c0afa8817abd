#include "game/render/variant_file_id.h"

#include <cstring>

#include "game/data/archive_manager.h"
#include "game/framework/guest_data.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

bool EndsWith(const char* text, size_t length, const char* ending) {
  const size_t n = std::strlen(ending);
  return length >= n && std::memcmp(text + length - n, ending, n) == 0;
}

}  // namespace

int32_t ResolveVariantFileId(int32_t file_id) {
  ArchiveManager* manager = GetArchiveManager();
  if (manager == nullptr || file_id < 0) return file_id;
  const char* name = manager->GetFileName(file_id);
  const size_t length = std::strlen(name);
  if (!EndsWith(name, length, guest_data::kVariantEnding) || EndsWith(name, length, guest_data::kVariantMarker))
    return file_id;
  const size_t suffix = std::strlen(guest_data::kVariantSuffix);
  char variant[guest_data::kVariantNameCapacity + 1];
  if (length + suffix > static_cast<size_t>(guest_data::kVariantNameCapacity)) {
    DbgPrint("ResolveVariantFileId: \"%s\" is too long for a variant name; the file itself is loaded", name);
    return file_id;
  }
  std::memcpy(variant, name, length);
  std::memcpy(variant + length, guest_data::kVariantSuffix, suffix + 1);
  const int found = manager->FindFile(variant);
  // A missing variant would be the not-found id, which no cache can lock; the file itself is loaded.
  return found >= 0 ? found : file_id;
}
