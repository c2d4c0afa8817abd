#pragma once
// A user data root for storage tests: a fresh folder (removed when the object goes), the kernel's
// storage reset to it, and helpers to mount the saved-game package.

#include <cstdint>
#include <string>

namespace test_support {

class StorageFolder {
 public:
  StorageFolder();
  ~StorageFolder();
  StorageFolder(const StorageFolder&) = delete;
  StorageFolder& operator=(const StorageFolder&) = delete;

  const std::string& root() const { return root_; }
  // Adds device `device` and opens (creating it) the game's package on it under its root name.
  void MountPackage(uint32_t device = 1);
  void Unmount();
  // The host path of a file of the game's package on `device` for user 0.
  std::string PackageFile(const std::string& name, uint32_t device = 1) const;

 private:
  std::string root_;
};

std::string ReadHostFile(const std::string& path);
// The file holds these bytes as one written without a digest (by an older run) would: it reads as it stands.
void WriteHostFile(const std::string& path, const std::string& bytes);

}  // namespace test_support
