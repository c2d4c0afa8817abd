#include "game/render/model_descriptor.h"

#include <cstring>

#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/data/stream.h"
#include "game/framework/game_operator_new.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

// A one-byte length and that many bytes, as an owned NUL-terminated string (absent when out of memory).
char* ReadShortString(Stream& stream) {
  const uint32_t n = ReadU8(stream);
  auto* text = static_cast<char*>(GameOperatorNew(n + 1));
  if (text == nullptr) return nullptr;
  const int got = stream.Read(text, static_cast<int>(n));
  std::memset(text + (got > 0 ? got : 0), 0, n + 1 - static_cast<uint32_t>(got > 0 ? got : 0));
  return text;
}

void FreeString(char*& text) {
  GameOperatorDelete(text);
  text = nullptr;
}

const char* SourceName(Stream& stream) {
  auto* memory = dynamic_cast<MemoryStream*>(&stream);
  return memory != nullptr ? memory->source_name() : "model descriptor";
}

// The smallest entry on file: the number, four empty strings and six words.
constexpr int kSmallestEntryBytes = 4 + 4 + 6 * 4;

}  // namespace

void ModelDescriptorEntry::Read(Stream& stream) {
  materialNumber = ReadU32(stream);
  name = ReadShortString(stream);
  for (char*& t : textureNames) t = ReadShortString(stream);
  (void)ReadU32(stream);  // reserved
  for (float& c : colour) c = FixedToFloat(static_cast<int32_t>(ReadU32(stream)));
  scalar = FixedToFloat(static_cast<int32_t>(ReadU32(stream)));
}

void ModelDescriptorEntry::Destroy() {
  FreeString(name);
  for (char*& t : textureNames) FreeString(t);
}

bool ModelDescriptor::Read(Stream& stream) {
  fileName = ReadShortString(stream);
  const uint32_t count = ReadU32(stream);
  if (count == 0) return true;
  const int remaining = Stream::GetLength(stream) - stream.Tell();
  if (remaining < 0 || count > static_cast<uint32_t>(remaining / kSmallestEntryBytes)) {
    DbgPrint("ModelDescriptor: \"%s\" lists %u materials in %d bytes", SourceName(stream), count, remaining);
    return false;
  }
  auto* block = static_cast<ModelDescriptorEntry*>(GameOperatorNew(sizeof(ModelDescriptorEntry) * count));
  if (block == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) new (&block[i]) ModelDescriptorEntry();
  entries = block;
  entryCount = count;
  for (uint32_t i = 0; i < count; ++i) entries[i].Read(stream);
  return true;
}

void ModelDescriptor::Destroy() {
  FreeString(fileName);
  if (entries != nullptr)
    for (uint32_t i = entryCount; i-- > 0;) entries[i].Destroy();
  GameOperatorDelete(entries);
  entries = nullptr;
  entryCount = 0;
}

const ModelDescriptorEntry* ModelDescriptor::FindEntry(uint32_t material_number) const {
  for (uint32_t i = 0; i < entryCount; ++i)
    if (entries[i].materialNumber == material_number) return &entries[i];
  return nullptr;
}
