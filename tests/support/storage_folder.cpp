/*
 * Gives a storage test its own host folder and points the kernel's storage at it. The kernel state
 * is shared by the whole process, so two StorageFolder objects alive together would disturb each
 * other. A test constructs one, mounts the package, then checks or replaces its files through the
 * host path.
 */
#include "tests/support/storage_folder.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/framework/guest_data.h"
#include "platform/quor/kernel/content.h"
#include "platform/quor/kernel/file_digest.h"
#include "platform/quor/kernel/system_control.h"

namespace k = quor::kernel;

namespace test_support {

StorageFolder::StorageFolder() {
  // With the process id, the counter keeps folder names distinct between programs and between
  // objects in one program.
  static std::atomic<int> counter{0};
  root_ = (std::filesystem::temp_directory_path() /
           ("orvandel-storage-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
              .string();
  std::filesystem::create_directories(root_);
  k::ResetSystem();
  k::SetUserDataRoot(root_);
}

StorageFolder::~StorageFolder() {
  // The kernel lets go of the folder before it is removed. The error code keeps a failed removal
  // from throwing out of the destructor.
  k::ResetSystem();
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void StorageFolder::MountPackage(uint32_t device) {
  // The device is added first, since the package is then opened on it.
  k::AddStorageDevice(device, "Hard Drive", 64ull << 20);
  XamContentData data;
  data.device_id = device;
  data.content_type = 1;
  std::snprintf(data.file_name, sizeof data.file_name, "%s", guest_data::kPackageFileName);
  XamContentCreateEx(0, guest_data::kContentRootName, &data, kXamContentOpenAlways, nullptr, nullptr, 0, 0, nullptr);
}

void StorageFolder::Unmount() { XamContentClose(guest_data::kContentRootName, nullptr); }

std::string StorageFolder::PackageFile(const std::string& name, uint32_t device) const {
  return k::PackageFolder(device, 0, guest_data::kPackageFileName) + "/" + name;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  k::ForgetDigest(path);
}

}  // namespace test_support
