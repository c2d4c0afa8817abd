/*
 * Answers system queries from errno values, the environment, /proc/self/exe and the current
 * directory. The last error and the COM depth belong to each thread, while scripted answers come
 * from the shared state, read under its mutex. The two path calls build the whole wide string
 * first and then fit it to the caller's buffer.
 */
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/win32/stand_in_state.h"
#include "platform/win32/win32.h"

namespace win32 {
namespace {

thread_local Dword tLastError = kErrorSuccess;
thread_local int tComDepth = 0;

// Copies `text` with its terminator when it fits; the Windows buffer contract of
// GetFullPathNameW (the size needed, terminator included, when it does not).
Dword CopyOut(const std::wstring& text, Dword size, wchar_t* buffer) {
  // Equality fails too, as the terminator needs a place: three characters with a size of 3 return
  // 4 and leave the buffer untouched, while a size of 4 returns 3.
  if (text.size() >= size) return static_cast<Dword>(text.size() + 1);
  text.copy(buffer, text.size());
  buffer[text.size()] = L'\0';
  return static_cast<Dword>(text.size());
}

std::optional<std::wstring> Environment(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset, so a returned value has at least one character and
  // front() is valid on it.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return WideFromUtf8Lossy(value);
}

}  // namespace

namespace detail {

Dword ErrorFromErrno(int error) {
  switch (error) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return kErrorAccessDenied;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    // fork also gives EAGAIN when a process limit is reached, hence its place beside ENOMEM.
    case ENOMEM:
    case EAGAIN: return kErrorNotEnoughMemory;
    case EINVAL: return kErrorInvalidParameter;
    case ENAMETOOLONG: return kErrorFilenameExcedRange;
    case ENOEXEC: return kErrorBadExeFormat;
    case EBADF:
    case ECHILD: return kErrorInvalidHandle;
    default: return kErrorGenFailure;
  }
}

}  // namespace detail

Dword GetLastError() { return tLastError; }
void SetLastError(Dword error) { tLastError = error; }

ComResult CoInitializeEx(ComApartment) {
  // The depth grows in both cases, so a nested call that gets kAlreadyInitialized must be balanced
  // as well.
  return tComDepth++ == 0 ? ComResult::kOk : ComResult::kAlreadyInitialized;
}

void CoUninitialize() {
  // A surplus call is ignored; a negative depth would make the next first initialisation report
  // kAlreadyInitialized.
  if (tComDepth > 0) --tComDepth;
}

int control::ComInitializationDepth() { return tComDepth; }

Dword GetModuleFileNameW(wchar_t* buffer, Dword size) {
  std::optional<std::wstring> given;
  {
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    given = s.module_file_name;
  }
  std::wstring path = given.value_or(std::wstring());
  // A given but empty name skips the lookup and so fails below with kErrorFileNotFound.
  if (!given) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) path = WideFromUtf8Lossy(target.native());
  }
  if (path.empty()) {
    SetLastError(kErrorFileNotFound);
    return 0;
  }
  // Handled before the cut below, where size - 1 would wrap around.
  if (size == 0) {
    SetLastError(kErrorInsufficientBuffer);
    return 0;
  }
  // "/a/bc" with a size of 4 leaves "/a/" and its terminator and returns 4. GetFullPathNameW
  // differs: it copies nothing and returns the size needed.
  if (path.size() >= size) {
    path.copy(buffer, size - 1);
    buffer[size - 1] = L'\0';
    SetLastError(kErrorInsufficientBuffer);
    return size;
  }
  return CopyOut(path, size, buffer);
}

std::optional<std::wstring> GetLocalAppDataFolder() {
  {
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    if (s.local_app_data_fails) return std::nullopt;
  }
  if (auto folder = Environment("LOCALAPPDATA")) return folder;
  // The XDG rules: a relative XDG_DATA_HOME is to be ignored.
  if (auto folder = Environment("XDG_DATA_HOME"); folder && folder->front() == L'/') return folder;
  if (auto home = Environment("HOME")) return *home + L"/.local/share";
  SetLastError(kErrorFileNotFound);
  return std::nullopt;
}

std::int16_t GetAsyncKeyState(int virtual_key) {
  auto& s = detail::State();
  std::lock_guard lock(s.mutex);
  const bool held = virtual_key == kVkShift && s.shift_held;
  // As a signed 16-bit value this is -32768, so a test for a negative result works too.
  return held ? static_cast<std::int16_t>(0x8000) : std::int16_t{0};
}

Dword GetFullPathNameW(const wchar_t* name, Dword size, wchar_t* buffer) {
  const std::wstring_view given = name != nullptr ? std::wstring_view(name) : std::wstring_view();
  if (given.empty()) {
    SetLastError(kErrorInvalidName);
    return 0;
  }
  std::wstring joined;
  if (given.front() != L'/') {
    std::error_code error;
    const auto current = std::filesystem::current_path(error);
    if (error) {
      SetLastError(detail::ErrorFromErrno(error.value()));
      return 0;
    }
    joined = WideFromUtf8Lossy(current.native()) + L"/";
  }
  joined += given;

  // Dot segments resolve by name, as on Windows; a trailing separator stays.
  std::vector<std::wstring_view> parts;
  const std::wstring_view all = joined;
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t end = all.find(L'/', start);
    if (end == std::wstring_view::npos) end = all.size();
    const auto part = all.substr(start, end - start);
    if (part == L"..") {
      // At the root there is nothing to remove, so "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::wstring full;
  for (const auto part : parts) {
    full += L'/';
    full += part;
  }
  // "/a/b/../" ends as "/a/", and "/a/.." as "/". The single test keeps the root from getting two
  // slashes.
  if (full.empty() || all.back() == L'/') full += L'/';
  return CopyOut(full, size, buffer);
}

}  // namespace win32
