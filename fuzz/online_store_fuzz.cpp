// The online service's store over a damaged database: every input is the store's database file. The
// store opens it (a damaged or foreign one is kept aside and a fresh store started), then writes a row
// with its columns, two rows in one transaction and an item, and reads them back; it is closed and opened
// again, and what it said it wrote is still there. SQLite itself is not instrumented: what this finds is
// what reaches the store. The seeds beside this file are stores the open must keep aside: one whose
// schema format SQLite does not read, and one whose index misses a row of its table.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/quor/log.h"
#include "platform/sdk/online/online_store.h"

namespace {

constexpr uint32_t kView = 2;
constexpr uint32_t kOtherView = 5;

// Values a column of another type or affinity would not keep: the widest ratings and values, a name
// that looks like a number.
StoredRow Row(uint64_t xuid, const char* name, int64_t rating) {
  StoredRow row;
  row.xuid = xuid;
  row.name = name;
  row.rating = rating;
  row.columns = {{1, 1, -1}, {2, 2, 0x7FFFFFFFFFFFFFF1}, {7, 6, INT64_MIN + 3}};
  return row;
}

bool SameRow(const std::optional<StoredRow>& read, const StoredRow& written) {
  if (!read || read->xuid != written.xuid || read->name != written.name || read->rating != written.rating ||
      read->rank == 0 || read->columns.size() != written.columns.size())
    return false;
  for (size_t i = 0; i < written.columns.size(); ++i) {
    const StoredColumn& a = read->columns[i];
    const StoredColumn& b = written.columns[i];
    if (a.column_id != b.column_id || a.type != b.type || a.value != b.value) return false;
  }
  return true;
}

struct Written {
  std::vector<std::pair<uint32_t, StoredRow>> rows;
  std::optional<std::vector<uint8_t>> item;
};

// What a write reported done must read back as it was written.
void CheckWritten(OnlineStore& store, const Written& written) {
  for (const auto& [view, row] : written.rows)
    if (!SameRow(store.ReadRow(view, row.xuid), row)) std::abort();
  if (written.item && store.GetItem("fuzz/item") != written.item) std::abort();
}

// The store syncs its file at every commit, which would take most of each run: here the files are the
// default file system's, with syncs that return at once (nothing outlives a run).
int SkipSync(sqlite3_file*, int) { return SQLITE_OK; }

void UseFilesWithoutSync() {
  static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  static std::map<const sqlite3_io_methods*, sqlite3_io_methods> unsynced;
  static sqlite3_vfs vfs = *real;
  vfs.zName = "fuzz-unsynced";
  vfs.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    const int code = real->xOpen(real, name, file, flags, out_flags);
    if (code == SQLITE_OK && file->pMethods != nullptr) {
      auto [it, added] = unsynced.try_emplace(file->pMethods, *file->pMethods);
      if (added) it->second.xSync = &SkipSync;
      file->pMethods = &it->second;
    }
    return code;
  };
  if (sqlite3_vfs_register(&vfs, 1) != SQLITE_OK) std::abort();
}

void RemoveStoreFiles(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().filename().string().starts_with("store.db")) std::filesystem::remove(entry.path(), error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    // Every damaged input is logged as an error: the run would print little else.
    quor::log::Category("online").SetMaxLevel(quor::log::kError - 1);
    UseFilesWithoutSync();
    return true;
  }();
  (void)quiet;
  const std::filesystem::path folder = fuzz::Folder();
  RemoveStoreFiles(folder);
  fuzz::WriteFolderFile("store.db", data, size);
  const std::string path = (folder / "store.db").string();

  Written written;
  {
    OnlineStore store;
    // Whatever the file holds, a store opens: the file itself, or a fresh one in its place (a store of
    // another schema, or damage only a whole check of the file finds, is kept aside first). A file of a
    // format SQLite does not read, such as another schema format number, is a store of another schema.
    if (!store.Open(path)) std::abort();
    const StoredRow first = Row(1, "1e3", INT64_MAX - 14);
    if (store.WriteRow(kView, first)) written.rows.emplace_back(kView, first);
    const std::vector<std::pair<uint32_t, StoredRow>> pair = {{kView, Row(0x0009000000000002, "", INT64_MIN)},
                                                              {kOtherView, Row(1, "second", 0)}};
    if (store.WriteRows(pair)) written.rows.insert(written.rows.end(), pair.begin(), pair.end());
    const std::vector<uint8_t> item = {0, 1, 2, 0xFF, 0};
    if (store.PutItem("fuzz/item", 7, item)) written.item = item;
    CheckWritten(store, written);
    if (!written.rows.empty() && store.TotalRows(kView) == 0) std::abort();
    (void)store.ReadRanks(kView, 1, 4);
  }
  // Closed and opened again, the store still holds what it wrote.
  OnlineStore again;
  if (!again.Open(path)) std::abort();
  CheckWritten(again, written);
  return 0;
}
