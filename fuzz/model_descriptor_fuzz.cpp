// The model descriptor file: model file name, material entries with texture names and shading values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/data/memory_stream.h"
#include "game/framework/game_operator_new.h"
#include "game/render/model_descriptor.h"

void* GameOperatorNew(size_t size) { return std::malloc(size); }
void GameOperatorDelete(void* block) { std::free(block); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  ModelDescriptor descriptor;
  descriptor.Read(stream);
  // Every entry's strings are terminated inside their blocks.
  for (uint32_t i = 0; i < descriptor.entryCount; ++i)
    for (const char* name : descriptor.entries[i].textureNames)
      if (name != nullptr) (void)descriptor.FindEntry(static_cast<uint32_t>(name[0]));
  return 0;
}
