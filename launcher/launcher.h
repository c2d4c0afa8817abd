#pragma once
// The launcher: finds the player's game folder, checks and remembers it, starts the host with
// the paths it needs and reports a failed start or a failed game.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

inline constexpr std::wstring_view kMessageTitle = L"Orvandel";
inline constexpr std::wstring_view kMissingFilesText =
    L"This folder is missing required game files. Select the extracted folder containing "
    L"default.xex, info.bar, data000.bar through data008.bar, and logo_veltrass.wmv.";
inline constexpr std::wstring_view kAccessFailedText =
    L"The launcher could not access its files or player settings. Extract the ZIP to a writable "
    L"folder and try again.";
inline constexpr std::wstring_view kStartFailedText = L"Windows could not start the game (error ";
inline constexpr std::wstring_view kStartFailedTextEnd = L"). Extract the entire ZIP before launching.";
inline constexpr std::wstring_view kGameFailedText = L"The game exited with error ";
inline constexpr std::wstring_view kGameFailedTextEnd =
    L". This is an experimental Windows build. Please report the error and what happened.";
inline constexpr std::wstring_view kPickerTitle =
    L"Select your extracted game folder (containing default.xex)";

#ifdef _WIN32
inline constexpr std::wstring_view kHostExecutableName = L"orvandel.exe";
inline constexpr wchar_t kPathSeparator = L'\\';
#else
inline constexpr std::wstring_view kHostExecutableName = L"orvandel";
inline constexpr wchar_t kPathSeparator = L'/';
#endif

// An error that ends the launcher with the access message; its text is not shown.
class LauncherError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A with B appended, one separator between them (none when A is empty or ends in one).
std::wstring JoinPath(std::wstring_view a, std::wstring_view b);
// The path without its last component and the separators before it; a root stays.
std::wstring ParentPath(std::wstring_view path);

// The path as the file system takes it; an unpaired surrogate throws LauncherError.
std::filesystem::path FileSystemPath(std::wstring_view path);

// Where the launcher keeps its own state and what it hands the host.
struct PlayerDataPaths {
  std::wstring folder;
  std::wstring remembered_folder_file;
  std::wstring config_file;
  std::wstring profile_folder;
  std::wstring cache_folder;

  explicit PlayerDataPaths(std::wstring data_folder);
};

// "default.xex", "info.bar", "logo_veltrass.wmv", "data000.bar" … "data008.bar", in check order.
const std::vector<std::wstring>& RequiredGameFiles();

// Follows links. A path that does not exist is not a regular file; any other failure to read
// the status throws std::filesystem::filesystem_error.
bool IsRegularFile(const std::wstring& path);
bool ValidateGameFolder(const std::wstring& folder);
// The folder the player chose, or empty when the picker could not be shown or was cancelled. The
// picker opens at the folder chosen in it last, else at `default_folder` (when not empty), else home.
std::wstring PickGameFolder(const std::wstring& default_folder);

// The remembered folder's bytes decoded as UTF-8 (a missing or unreadable file is empty);
// invalid UTF-8 throws LauncherError.
std::wstring ReadRememberedFolder(const std::wstring& file);
// Rewrites the file with the folder as UTF-8; a file that cannot be written is skipped.
// An unpaired surrogate throws LauncherError.
void WriteRememberedFolder(const std::wstring& file, const std::wstring& folder);

// The absolute form of a folder against the current directory; failure throws
// std::filesystem::filesystem_error.
std::wstring MakeAbsolute(const std::wstring& path);

// The host's arguments twice: the vector a POSIX start hands over as it stands, and the same
// arguments in the Windows command-line form, escaped so that each one splits back whole.
struct HostCommand {
  std::vector<std::wstring> arguments;
  std::wstring line;

  explicit HostCommand(const std::wstring& executable);
};
// Adds the one argument "option=value".
void AppendQuotedOption(HostCommand& command, std::wstring_view option, std::wstring_view value);

// The program: reads its own command line and returns the exit code.
int LauncherMain();

}  // namespace launcher
