/*
 * Joins and splits wide-character paths as text, converts them through UTF-8 for the file system
 * and makes them absolute. JoinPath also lays out the player data paths under one folder.
 */
#include <system_error>

#include "launcher/launcher.h"
#include "platform/win32/win32.h"

namespace launcher {
namespace {

bool IsSeparator(wchar_t c) {
#ifdef _WIN32
  // Windows accepts both separators, and a given path may mix them.
  return c == L'\\' || c == L'/';
#else
  return c == L'/';
#endif
}

}  // namespace

std::wstring JoinPath(std::wstring_view a, std::wstring_view b) {
  std::wstring joined(a);
  if (!joined.empty() && !IsSeparator(joined.back())) joined += kPathSeparator;
  joined += b;
  return joined;
}

std::wstring ParentPath(std::wstring_view path) {
  std::size_t end = path.size();
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  // "/games/orv" has end = 7 and cut = 6, giving "/games". For "/orv" cut reaches 0 while end is
  // 1, so the root is kept.
  std::size_t cut = end;
  while (cut > 0 && IsSeparator(path[cut - 1])) --cut;
  // A launcher in the root folder keeps the root, not an empty (relative) parent.
  if (cut == 0 && end > 0) cut = 1;
  return std::wstring(path.substr(0, cut));
}

std::filesystem::path FileSystemPath(std::wstring_view path) {
  auto bytes = win32::Utf8FromWide(path);
  if (!bytes) throw LauncherError("A path is not valid Unicode.");
  return std::filesystem::path(std::move(*bytes));
}

// The other members are built from folder, which must therefore stay declared first in the struct.
PlayerDataPaths::PlayerDataPaths(std::wstring data_folder)
    : folder(std::move(data_folder)),
      remembered_folder_file(JoinPath(folder, L"game-folder.txt")),
      config_file(JoinPath(folder, L"settings.toml")),
      profile_folder(JoinPath(folder, L"profile")),
      cache_folder(JoinPath(folder, L"cache")) {}

std::wstring MakeAbsolute(const std::wstring& path) {
  std::vector<wchar_t> buffer(260);
  while (true) {
    const win32::Dword n =
        win32::GetFullPathNameW(path.c_str(), static_cast<win32::Dword>(buffer.size()), buffer.data());
    if (n == 0) {
      throw std::filesystem::filesystem_error(
          "cannot make the game folder absolute", FileSystemPath(path),
          std::error_code(static_cast<int>(win32::GetLastError()), std::system_category()));
    }
    // When the path fits, n is its length without the terminator; otherwise it is the size needed
    // with it. A path of 300 characters first returns 301, the buffer grows to that, and the next
    // call returns 300.
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n);
  }
}

}  // namespace launcher
