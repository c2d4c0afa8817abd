#pragma once
// One reference-counted record per file id, shared by every user and thread, and the per-id locks
// that make finding, loading and storing a record atomic.

#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>

class Stream;

inline constexpr int kResourceLockCount = 1536;
inline constexpr uint32_t kResourceTag = 0x41524553;  // "ARES"

// The common tail of every resource kind's record; the kinds derive and add their payload.
struct ResourceRecord {
  ResourceRecord() = default;
  ResourceRecord(const ResourceRecord&) = delete;
  ResourceRecord& operator=(const ResourceRecord&) = delete;
  virtual ~ResourceRecord() = default;

  uint32_t tag = kResourceTag;
  Stream* stream = nullptr;  // the file's bytes while the record is being loaded
  int32_t file_id = -1;
  int32_t reference_count = 0;
};

class ResourceCache {
 public:
  ResourceCache();
  ResourceCache(const ResourceCache&) = delete;
  ResourceCache& operator=(const ResourceCache&) = delete;
  virtual ~ResourceCache();

  virtual ResourceRecord* FindRecord(int file_id) = 0;
  virtual Stream* OpenFile(int file_id) = 0;
  virtual void CloseFile(Stream* stream) = 0;  // null does nothing
  virtual void StoreRecord(int file_id, ResourceRecord* record) = 0;  // null removes

  // The lock of a file id; null (after ending the title) for an id no record can be kept for.
  std::recursive_mutex* FileLock(int file_id);

  // The acquire sequence: under the id's lock, the cached record, or a new one loaded from the file
  // by `load` (record, stream) and stored; one more reference either way. Null for an id that cannot
  // be cached, for a file cached as another kind, and for a file asked for again from inside its own
  // load (a model whose material names the model's file): the lock lets that thread in again, and
  // the load in progress keeps the file. A `load` that returns bool keeps a record that failed (false)
  // out of the cache: it is destroyed and null comes back, so a later request loads again.
  template <typename Record, typename Load>
  Record* Acquire(int file_id, Load&& load) {
    return Acquire<Record>(file_id, file_id, static_cast<Load&&>(load));
  }
  // Kinds that map a requested id to a variant lock the requested id first, then the variant, and
  // load and cache under the variant.
  template <typename Record, typename Load>
  Record* Acquire(int requested_id, int variant_id, Load&& load);

 protected:
  // Whether the id names a file; the archive manager reports a bad one as a fault.
  virtual bool CheckFileId(int file_id) = 0;
  // The file's name for fault reports.
  virtual const char* DescribeFile(int file_id) = 0;

 private:
  // Logs why a file cannot be acquired.
  void Refuse(int file_id, const char* why);

  // Re-entrant, as the game's critical sections are, for the thread that holds them.
  std::unique_ptr<std::recursive_mutex[]> file_locks_;
  std::unique_ptr<bool[]> loading_;
};

template <typename Record, typename Load>
Record* ResourceCache::Acquire(int requested_id, int variant_id, Load&& load) {
  std::recursive_mutex* requested_lock = FileLock(requested_id);
  if (requested_lock == nullptr) return nullptr;
  std::unique_lock<std::recursive_mutex> first(*requested_lock);
  std::unique_lock<std::recursive_mutex> second;
  if (variant_id != requested_id) {
    std::recursive_mutex* variant_lock = FileLock(variant_id);
    if (variant_lock == nullptr) return nullptr;
    second = std::unique_lock<std::recursive_mutex>(*variant_lock);
  }
  if (!CheckFileId(variant_id)) return nullptr;
  // Only the thread that holds the id's lock sees its loading mark: this thread is inside that load.
  if (loading_[static_cast<size_t>(variant_id)]) {
    Refuse(variant_id, "is asked for inside its own load");
    return nullptr;
  }
  ResourceRecord* found = FindRecord(variant_id);
  auto* record = dynamic_cast<Record*>(found);
  if (found != nullptr && record == nullptr) {
    Refuse(variant_id, "is cached as another kind of resource");
    return nullptr;
  }
  if (record == nullptr) {
    auto fresh = std::make_unique<Record>();
    fresh->file_id = variant_id;
    struct CloseOnExit {
      ResourceCache& cache;
      Record& record;
      bool& loading;
      ~CloseOnExit() {
        cache.CloseFile(record.stream);
        record.stream = nullptr;
        loading = false;
      }
    };
    {
      loading_[static_cast<size_t>(variant_id)] = true;
      CloseOnExit close{*this, *fresh, loading_[static_cast<size_t>(variant_id)]};
      fresh->stream = OpenFile(variant_id);
      if constexpr (std::is_same_v<decltype(load(*fresh, fresh->stream)), bool>) {
        if (!load(*fresh, fresh->stream)) return nullptr;
      } else {
        load(*fresh, fresh->stream);
      }
    }
    StoreRecord(variant_id, fresh.get());
    record = fresh.release();
  }
  ++record->reference_count;
  // Released in reverse: the variant's lock, then the requested id's.
  second = {};
  return record;
}
