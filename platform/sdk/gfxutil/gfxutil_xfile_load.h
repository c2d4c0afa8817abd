#pragma once
// Loading X-format file images (text or binary, uncompressed): a whole frame hierarchy with its meshes, skins
// and animation through the game's allocate-hierarchy object, or one mesh with its materials.
// A malformed file gives kGfxFail and a log line ("gfxutil" category); nothing it built is left behind.
// Animation options apply per animation (openclosed 1: once, holding the last pose; 0 or none: looping);
// spline position quality is read as linear. A top-level mesh that a frame names is built under that frame only.

#include <cstdint>

#include "platform/sdk/gfxutil/gfxutil_anim.h"
#include "platform/sdk/gfxutil/gfxutil_frame.h"

// Ticks per second of a file without an AnimTicksPerSecond object.
inline constexpr uint32_t kGfxDefaultTicksPerSecond = 4800;
// Tracks and keyed events of the controller the loader makes.
inline constexpr uint32_t kGfxLoaderTracks = 2;
inline constexpr uint32_t kGfxLoaderEvents = 30;

// `user_data_loader` is accepted for the interface's sake; this loader reads no user data.
int32_t GfxUtil_LoadMeshHierarchyFromXInMemory(const void* data, uint32_t size, uint32_t options, GfxDevice* device,
                                               GfxAllocateHierarchy* allocator, void* user_data_loader,
                                               GfxFrame** root, GfxAnimController** controller);

// Every mesh of the file merged into one (each placed by its frame's combined matrix), subsets numbered by
// material. The material buffer holds `num_materials` GfxXMaterial records (their names inside the buffer);
// the effect-instance buffer as many GfxEffectInstance records; the adjacency buffer three u32 per face.
int32_t GfxUtil_LoadMeshFromXInMemory(const void* data, uint32_t size, uint32_t options, GfxDevice* device,
                                      GfxBuffer** adjacency, GfxBuffer** materials, GfxBuffer** effect_instances,
                                      uint32_t* num_materials, GfxMesh** mesh);
