#pragma once
// The Windows calls the launcher makes, on POSIX. Paths and texts are wide strings holding
// Unicode code points; the file system sees them as UTF-8.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

using Dword = std::uint32_t;
using Handle = std::intptr_t;
using Window = void*;

inline constexpr Handle kNullHandle = 0;
inline constexpr Dword kInfinite = 0xFFFFFFFFu;

// System error numbers (`GetLastError`).
inline constexpr Dword kErrorSuccess = 0;
inline constexpr Dword kErrorFileNotFound = 2;
inline constexpr Dword kErrorPathNotFound = 3;
inline constexpr Dword kErrorTooManyOpenFiles = 4;
inline constexpr Dword kErrorAccessDenied = 5;
inline constexpr Dword kErrorInvalidHandle = 6;
inline constexpr Dword kErrorNotEnoughMemory = 8;
inline constexpr Dword kErrorGenFailure = 31;
inline constexpr Dword kErrorInvalidParameter = 87;
inline constexpr Dword kErrorInsufficientBuffer = 122;
inline constexpr Dword kErrorInvalidName = 123;
inline constexpr Dword kErrorBadExeFormat = 193;
inline constexpr Dword kErrorFilenameExcedRange = 206;
inline constexpr Dword kErrorStillActive = 259;

Dword GetLastError();
void SetLastError(Dword error);

// --- Text -------------------------------------------------------------------------------------

// Strict conversions: an unpaired surrogate or a code point beyond U+10FFFF (to UTF-8), or any
// invalid, overlong or truncated sequence (from UTF-8) gives nothing.
std::optional<std::string> Utf8FromWide(std::wstring_view text);
std::optional<std::wstring> WideFromUtf8(std::string_view bytes);
// For names the system hands us (arguments, environment): invalid bytes become U+FFFD.
std::wstring WideFromUtf8Lossy(std::string_view bytes);

// --- COM --------------------------------------------------------------------------------------

enum class ComResult { kOk, kAlreadyInitialized, kCancelled, kFailed };
enum class ComApartment { kSingleThreaded };

// Per thread and counted, like the real thing: every successful call needs its CoUninitialize.
ComResult CoInitializeEx(ComApartment apartment);
void CoUninitialize();

// The shell's file-open dialog (`CLSID_FileOpenDialog`, `IFileOpenDialog`).
inline constexpr Dword kFosPickFolders = 0x20;
inline constexpr Dword kFosForceFileSystem = 0x40;
inline constexpr Dword kFosPathMustExist = 0x800;

class FileOpenDialog {
 public:
  virtual ~FileOpenDialog() = default;
  virtual Dword GetOptions() const = 0;
  virtual void SetOptions(Dword options) = 0;
  virtual void SetTitle(std::wstring_view title) = 0;
  // The folder it opens at when none was chosen in it before (`SetDefaultFolder`); as on Windows, the
  // folder chosen last comes first, and home serves when neither is there.
  virtual void SetDefaultFolder(std::wstring_view folder) = 0;
  // kOk once the player chose, kCancelled when they did not.
  virtual ComResult Show(Window owner) = 0;
  // The chosen item's file-system path (`SIGDN_FILESYSPATH`); nothing before a successful Show.
  virtual std::optional<std::wstring> GetResultFileSystemPath() const = 0;
};

// Nothing when COM is not initialised on this thread or the dialog cannot be created.
std::unique_ptr<FileOpenDialog> CoCreateFileOpenDialog();

// --- The process and its environment ----------------------------------------------------------

// Copies the executable's own path with its terminator. Returns its length, or `size` when it was
// cut short (error 122), or 0 on failure.
Dword GetModuleFileNameW(wchar_t* buffer, Dword size);

// The per-user local application-data folder (`FOLDERID_LocalAppData`): LOCALAPPDATA when set,
// else XDG_DATA_HOME, else ~/.local/share.
std::optional<std::wstring> GetLocalAppDataFolder();

// The command line the process was started with, in the Windows form.
std::wstring GetCommandLineW();
// Splits a command line by the Windows rules (`CommandLineToArgvW`).
std::optional<std::vector<std::wstring>> CommandLineToArgvW(std::wstring_view command_line);
// One argument in double quotes, escaped so that CommandLineToArgvW gives it back unchanged.
std::wstring QuoteCommandLineArgument(std::wstring_view argument);

inline constexpr int kVkShift = 0x10;
// Top bit set while the key is held. There is no keyboard to ask here: nothing is held unless a
// test says so.
std::int16_t GetAsyncKeyState(int virtual_key);

// The absolute form of `name` against the current directory, dot segments resolved. Returns the
// length copied, or the size needed with its terminator when `size` is too small, or 0 on failure.
Dword GetFullPathNameW(const wchar_t* name, Dword size, wchar_t* buffer);

// --- Message boxes ----------------------------------------------------------------------------

inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1;

// A dialog with the icon kind and an OK button when a display is present; otherwise, or when no
// dialog can be shown there, a line on standard error: "<title> [<icon kind>]: <text>".
int MessageBoxW(Window owner, std::wstring_view text, std::wstring_view caption, unsigned type);

// --- Processes --------------------------------------------------------------------------------

struct ProcessInformation {
  Handle process = kNullHandle;
  Handle thread = kNullHandle;
  Dword process_id = 0;
  Dword thread_id = 0;
};

// Starts `application_name` with `arguments` as its argument vector (the program name first),
// the caller's environment, `current_directory` as its directory and no inherited handles. The
// vector goes to the new process as it stands: no shell, no re-parsing.
bool CreateProcessW(std::wstring_view application_name, std::span<const std::wstring> arguments,
                    std::wstring_view current_directory, ProcessInformation* information);

inline constexpr Dword kWaitObject0 = 0;
inline constexpr Dword kWaitTimeout = 258;
inline constexpr Dword kWaitFailed = 0xFFFFFFFFu;
Dword WaitForSingleObject(Handle handle, Dword milliseconds);
// kErrorStillActive while the process runs; 128 + the signal number when a signal ended it.
bool GetExitCodeProcess(Handle process, Dword* exit_code);
bool CloseHandle(Handle handle);

}  // namespace win32
