/*
 * Preloads archive files into the resource caches on a second thread, then prepares or purges the
 * records from the owning side. A run goes from a list, built or read from a file, through Start
 * to Finish, which must join the thread before the records are prepared. The thread and its owner
 * meet in state_, while the list and entry tables have no lock and depend on list changes being
 * refused during a run. The loader device is handed over along with the work: released before the
 * thread starts, and acquired again after it is joined.
 */
#include "game/services/background_loader.h"

#include <cstring>
#include <unordered_map>

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/level_geometry_record.h"
#include "game/data/memory_stream.h"
#include "game/data/string_table.h"
#include "game/framework/guest_data.h"
#include "game/render/model_resource.h"
#include "game/render/renderer.h"
#include "game/render/texture_record.h"
#include "game/render/variant_file_id.h"
#include "game/services/level_file_queries.h"
#include "game/services/map_texture_cache.h"
#include "game/services/preload_files.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

constexpr uint32_t kThreadStackSize = 64 * 1024;
constexpr uint32_t kThreadProcessor = 1;
constexpr uint32_t kLoadedSleepMs = 10;
// Bits 0 to 4, one for each kind from kKindTexture to kKindText; a new kind needs its bit added
// here.
constexpr uint32_t kAllKinds = 0x1F;

// The kind must not be kKindNone: shifting by -1 is undefined, so FindNextFile rules it out before
// calling this.
constexpr uint32_t KindBit(int32_t kind) { return 1u << kind; }

bool EndsWith(const char* name, const char* suffix) {
  const size_t n = std::strlen(name);
  const size_t s = std::strlen(suffix);
  return n >= s && std::memcmp(name + n - s, suffix, s) == 0;
}

// The record the cache holds for a file, reached as every cache reaches it: through the file's variant.
ResourceRecord* CachedRecord(ArchiveManager* manager, int32_t file_id) {
  if (manager == nullptr) return nullptr;
  return manager->FindRecord(ResolveVariantFileId(file_id));
}

}  // namespace

// The tables are sized once and indexed by file id from then on. Without an archive manager the
// file count is 0, so scans find nothing and lists stay empty.
BackgroundLoader::BackgroundLoader() {
  ArchiveManager* manager = GetArchiveManager();
  file_count_ = manager != nullptr ? static_cast<int32_t>(manager->GetFileCount()) : 0;
  const size_t files = static_cast<size_t>(file_count_);
  kinds_ = std::make_unique<int32_t[]>(files);
  weights_ = std::make_unique<uint32_t[]>(files);
  // Room for the fixed names too, so that a built list always fits.
  list_capacity_ = file_count_ + guest_data::kPreloadFixedFileCount;
  list_ = std::make_unique<int32_t[]>(static_cast<size_t>(list_capacity_));
  for (int32_t id = 0; id < file_count_; ++id) kinds_[id] = ClassifyFile(id);

  if (manager != nullptr) {
    const int weights_id = manager->FindFile(guest_data::kPreloadWeightsFileName);
    if (weights_id < 0) {
      QuitOnDataFault(guest_data::kPreloadWeightsFileName, "the preload weights file is not in the archives");
    } else {
      MemoryStream stream = MemoryStream::OpenArchiveFile(weights_id);
      ReadWeights(stream);
      stream.Close();
    }
  }

  entries_ = std::make_unique<PreloadEntry[]>(files);
  // Starting from -1 includes file 0, and passing each hit back in continues the walk in id order.
  for (int32_t id = FindNextFile(-1, kAllKinds); id != -1; id = FindNextFile(id, kAllKinds)) ++classified_count_;
  // The array order is the load order, and each phase is a set of one kind: 2 for level geometry,
  // 1 for textures, 8 for map textures, 4 for models. Text has no phase, so the group scans leave
  // it out.
  for (int32_t kind : {kKindLevelGeometry, kKindTexture, kKindMapTexture, kKindModel})
    phase_kinds_[phase_count_++] = KindBit(kind);
}

BackgroundLoader::~BackgroundLoader() { Release(); }

int32_t BackgroundLoader::ClassifyFile(int32_t file_id) const {
  ArchiveManager* manager = GetArchiveManager();
  if (manager == nullptr) return kKindNone;
  const char* name = manager->GetFileName(file_id);
  if (EndsWith(name, guest_data::kPreloadTextureSuffix)) return kKindTexture;
  if (EndsWith(name, guest_data::kPreloadMeshSuffix)) {
    // Meshes share one suffix, so the level tables tell them apart, with level geometry taking
    // precedence over map textures. The constructor stores the answer for good, so these tables
    // have to exist before the loader does; without them every mesh counts as a model.
    const LevelFileQueries* levels = GetLevelFileQueries();
    if (levels != nullptr && levels->HasLevelWithGeometryId(file_id)) return kKindLevelGeometry;
    if (levels != nullptr && levels->HasEntryWithId(file_id)) return kKindMapTexture;
    return kKindModel;
  }
  if (EndsWith(name, guest_data::kPreloadTextSuffix)) return kKindText;
  return kKindNone;
}

void BackgroundLoader::ReadWeights(MemoryStream& stream) {
  const int32_t total = ReadPreloadWeights(stream, file_count_, weights_.get());
  // A failed read leaves the total at 0, which makes GetProgress count files instead of weights.
  weight_total_ = total >= 0 ? total : 0;
}

int32_t BackgroundLoader::FindNextFile(int32_t after, uint32_t kinds) const {
  // Any value below -1 also starts at file 0, so the index cannot become negative.
  for (int32_t id = after < -1 ? 0 : after + 1; id < file_count_; ++id) {
    const int32_t kind = kinds_[id];
    if (kind != kKindNone && (kinds & KindBit(kind)) != 0) return id;
  }
  return -1;
}

// Moves to the next phase that has files and leaves its first file in cursor_, or -1 when no phase
// is left. With four phases and no map textures, a call at index 1 passes over index 2 and stops
// at 3, on the first model.
void BackgroundLoader::AdvancePhase() {
  int32_t cursor = -1;
  while (phase_index_ < phase_count_ - 1) {
    ++phase_index_;
    cursor = FindNextFile(-1, phase_kinds_[phase_index_]);
    if (cursor != -1) break;
  }
  cursor_.store(cursor);
}

bool BackgroundLoader::CheckNoRun(const char* operation) const {
  const int32_t state = state_.load();
  if (state == kIdle || state == kFinished) return true;
  DbgPrint("BackgroundLoader: %s refused in state %d (a run is not finished)", operation, state);
  return false;
}

void BackgroundLoader::BuildLoadList() {
  if (!CheckNoRun("BuildLoadList") || !list_) return;
  ArchiveManager* manager = GetArchiveManager();
  built_list_ = true;
  list_count_ = 0;
  phase_index_ = 0;
  // A fixed name the archives do not hold is left out.
  for (const char* name : guest_data::kPreloadFixedFileNames) {
    const int id = manager != nullptr ? manager->FindFile(name) : -1;
    // A fixed file may be listed again by its own phase below. The list has room for both, and
    // LoadOne skips a file that is already held.
    if (id >= 0 && id < file_count_) list_[list_count_++] = id;
  }
  int32_t cursor = -1;
  while (phase_count_ > 0) {
    cursor = FindNextFile(cursor, phase_kinds_[phase_index_]);
    if (cursor == -1) {
      AdvancePhase();
      // AdvancePhase has already found the first file of the new phase, so it is taken from
      // cursor_ and listed below. Going straight back to the search would lose it, since that
      // begins after the cursor.
      cursor = cursor_.load();
      if (cursor == -1) break;
    }
    list_[list_count_++] = cursor;
  }
  cursor_.store(cursor);
  next_index_.store(0);
}

void BackgroundLoader::LoadListFromFile(int32_t file_id, const char* name) {
  if (!CheckNoRun("LoadListFromFile") || !list_) return;
  built_list_ = false;
  list_count_ = 0;
  next_index_.store(0);
  // The list was emptied above, so if the fault call returns, a later Start finds nothing to load
  // and finishes at once.
  if (file_id < 0 || file_id >= file_count_) {
    if (name != nullptr)
      QuitOnDataFault(name, "the level's preload list is not in the archives (the index \"%s\" names no such file)",
                      GameFolderPath(guest_data::kIndexFileName).c_str());
    else
      QuitOnDataFault(guest_data::kIndexFileName, "the preload list's file id %d is not a file of the archives",
                      file_id);
    return;
  }
  MemoryStream stream = MemoryStream::OpenArchiveFile(file_id);
  list_count_ = ReadPreloadList(stream, file_count_, list_capacity_, list_.get());
  stream.Close();
}

void BackgroundLoader::Start() {
  if (!CheckNoRun("Start") || !list_) return;
  // A thread that ended on a stop request without a Finish is joined first.
  JoinThread();
  Renderer* renderer = GetRenderer();
  if (renderer != nullptr) Gfx_AcquireThreadOwnership(renderer->GetLoaderDevice());
  // An empty list ends before the device is given away, so the caller still has it.
  if (list_count_ == 0) {
    state_.store(kFinished);
    return;
  }
  // Released before the thread is created, because the thread acquires the device before it loads
  // anything.
  if (renderer != nullptr) renderer->ReleaseDeviceFromThread(1);
  // Stored before the thread exists: its move to kLoaded succeeds only over kLoading, and a store
  // made after creation could overwrite a state the thread had already written.
  state_.store(kLoading);
  thread_ = Sys_CreateThread(kThreadStackSize, &BackgroundLoadThread, this, nullptr);
  if (thread_ == kSysNullHandle) {
    DbgPrint("BackgroundLoader: the loading thread could not be started; nothing is preloaded");
    // With no thread to do either, the finished state is set here and the device is taken back
    // from the handover above.
    state_.store(kFinished);
    if (renderer != nullptr) renderer->AcquireDeviceForThread(1);
  }
}

uint32_t BackgroundLoadThread(void* parameter) {
  auto* loader = static_cast<BackgroundLoader*>(parameter);
  Sys_SetThreadProcessor(kSysCurrentThread, kThreadProcessor);
  Renderer* renderer = GetRenderer();
  if (renderer != nullptr) renderer->AcquireDeviceForThread(1);
  // The state is read again between files, so a stop waits for the current file to end. A finished
  // list does not end the thread: it sleeps in kLoaded, still holding the device, until a stop is
  // requested.
  for (int32_t state = loader->state_.load(); state != BackgroundLoader::kStopRequested;
       state = loader->state_.load()) {
    if (state == BackgroundLoader::kLoaded) {
      Sys_SleepEx(kLoadedSleepMs, true);
    } else if (loader->LoadNext()) {
      // Only over "loading": a stop requested meanwhile is kept.
      int32_t loading = BackgroundLoader::kLoading;
      loader->state_.compare_exchange_strong(loading, BackgroundLoader::kLoaded);
    }
  }
  // The device is given up before kFinished is stored, so whoever sees that state does not find
  // the device still held by this thread.
  if (renderer != nullptr) renderer->ReleaseDeviceFromThread(1);
  loader->state_.store(BackgroundLoader::kFinished);
  return 0;
}

// The index moves on after the load, so until then it names the file in progress. With three files
// listed, the call at index 2 loads the last one and returns true; a further call loads nothing
// and returns true again.
bool BackgroundLoader::LoadNext() {
  const int32_t next = next_index_.load();
  if (next >= list_count_) return true;
  const int32_t id = list_[next];
  cursor_.store(id);
  const int32_t kind = kinds_[id];
  if (kind != kKindNone) {
    // A file counts once for the progress, however often it is listed or loaded.
    PreloadEntry& entry = entries_[id];
    if (!entry.counted) {
      entry.counted = true;
      weight_done_.fetch_add(static_cast<int32_t>(weights_[id]));
      items_processed_.fetch_add(1);
    }
    LoadOne(id, kind);
  }
  next_index_.store(next + 1);
  return next + 1 >= list_count_;
}

void BackgroundLoader::LoadOne(int32_t file_id, int32_t kind) {
  PreloadEntry& entry = entries_[file_id];
  // A file already held is not acquired again, so the loader has at most one reference per file
  // id. PurgeCaches depends on this when it counts the loader's own references.
  if (entry.kind != kKindNone) return;
  ArchiveManager* manager = GetArchiveManager();
  Renderer* renderer = GetRenderer();
  const char* source = guest_data::kPreloadSourceFile;
  ResourceRecord* record = nullptr;
  switch (kind) {
    case kKindTexture:
      record = AcquireTexture(manager, file_id, source, guest_data::kPreloadTextureSourceLine, renderer);
      break;
    case kKindLevelGeometry:
      record = LevelGeometryCache::Acquire(manager, file_id, source, guest_data::kPreloadLevelGeometrySourceLine,
                                           renderer);
      break;
    case kKindModel:
      record = AcquireModel(manager, file_id, source, guest_data::kPreloadModelSourceLine, renderer);
      break;
    case kKindMapTexture:
      record = AcquireMapTexture(manager, file_id, source, guest_data::kPreloadMapTextureSourceLine, renderer);
      break;
    default:
      break;
  }
  // State 1 queues the file for PrepareLoaded, and counted is carried over so that the progress
  // does not add the file again. After a null result the kind stays none, and a later listing
  // tries once more.
  if (record != nullptr) entry = {record, kind, 1, entry.counted};
}

// The thread may go from kLoading to kLoaded between the read and the store here. That does no
// harm, since the stop replaces either one and the thread writes kFinished only after seeing it.
void BackgroundLoader::RequestStop() {
  const int32_t state = state_.load();
  // With no thread running the loader stays idle, so whoever waits for idle goes on.
  if (state == kLoading || state == kLoaded) state_.store(kStopRequested);
}

// Idle means that no file is being loaded, not that the thread has ended: in kLoaded it still runs
// and holds the device. A requested stop is not idle, because the current file may still be
// loading.
bool BackgroundLoader::IsIdle() const {
  const int32_t state = state_.load();
  return state == kIdle || state == kLoaded || state == kFinished;
}

bool BackgroundLoader::IsLoaded() const { return state_.load() == kLoaded; }

bool BackgroundLoader::IsActive() const {
  const int32_t state = state_.load();
  return state == kLoading || state == kLoaded;
}

void BackgroundLoader::GetProgress(int32_t* done, int32_t* total) const {
  if (weight_total_ != 0) {
    *done = weight_done_.load();
    *total = weight_total_;
  } else {
    *done = items_processed_.load();
    *total = classified_count_;
  }
}

// The wait has no time limit, so a stop must have been requested or the thread must be ending
// already; a thread sleeping in kLoaded would block this forever. The cleared handle is what tells
// the other methods that no thread is left.
void BackgroundLoader::JoinThread() {
  if (thread_ == kSysNullHandle) return;
  Sys_WaitForSingleObject(thread_, kSysInfinite);
  Sys_CloseHandle(thread_);
  thread_ = kSysNullHandle;
}

void BackgroundLoader::Finish(bool apply) {
  // Noted first because JoinThread clears the handle that the later test would need.
  const bool ran = thread_ != kSysNullHandle;
  if (ran) {
    // Also from "loading": the state never claims a finished run while the thread still works.
    RequestStop();
    JoinThread();
  }
  // A run that finished without a thread, for example with an empty list, still gets here, so
  // files left unprepared by an earlier run are handled. A loader that was never started skips
  // this and just becomes finished.
  if (ran || state_.load() == kFinished) {
    Renderer* renderer = GetRenderer();
    if (renderer != nullptr) renderer->AcquireDeviceForThread(1);
    if (apply) PrepareLoaded();
  }
  state_.store(kFinished);
}

void BackgroundLoader::PrepareLoaded() {
  if (!entries_) return;
  ArchiveManager* manager = GetArchiveManager();
  Renderer* renderer = GetRenderer();
  for (int32_t id = 0; id < file_count_; ++id) {
    PreloadEntry& entry = entries_[id];
    if (entry.state != 1) continue;
    // Marked before the attempt, so a file whose record is missing or of another type is not tried
    // again by later calls.
    entry.state = 2;
    // The cache is asked instead of using entry.record, so a record that is no longer registered
    // is passed over and not dereferenced.
    ResourceRecord* record = CachedRecord(manager, id);
    // If file 10 resolves to 11 and file 11 to itself, both ids give the same record; the insert
    // for 11 then reports a duplicate and the record is not prepared twice.
    if (record == nullptr || !prepared_.insert(record).second) continue;
    switch (entry.kind) {
      case kKindLevelGeometry:
        if (auto* geometry = dynamic_cast<LevelGeometryRecord*>(record)) geometry->PrepareMeshes();
        break;
      case kKindModel:
        if (auto* model = dynamic_cast<ModelResource*>(record); model != nullptr && renderer != nullptr)
          model->Prepare(renderer);
        break;
      case kKindMapTexture:
        if (auto* mesh = dynamic_cast<MeshRecord*>(record)) mesh->MoveMeshToMainDevice();
        break;
      default:
        break;
    }
  }
  // The list is used up: another Start without a new one finishes immediately.
  list_count_ = 0;
}

void BackgroundLoader::Release() {
  // The kinds table doubles as the mark of a loader not yet released, so the destructor does
  // nothing after an explicit Release.
  if (!kinds_) return;
  const int32_t state = state_.load();
  // A thread asleep in kLoaded needs the stop as much as a working one, or the join below would
  // not return.
  if (state == kLoading || state == kLoaded || state == kStopRequested) state_.store(kStopRequested);
  if (thread_ != kSysNullHandle) {
    JoinThread();
    // The records' graphics objects are destroyed by the device's owner.
    Renderer* renderer = GetRenderer();
    if (renderer != nullptr) renderer->AcquireDeviceForThread(1);
  }
  // Purging reads the kinds and entries, so it comes before they are freed, and after the join
  // because the thread writes the entries.
  PurgeCaches();
  entries_.reset();
  kinds_.reset();
  weights_.reset();
  list_.reset();
  prepared_.clear();
  list_count_ = 0;
  state_.store(kFinished);
}

void BackgroundLoader::PurgeCaches() {
  if (!kinds_ || !entries_) return;
  ArchiveManager* manager = GetArchiveManager();
  if (manager == nullptr) return;
  // The references the loader itself took; a record with more is someone else's too and stays.
  std::unordered_map<const ResourceRecord*, int32_t> own;
  for (int32_t id = 0; id < file_count_; ++id)
    if (entries_[id].record != nullptr) ++own[entries_[id].record];
  for (int32_t id = 0; id < file_count_; ++id) {
    const int32_t kind = kinds_[id];
    if (kind == kKindNone) continue;
    ResourceRecord* record = CachedRecord(manager, id);
    if (record == nullptr) continue;
    const auto held = own.find(record);
    // When ids 10 and 11 share a record and the loader acquired it for both, its own share is 2: a
    // count of 2 lets the record go, a count of 3 keeps it. For a record the loader did not
    // acquire the share is 0, so any reference keeps it.
    if (record->reference_count > (held != own.end() ? held->second : 0)) continue;
    // The set is keyed by address. Were the entry left behind, a new record allocated at the same
    // address would pass for prepared.
    prepared_.erase(record);
    switch (kind) {
      case kKindTexture:
        if (auto* texture = dynamic_cast<TextureRecord*>(record)) ReleaseTextureFrom(manager, texture, 1);
        break;
      case kKindLevelGeometry:
        if (auto* geometry = dynamic_cast<LevelGeometryRecord*>(record))
          LevelGeometryCache::Release(manager, geometry, 1);
        break;
      case kKindModel:
        if (auto* model = dynamic_cast<ModelResource*>(record)) ReleaseModelFrom(manager, model, 1);
        break;
      case kKindMapTexture:
        if (auto* mesh = dynamic_cast<MeshRecord*>(record)) ReleaseMapTexture(manager, mesh, 1);
        break;
      case kKindText:
        if (auto* text = dynamic_cast<TextRecord*>(record)) StringTable::ReleaseTextFile(*manager, text, 1);
        break;
      default:
        break;
    }
  }
  // Clears the record pointers, which may now refer to destroyed records.
  for (int32_t id = 0; id < file_count_; ++id) entries_[id] = {};
}
