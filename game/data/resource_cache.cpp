#include "game/data/resource_cache.h"

#include "game/data/data_support.h"

ResourceCache::ResourceCache() : file_locks_(std::make_unique<std::mutex[]>(kResourceLockCount)) {}

ResourceCache::~ResourceCache() = default;

std::mutex* ResourceCache::FileLock(int file_id) {
  if (file_id < 0 || file_id >= kResourceLockCount) {
    QuitOnDataFault(DescribeFile(file_id), "file id %d is beyond the %d resource locks", file_id,
                    kResourceLockCount);
    return nullptr;
  }
  return &file_locks_[static_cast<size_t>(file_id)];
}
