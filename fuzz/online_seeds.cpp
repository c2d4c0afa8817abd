/*
 * Builds a seed database in two stages: plain SQL fixes the page size and any given tables, then
 * OnlineStore opens the same file and adds its rows and item.
 */
#include "fuzz/online_seeds.h"

#include <sqlite3.h>

#include <filesystem>

#include "platform/sdk/online/online_store.h"

namespace online_seeds {

bool WriteStore(const std::string& path, const std::string& tables) {
  std::error_code error;
  // An old database left at this path would keep its page size and tables; errors, such as an
  // absent file, are ignored.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, error);
  sqlite3* db = nullptr;
  // The page size has to be set before any table is created.
  bool made = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, ("PRAGMA page_size=512;" + tables + "VACUUM;").c_str(), nullptr, nullptr, nullptr) ==
                  SQLITE_OK;
  sqlite3_close(db);
  if (!made) return false;
  OnlineStore store;
  if (!store.Open(path)) return false;
  for (uint32_t view : {2u, 4u, 5u}) {
    for (uint64_t xuid = 1; xuid <= 3; ++xuid) {
      // For view 5 and xuid 3 this gives player3, 3005, and column values 3 and -5.
      StoredRow row{xuid, "player" + std::to_string(xuid), static_cast<int64_t>(1000 * xuid + view), 0,
                    {{0, 1, static_cast<int64_t>(xuid)}, {1, 2, -static_cast<int64_t>(view)}}};
      if (!store.WriteRow(view, row)) return false;
    }
  }
  return store.PutItem("saves/1/progress", 1, {1, 2, 3, 4});
}

}  // namespace online_seeds
