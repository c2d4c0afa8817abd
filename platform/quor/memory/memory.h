#pragma once
// quor's memory blocks: the allocation the host's global operators forward to.

#include <cstddef>

namespace quor::memory::detail {

enum BlockKind : int { kObject = 0, kArray = 1 };

// A block of at least `size` bytes aligned to `alignment` (0: the default alignment). When
// memory runs out: throws std::bad_alloc if `throwing`, else returns null.
void* NewBlock(size_t size, size_t alignment, int kind, bool throwing);
// Frees a block from NewBlock; `size` is 0 when the caller does not know it. Null is ignored.
void DeleteBlock(void* pointer, size_t size, int kind);

}  // namespace quor::memory::detail
