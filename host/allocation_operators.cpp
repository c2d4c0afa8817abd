/*
 * Replaces the program's global new and delete so that C++ allocations go through quor's NewBlock
 * and DeleteBlock. Each operator is a thin forward that adds what its form knows: alignment or 0,
 * size or 0, whether failure may throw, and whether the block is an object or an array. The kind
 * passed on release matches the one passed on allocation, so new must be paired with delete and
 * new[] with delete[].
 */
#include "host/allocation_operators.h"

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

#include "platform/quor/memory/memory.h"

namespace {

using quor::memory::detail::DeleteBlock;
using quor::memory::detail::kArray;
using quor::memory::detail::kObject;
using quor::memory::detail::NewBlock;

// The nothrow forms must not throw; NewBlock does not when asked not to, so this is a last guard.
void* NewNoThrow(std::size_t size, std::size_t alignment, int kind) noexcept {
  try {
    return NewBlock(size, alignment, kind, false);
  } catch (...) {
    // The function is noexcept, so an escaping exception would end the program anyway; the catch
    // makes that explicit.
    std::terminate();
  }
}

}  // namespace

namespace host {
// The value is constant; the call matters because a linker takes an object from a static library
// only when something refers to it.
bool AllocationOperatorsLinked() { return true; }
}  // namespace host

// The standard forbids this form to return null, so failure is asked to throw.
void* operator new(std::size_t size) { return NewBlock(size, 0, kObject, true); }
void* operator new[](std::size_t size) { return NewBlock(size, 0, kArray, true); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return NewBlock(size, static_cast<std::size_t>(alignment), kObject, true);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return NewBlock(size, static_cast<std::size_t>(alignment), kArray, true);
}
// Failure comes back as null here, so callers using std::nothrow must test the result.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return NewNoThrow(size, 0, kObject); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return NewNoThrow(size, 0, kArray); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return NewNoThrow(size, static_cast<std::size_t>(alignment), kObject);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return NewNoThrow(size, static_cast<std::size_t>(alignment), kArray);
}

void operator delete(void* pointer) noexcept { DeleteBlock(pointer, 0, kObject); }
void operator delete[](void* pointer) noexcept { DeleteBlock(pointer, 0, kArray); }
// DeleteBlock takes no alignment, so aligned blocks are released just like plain ones.
void operator delete(void* pointer, std::align_val_t) noexcept { DeleteBlock(pointer, 0, kObject); }
void operator delete[](void* pointer, std::align_val_t) noexcept { DeleteBlock(pointer, 0, kArray); }
// A new expression with std::nothrow calls this form itself when the constructor throws.
void operator delete(void* pointer, const std::nothrow_t&) noexcept { DeleteBlock(pointer, 0, kObject); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { DeleteBlock(pointer, 0, kArray); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
  DeleteBlock(pointer, 0, kObject);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
  DeleteBlock(pointer, 0, kArray);
}
// The size comes from the compiler: a 24-byte object arrives with 24 here, but with 0 through the
// unsized form.
void operator delete(void* pointer, std::size_t size) noexcept { DeleteBlock(pointer, size, kObject); }
void operator delete[](void* pointer, std::size_t size) noexcept { DeleteBlock(pointer, size, kArray); }
void operator delete(void* pointer, std::size_t size, std::align_val_t) noexcept {
  DeleteBlock(pointer, size, kObject);
}
void operator delete[](void* pointer, std::size_t size, std::align_val_t) noexcept {
  DeleteBlock(pointer, size, kArray);
}
