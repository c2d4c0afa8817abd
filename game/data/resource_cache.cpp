/*
 * Sets up one lock and one loading flag per file id, and handles ids or requests that must be
 * turned away.
 */
#include "game/data/resource_cache.h"

#include "game/data/data_support.h"

// make_unique zeroes the flags, so no file starts out marked as loading.
ResourceCache::ResourceCache()
    : file_locks_(std::make_unique<std::recursive_mutex[]>(kResourceLockCount)),
      loading_(std::make_unique<bool[]>(kResourceLockCount)) {}

ResourceCache::~ResourceCache() = default;

std::recursive_mutex* ResourceCache::FileLock(int file_id) {
  // Valid ids run from 0 to 1535.
  if (file_id < 0 || file_id >= kResourceLockCount) {
    QuitOnDataFault(DescribeFile(file_id), "file id %d is beyond the %d resource locks", file_id,
                    kResourceLockCount);
    return nullptr;
  }
  return &file_locks_[static_cast<size_t>(file_id)];
}

void ResourceCache::Refuse(int file_id, const char* why) {
  DataLog("ResourceCache: \"%s\" (file %d) %s; it is not acquired", DescribeFile(file_id), file_id, why);
}
