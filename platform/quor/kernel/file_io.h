#pragma once
// Files by handle, over real files: "game:" paths, paths in a mounted package ("save:\..."), or the
// host's own. Every call returns 0 or the error (2 not found, 3 no such folder or device, 1392 file
// corrupt, 1393 disk corrupt, 112 disk full, ...).

#include <cstdint>

#include "platform/quor/kernel/objects.h"

namespace quor::kernel {

inline constexpr uint32_t kFileGenericRead = 0x80000000u;
inline constexpr uint32_t kFileGenericWrite = 0x40000000u;
inline constexpr uint32_t kFileCreateNew = 1;
inline constexpr uint32_t kFileCreateAlways = 2;
inline constexpr uint32_t kFileOpenExisting = 3;
inline constexpr uint32_t kFileOpenAlways = 4;
inline constexpr uint32_t kFileCorrupt = 1392;
inline constexpr uint32_t kDiskCorrupt = 1393;

uint32_t CreateFile(const char* path, uint32_t access, uint32_t share_mode, uint32_t disposition,
                    uint32_t attributes, Handle* file);
uint32_t ReadFile(Handle file, void* buffer, uint32_t size, uint32_t* read);
uint32_t WriteFile(Handle file, const void* buffer, uint32_t size, uint32_t* written);
inline constexpr uint32_t kMoveFileWriteThrough = 0x8;

// Writes what the file holds through to the disk.
uint32_t FlushFileBuffers(Handle file);
// Renames, replacing an existing file (one step on the host's file system). With kMoveFileWriteThrough
// the folder that holds `to` reaches the disk too, so the rename outlives a power cut; an error then
// after a rename that happened leaves the file renamed.
uint32_t MoveFile(const char* from, const char* to, uint32_t flags = 0);
uint32_t DeleteFile(const char* path);
// False when `file` is not a file handle.
bool CloseFile(Handle file);

}  // namespace quor::kernel
