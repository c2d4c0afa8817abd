#pragma once
// The game's allocation: the runtime's malloc, null on failure, never throws.

#include <cstddef>
#include <new>
#include <utility>

void* GameOperatorNew(size_t size);
void GameOperatorDelete(void* block);

// Allocates and constructs a T with the game's allocation; null when the allocation fails.
template <typename T, typename... Args>
T* GameNew(Args&&... args) {
  void* block = GameOperatorNew(sizeof(T));
  if (block == nullptr) return nullptr;
  return new (block) T(std::forward<Args>(args)...);
}

// Destroys and frees an object made by GameNew (the deleting destructor).
template <typename T>
void GameDelete(T* object) {
  if (object == nullptr) return;
  object->~T();
  GameOperatorDelete(object);
}
