#pragma once
// The game's allocation: the runtime's malloc, null on failure, never throws.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

void* GameOperatorNew(size_t size);
void GameOperatorDelete(void* block);

// Allocates and constructs a T with the game's allocation; null when the allocation fails.
template <typename T, typename... Args>
T* GameNew(Args&&... args) {
  void* block = GameOperatorNew(sizeof(T));
  if (block == nullptr) return nullptr;
  // A constructor left by the title's end unwinding (a data fault while it reads) gives its block back.
  try {
    return new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    GameOperatorDelete(block);
    throw;
  }
}

// Destroys and frees an object made by GameNew (the deleting destructor).
template <typename T>
void GameDelete(T* object) {
  if (object == nullptr) return;
  object->~T();
  GameOperatorDelete(object);
}

namespace game_array {
inline constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);
}  // namespace game_array

// An array that keeps its element count in front of it: `count` default-made T on the game's
// allocation; null for none, or when the allocation fails.
template <typename T>
T* GameNewArray(size_t count) {
  static_assert(alignof(T) <= game_array::kHeader);
  if (count == 0 || count > (SIZE_MAX - game_array::kHeader) / sizeof(T)) return nullptr;
  auto* block = static_cast<unsigned char*>(GameOperatorNew(game_array::kHeader + sizeof(T) * count));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &count, sizeof count);
  T* objects = reinterpret_cast<T*>(block + game_array::kHeader);
  for (size_t i = 0; i < count; ++i) new (&objects[i]) T;
  return objects;
}

// Destroys the elements of an array made by GameNewArray, the last first, and frees it.
template <typename T>
void GameDeleteArray(T* objects) {
  if (objects == nullptr) return;
  unsigned char* block = reinterpret_cast<unsigned char*>(objects) - game_array::kHeader;
  size_t count = 0;
  std::memcpy(&count, block, sizeof count);
  for (size_t i = count; i-- > 0;) objects[i].~T();
  GameOperatorDelete(block);
}
