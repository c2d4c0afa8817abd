/*
 * Maps a requested file id to the id of its variant file by composing the variant's name and
 * looking it up in the archives. Each path that finds no variant returns the id it was given, so a
 * negative id stays negative and callers still have to check for it.
 */
#include "game/render/variant_file_id.h"

#include <cstring>

#include "game/data/archive_manager.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

// Names shorter than the ending are never read before their start.
bool EndsWith(const char* text, size_t length, const char* ending) {
  const size_t n = std::strlen(ending);
  return length >= n && std::memcmp(text + length - n, ending, n) == 0;
}

}  // namespace

VariantName ComposeVariantName(const char* name, char (&out)[guest_data::kVariantNameCapacity + 1]) {
  const size_t length = std::strlen(name);
  // Both tests look at the end of the name, so the marker elsewhere in it does not prevent a
  // variant.
  if (!EndsWith(name, length, guest_data::kVariantEnding) || EndsWith(name, length, guest_data::kVariantMarker))
    return VariantName::kNone;
  const size_t suffix = std::strlen(guest_data::kVariantSuffix);
  // The capacity leaves out the terminator, for which the buffer has one extra byte; a composed
  // name of exactly the capacity still fits.
  if (length + suffix > static_cast<size_t>(guest_data::kVariantNameCapacity)) return VariantName::kTooLong;
  std::memcpy(out, name, length);
  // The extra byte copied is the suffix's own terminator, which ends the composed name.
  std::memcpy(out + length, guest_data::kVariantSuffix, suffix + 1);
  return VariantName::kComposed;
}

int32_t ResolveVariantFileId(int32_t file_id) {
  ArchiveManager* manager = GetArchiveManager();
  if (manager == nullptr || file_id < 0) return file_id;
  const char* name = manager->GetFileName(file_id);
  char variant[guest_data::kVariantNameCapacity + 1];
  switch (ComposeVariantName(name, variant)) {
    case VariantName::kNone:
      return file_id;
    case VariantName::kTooLong:
      DbgPrint("ResolveVariantFileId: \"%s\" is too long for a variant name; the file itself is loaded", name);
      return file_id;
    case VariantName::kComposed:
      break;
  }
  const int found = manager->FindFile(variant);
  // A missing variant would be the not-found id, which no cache can lock; the file itself is loaded.
  return found >= 0 ? found : file_id;
}
