/*
 * Reads a model descriptor from a stream: a file name, a material count and that many entries.
 * Small helpers each take one value and report a short stream, and the first failure ends the
 * whole read. Whatever was read by then remains owned by the descriptor, and Destroy frees
 * complete and partial results alike.
 */
#include "game/render/model_descriptor.h"

#include <cstring>

#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/data/stream.h"
#include "game/framework/game_operator_new.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

// A little-endian word; false when the stream ends before it.
bool TakeWord(Stream& stream, uint32_t* out) {
  uint8_t b[4];
  if (stream.Read(b, 4) != 4) return false;
  *out = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return true;
}

bool TakeFixed(Stream& stream, float* out) {
  uint32_t word = 0;
  if (!TakeWord(stream, &word)) return false;
  *out = FixedToFloat(static_cast<int32_t>(word));
  return true;
}

void FreeString(char*& text) {
  GameOperatorDelete(text);
  text = nullptr;
}

// A one-byte length and that many bytes, as an owned NUL-terminated string. False (nothing kept) when
// the stream ends inside it or there is no memory.
bool TakeShortString(Stream& stream, char** out) {
  uint8_t n = 0;
  if (stream.Read(&n, 1) != 1) return false;
  // The length is at most 255, so the buffer never exceeds 256 bytes. A length of 0 still gives an
  // allocated empty string, not null.
  auto* text = static_cast<char*>(GameOperatorNew(size_t{n} + 1));
  if (text == nullptr) return false;
  if (stream.Read(text, n) != n) {
    FreeString(text);
    return false;
  }
  text[n] = '\0';
  *out = text;
  return true;
}

const char* SourceName(Stream& stream) {
  // Only a MemoryStream can name its source; other streams get a fixed text, used just for log
  // messages.
  auto* memory = dynamic_cast<MemoryStream*>(&stream);
  return memory != nullptr ? memory->source_name() : "model descriptor";
}

// The smallest entry on file: the number, four empty strings and six words.
constexpr int kSmallestEntryBytes = 4 + 4 + 6 * 4;

}  // namespace

// The order of the reads is the file layout: number, name, three texture names, one unused word,
// four colours, scalar. Changing it would misread everything that follows.
bool ModelDescriptorEntry::Read(Stream& stream) {
  uint32_t reserved = 0;
  if (!TakeWord(stream, &materialNumber) || !TakeShortString(stream, &name)) return false;
  for (char*& t : textureNames)
    if (!TakeShortString(stream, &t)) return false;
  // The value is dropped, but it has to be read to bring the stream to the colours.
  if (!TakeWord(stream, &reserved)) return false;
  for (float& c : colour)
    if (!TakeFixed(stream, &c)) return false;
  return TakeFixed(stream, &scalar);
}

void ModelDescriptorEntry::Destroy() {
  FreeString(name);
  for (char*& t : textureNames) FreeString(t);
}

bool ModelDescriptor::Read(Stream& stream) {
  uint32_t count = 0;
  if (!TakeShortString(stream, &fileName) || !TakeWord(stream, &count)) {
    DbgPrint("ModelDescriptor: \"%s\" ends before its material count", SourceName(stream));
    return false;
  }
  if (count == 0) return true;
  const int remaining = Stream::GetLength(stream) - stream.Tell();
  // Bounds the count before it sizes an allocation. A smallest entry is 32 bytes, so 100 remaining
  // bytes allow at most 3 entries. The negative case is tested first because the cast would turn
  // it into a huge limit.
  if (remaining < 0 || count > static_cast<uint32_t>(remaining / kSmallestEntryBytes)) {
    DbgPrint("ModelDescriptor: \"%s\" lists %u materials in %d bytes", SourceName(stream), count, remaining);
    return false;
  }
  auto* block = static_cast<ModelDescriptorEntry*>(GameOperatorNew(sizeof(ModelDescriptorEntry) * count));
  if (block == nullptr) return false;
  // Every entry is constructed before any is read, so entries that are never reached hold null
  // strings when Destroy walks them.
  for (uint32_t i = 0; i < count; ++i) new (&block[i]) ModelDescriptorEntry();
  // The block and its count are recorded before the reading starts, so that a failure halfway
  // leaves Destroy able to free them.
  entries = block;
  entryCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    if (!entries[i].Read(stream)) {
      DbgPrint("ModelDescriptor: \"%s\" ends inside material %u of %u", SourceName(stream), i, count);
      return false;
    }
  }
  return true;
}

void ModelDescriptor::Destroy() {
  FreeString(fileName);
  // The block is raw memory and the entries have no destructor that frees strings, so each one is
  // destroyed by hand before the block goes.
  if (entries != nullptr)
    for (uint32_t i = entryCount; i-- > 0;) entries[i].Destroy();
  GameOperatorDelete(entries);
  entries = nullptr;
  entryCount = 0;
}

// A linear search in which the first of several equal numbers wins. The result points into the
// entries and is valid only until Destroy.
const ModelDescriptorEntry* ModelDescriptor::FindEntry(uint32_t material_number) const {
  for (uint32_t i = 0; i < entryCount; ++i)
    if (entries[i].materialNumber == material_number) return &entries[i];
  return nullptr;
}
