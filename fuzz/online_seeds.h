#pragma once
// The online store's seed databases for the fuzz targets.

#include <string>

namespace online_seeds {

// A database at `path` with 512-byte pages, its tables made by `tables` (SQL; empty for the store's own),
// then opened by the store, which writes rows of three views with their columns and an item. False when
// it could not be written.
bool WriteStore(const std::string& path, const std::string& tables);

}  // namespace online_seeds
