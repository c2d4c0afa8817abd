// The SDK's allocate/free pair for the graphics fuzz targets, which do not link the system library.
#include <cstdlib>

#include "platform/sdk/sys/sys.h"

void* Sys_MemAlloc(uint32_t size, uint32_t) { return std::aligned_alloc(16, (size + 15u) / 16u * 16u); }

void Sys_MemFree(void* block, uint32_t) { std::free(block); }
