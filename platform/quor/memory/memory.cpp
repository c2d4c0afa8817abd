#include "platform/quor/memory/memory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/quor/memory/memory_control.h"

namespace quor::memory {
namespace {

// Counted with relaxed atomics: the operators run before and after every other static object.
std::atomic<uint64_t> g_new[2];
std::atomic<uint64_t> g_delete[2];
std::atomic<uint64_t> g_aligned;

int KindIndex(int kind) { return kind == detail::kArray ? 1 : 0; }

}  // namespace

namespace detail {

static void* Allocate(size_t size, size_t alignment) {
  // No object can be larger than the largest pointer difference.
  if (size > static_cast<size_t>(PTRDIFF_MAX)) return nullptr;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  g_aligned.fetch_add(1, std::memory_order_relaxed);
  // aligned_alloc wants a power of two and a size that is a multiple of it.
  if ((alignment & (alignment - 1)) != 0 || size > SIZE_MAX - alignment) return nullptr;
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* NewBlock(size_t size, size_t alignment, int kind, bool throwing) {
  void* block = Allocate(size == 0 ? 1 : size, alignment);
  if (!block) {
    if (throwing) throw std::bad_alloc();
    return nullptr;
  }
  g_new[KindIndex(kind)].fetch_add(1, std::memory_order_relaxed);
  return block;
}

void DeleteBlock(void* pointer, size_t, int kind) {
  if (!pointer) return;
  g_delete[KindIndex(kind)].fetch_add(1, std::memory_order_relaxed);
  std::free(pointer);
}

}  // namespace detail

namespace control {

BlockCounts GetBlockCounts() {
  BlockCounts counts;
  for (int i = 0; i < 2; ++i) {
    counts.new_blocks[i] = g_new[i].load(std::memory_order_relaxed);
    counts.delete_blocks[i] = g_delete[i].load(std::memory_order_relaxed);
  }
  counts.aligned_blocks = g_aligned.load(std::memory_order_relaxed);
  return counts;
}

}  // namespace control
}  // namespace quor::memory
