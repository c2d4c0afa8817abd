#pragma once
// Shared inside the graphics runtime and the utility library's texture code.

#include <atomic>
#include <cstdint>

#include "platform/sdk/gfx/gfx.h"

namespace gfx::internal {

extern std::atomic<int> g_live_resources;

struct LevelInfo {
  uint32_t width = 0, height = 0;
  uint32_t pitch = 0;  // bytes per row of blocks
  uint32_t rows = 0;   // rows of blocks
  uint64_t size = 0;   // bytes of the level (all slices)
  uint64_t offset = 0; // level 0 from the base data, other levels from the mip data
};
// Layout of a level of `t`; false when the level does not exist.
bool LevelLayout(const GfxTexture& t, uint32_t level, LevelInfo* info);
uint64_t TotalSize(const GfxTexture& t);
// The samples of a pixel of a surface of `multisample_type` (0 to 2), as columns and rows: 2x doubles the
// rows, 4x the rows and the columns.
inline uint32_t SampleColumns(uint32_t multisample_type) { return multisample_type == 2 ? 2 : 1; }
inline uint32_t SampleRows(uint32_t multisample_type) { return multisample_type >= 1 ? 2 : 1; }
// Checks the extents and fills in a level count of 0 as the full chain; false for a shape the runtime refuses.
bool CheckTextureShape(uint32_t width, uint32_t height, uint32_t depth, uint32_t* levels);

// Told of every resource that goes away (by its serial), from the thread that releases it, so that what
// a drawing back end made for it can be let go.
class ResourceWatcher {
 public:
  virtual void OnResourceGone(uint64_t serial) = 0;

 protected:
  ~ResourceWatcher() = default;
};
void WatchResources(ResourceWatcher* watcher);
void UnwatchResources(ResourceWatcher* watcher);

}  // namespace gfx::internal
