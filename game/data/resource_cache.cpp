#include "game/data/resource_cache.h"

#include "game/data/data_support.h"
#include "platform/quor/kernel/dbg_print.h"

ResourceCache::ResourceCache()
    : file_locks_(std::make_unique<SysCriticalSection[]>(kResourceLockCount)),
      loading_(std::make_unique<bool[]>(kResourceLockCount)) {
  for (int i = 0; i < kResourceLockCount; ++i) Sys_InitializeCriticalSection(&file_locks_[static_cast<size_t>(i)]);
}

ResourceCache::~ResourceCache() = default;

SysCriticalSection* ResourceCache::FileLock(int file_id) {
  if (file_id < 0 || file_id >= kResourceLockCount) {
    QuitOnDataFault(DescribeFile(file_id), "file id %d is beyond the %d resource locks", file_id,
                    kResourceLockCount);
    return nullptr;
  }
  return &file_locks_[static_cast<size_t>(file_id)];
}

void ResourceCache::Refuse(int file_id, const char* why) {
  DbgPrint("ResourceCache: \"%s\" (file %d) %s; it is not acquired", DescribeFile(file_id), file_id, why);
}
