#pragma once
// Shared by the fuzz targets: a private folder registered as the file search root, and the archive
// manager the data code reads archive files through (none unless a target sets one).

#include <cstddef>
#include <cstdint>
#include <string>

class ArchiveManager;

namespace fuzz {

const std::string& Folder();
void WriteFolderFile(const char* name, const uint8_t* data, size_t size);
void SetArchiveManager(ArchiveManager* manager);

}  // namespace fuzz
