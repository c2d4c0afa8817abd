#pragma once
// Preloads textures, level geometry, map meshes and models into the resource caches on a thread of its own,
// on the renderer's loader device, while the main thread keeps drawing; the main thread then takes the
// loader device back and prepares what was loaded for the main device. One per game (the title state's).

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "platform/sdk/sys/sys.h"

class MemoryStream;
struct ResourceRecord;

// An archive file's preload kind.
enum ResourceKind : int32_t {
  kKindNone = -1,
  kKindTexture = 0,
  kKindLevelGeometry = 1,
  kKindModel = 2,
  kKindMapTexture = 3,
  kKindText = 4,  // never preloaded; only purged
};

struct PreloadEntry {
  ResourceRecord* record = nullptr;
  int32_t kind = kKindNone;  // the kind it was acquired as; none while the file is not held
  uint32_t state = 0;        // 0 none, 1 loaded by the thread, 2 prepared on the main thread
  bool counted = false;      // its weight and item were added to the progress
};

class BackgroundLoader {
 public:
  enum State : int32_t { kIdle = 0, kLoading = 1, kLoaded = 2, kStopRequested = 3, kFinished = 4 };
  static constexpr int kMaxPhases = 8;

  // Sorts every archive file into its kind and reads the weights file; needs the engine's archive manager.
  BackgroundLoader();
  ~BackgroundLoader();
  BackgroundLoader(const BackgroundLoader&) = delete;
  BackgroundLoader& operator=(const BackgroundLoader&) = delete;

  int32_t ClassifyFile(int32_t file_id) const;
  void ReadWeights(MemoryStream& stream);
  // The next file after `after` whose kind the set admits (bit k admits kind k); -1 when none.
  int32_t FindNextFile(int32_t after, uint32_t kinds) const;
  void AdvancePhase();

  // The fixed files, then every level geometry, texture, map and model of the archive, each group by id.
  void BuildLoadList();
  // `name`, when given, is the list's file name, for the fault of a list the archives do not hold.
  void LoadListFromFile(int32_t file_id, const char* name = nullptr);
  // Loads the list on the loading thread; an empty list finishes at once without one.
  void Start();
  // The thread stops after its current file; with no thread running nothing changes.
  void RequestStop();
  bool IsIdle() const;
  bool IsLoaded() const;
  bool IsActive() const;
  // Weight done and total, or with no weights the files processed and the classified count. Both only grow
  // over the loader's life, and done never passes total.
  void GetProgress(int32_t* done, int32_t* total) const;
  // Ends a run: stops and joins the thread, takes the loader device back and, when `apply`, prepares every
  // file loaded by this or an earlier run that was not prepared yet.
  void Finish(bool apply);
  void PrepareLoaded();
  // Stops the thread, destroys the cached records of the classified files that nobody else holds and frees
  // the tables.
  void Release();
  void PurgeCaches();

  // One step of the loading thread: loads the next listed file; true once the list is done.
  bool LoadNext();
  void LoadOne(int32_t file_id, int32_t kind);

  int32_t state() const { return state_.load(); }
  int32_t cursor() const { return cursor_.load(); }
  int32_t file_count() const { return file_count_; }
  int32_t kind(int32_t file_id) const { return kinds_[file_id]; }
  uint32_t weight(int32_t file_id) const { return weights_[file_id]; }
  const PreloadEntry& entry(int32_t file_id) const { return entries_[file_id]; }
  int32_t classified_count() const { return classified_count_; }
  int32_t list_count() const { return list_count_; }
  int32_t listed(int32_t index) const { return list_[index]; }
  bool built_list() const { return built_list_; }
  SysHandle thread() const { return thread_; }

 private:
  friend uint32_t BackgroundLoadThread(void* loader);

  // Refuses (logged) while a thread may run: lists and runs are changed only in states 0 and 4.
  bool CheckNoRun(const char* operation) const;
  void JoinThread();

  int32_t file_count_ = 0;
  std::unique_ptr<int32_t[]> kinds_;
  std::unique_ptr<PreloadEntry[]> entries_;
  SysHandle thread_ = kSysNullHandle;
  // Shared with the loading thread: the thread writes 2 (only over 1) and 4 (after it saw 3).
  std::atomic<int32_t> state_{kIdle};
  int32_t phase_index_ = -1;
  int32_t phase_count_ = 0;
  uint32_t phase_kinds_[kMaxPhases] = {};
  std::atomic<int32_t> items_processed_{0};
  std::atomic<int32_t> cursor_{0};
  int32_t classified_count_ = 0;
  std::unique_ptr<uint32_t[]> weights_;
  std::unique_ptr<int32_t[]> list_;
  int32_t list_capacity_ = 0;
  int32_t list_count_ = 0;
  std::atomic<int32_t> next_index_{0};
  std::atomic<int32_t> weight_done_{0};
  int32_t weight_total_ = 0;
  bool built_list_ = true;
  // Records prepared for the main device, so that a record reached through two ids is prepared once.
  std::unordered_set<const ResourceRecord*> prepared_;
};

uint32_t BackgroundLoadThread(void* loader);
