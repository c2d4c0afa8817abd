/*
 * Checks whether a folder holds the game, lets the player pick one and keeps the choice in a small
 * file. ValidateGameFolder joins the folder to each required name and stops at the first that
 * IsRegularFile refuses. A missing file is a plain no, while an error that leaves the question
 * open is thrown to the caller.
 */
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "launcher/launcher.h"
#include "platform/win32/win32.h"

namespace launcher {
namespace {

// The failures that mean "there is nothing there" rather than "cannot tell".
bool MeansNotFound(const std::error_code& error) {
  // Error numbers mean errno values only in these categories; elsewhere the same number could
  // stand for something else.
  if (error.category() != std::generic_category() && error.category() != std::system_category()) {
    return false;
  }
  switch (error.value()) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ESTALE: return true;
    default: return false;
  }
}

}  // namespace

const std::vector<std::wstring>& RequiredGameFiles() {
  static const std::vector<std::wstring> files = [] {
    std::vector<std::wstring> names = {L"default.xex", L"info.bar", L"logo_veltrass.wmv"};
    for (int i = 0; i <= 8; ++i) {
      wchar_t name[16];
      // For i = 7 this gives "data007.bar": 11 characters and the terminator, within the 16 of the
      // buffer.
      std::swprintf(name, std::size(name), L"data%03d.bar", i);
      names.emplace_back(name);
    }
    return names;
  }();
  return files;
}

bool IsRegularFile(const std::wstring& path) {
  // A name no file can have; a NUL would otherwise cut the name short and test another file.
  if (path.find(L'\0') != std::wstring::npos) return false;
  const auto bytes = win32::Utf8FromWide(path);
  if (!bytes) return false;
  const std::filesystem::path file(*bytes);
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  // Tested before the error code, because a missing path can come back with the code set too.
  if (status.type() == std::filesystem::file_type::not_found) return false;
  if (error) {
    if (MeansNotFound(error)) return false;
    throw std::filesystem::filesystem_error("cannot read the file status", file, error);
  }
  return status.type() == std::filesystem::file_type::regular;
}

bool ValidateGameFolder(const std::wstring& folder) {
  for (const auto& name : RequiredGameFiles()) {
    if (!IsRegularFile(JoinPath(folder, name))) return false;
  }
  return true;
}

std::wstring PickGameFolder(const std::wstring& default_folder) {
  auto dialog = win32::CoCreateFileOpenDialog();
  if (!dialog) return {};
  // Adds to the options the dialog already has instead of replacing them.
  dialog->SetOptions(dialog->GetOptions() | win32::kFosPickFolders | win32::kFosForceFileSystem |
                     win32::kFosPathMustExist);
  dialog->SetTitle(kPickerTitle);
  if (!default_folder.empty()) dialog->SetDefaultFolder(default_folder);
  if (dialog->Show(nullptr) != win32::ComResult::kOk) return {};
  return dialog->GetResultFileSystemPath().value_or(std::wstring());
}

std::wstring ReadRememberedFolder(const std::wstring& file) {
  const std::filesystem::path path = FileSystemPath(file);
  std::string bytes;
  // A folder or a file that cannot be read: nothing remembered. The stream reports a failed
  // read by throwing.
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
  } catch (const std::ios_base::failure&) {
    return {};
  }
  // An empty file counts as nothing remembered, the same result as a missing one.
  if (bytes.empty()) return {};
  auto folder = win32::WideFromUtf8(bytes);
  if (!folder) throw LauncherError("The remembered game folder is not valid UTF-8.");
  return std::move(*folder);
}

void WriteRememberedFolder(const std::wstring& file, const std::wstring& folder) {
  // Converted before the file is opened, so a folder that cannot be encoded throws while the old
  // content is still there.
  const auto bytes = win32::Utf8FromWide(folder);
  if (!bytes) throw LauncherError("The game folder is not valid Unicode.");
  // Truncating leaves no tail of a longer folder name behind a shorter one.
  std::ofstream out(FileSystemPath(file), std::ios::binary | std::ios::trunc);
  if (!out) return;
  out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
}

}  // namespace launcher
