#pragma once
// Shared by the fuzz targets: a private folder registered as the file search root.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

const std::string& Folder();
void WriteFolderFile(const char* name, const uint8_t* data, size_t size);

}  // namespace fuzz
