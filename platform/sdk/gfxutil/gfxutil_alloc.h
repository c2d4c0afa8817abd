#pragma once
// The graphics utility library allocates through the SDK's replaceable allocate/free pair (Sys_MemAlloc,
// Sys_MemFree), as every SDK library does, so that a title's replacement (and its linear region) sees the
// library's objects, their containers and the loaders' working data.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gfxutil {

// Bits 16 to 23 of the attribute word name the requesting library.
inline constexpr uint32_t kAllocAttributes = 0x00470000u;

// Null when the pair refuses or the size does not fit its 32-bit size.
void* Allocate(size_t size) noexcept;
void Free(void* block) noexcept;

template <typename T>
struct SdkAllocator {
  using value_type = T;
  SdkAllocator() noexcept = default;
  template <typename U>
  SdkAllocator(const SdkAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void* block = Allocate(n * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, size_t) noexcept { Free(p); }
  template <typename U>
  bool operator==(const SdkAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using Vector = std::vector<T, SdkAllocator<T>>;
using String = std::basic_string<char, std::char_traits<char>, SdkAllocator<char>>;
template <typename K, typename V>
using HashMap = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, SdkAllocator<std::pair<const K, V>>>;

inline std::string ToStd(std::string_view text) { return std::string(text); }

// Objects of the library (meshes, buffers, skins, animation sets and controllers, parsed X objects) are
// allocated through the pair by deriving from this.
struct SdkObject {
  static void* operator new(size_t size) {
    void* block = Allocate(size);
    if (!block) throw std::bad_alloc();
    return block;
  }
  static void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
  static void operator delete(void* block) noexcept { Free(block); }
  static void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
};

}  // namespace gfxutil
