/*
 * Finds a valid game folder, remembers it, starts the host with it and waits for the host to end.
 * The folder comes from the command line, then the remembered file, then a "game" folder beside
 * the launcher, and after that from the picker until one validates or the player cancels.
 * Exceptions from these steps reach LauncherMain, which turns them into one message and exit code
 * 1.
 */
#include "launcher/launcher.h"

#include <string>

#include "platform/win32/win32.h"

namespace launcher {
namespace {

void ShowMessage(std::wstring_view text, unsigned icon) {
  win32::MessageBoxW(nullptr, text, kMessageTitle, win32::kMbOk | icon);
}

std::wstring LauncherFolder() {
  constexpr win32::Dword kSize = 32768;
  std::vector<wchar_t> buffer(kSize);
  const win32::Dword n = win32::GetModuleFileNameW(buffer.data(), kSize);
  // GetModuleFileNameW returns 0 on failure and the buffer size when it had to cut the path, so
  // both are refused.
  if (n == 0 || n >= kSize) throw LauncherError("Cannot locate launcher.");
  return ParentPath(std::wstring_view(buffer.data(), n));
}

std::wstring PlayerDataFolder() {
  const auto local = win32::GetLocalAppDataFolder();
  if (!local) throw LauncherError("Cannot locate the player data folder.");
  std::wstring folder = JoinPath(*local, L"Orvandel");
  std::filesystem::create_directories(FileSystemPath(folder));
  return folder;
}

std::wstring CommandLineFolder() {
  const auto arguments = win32::CommandLineToArgvW(win32::GetCommandLineW());
  // Element 0 is the program's own name; the folder is the first argument after it.
  if (!arguments || arguments->size() < 2) return {};
  return (*arguments)[1];
}

// The high bit tells that the key is down now; the other bits are masked off.
bool ShiftHeld() { return (win32::GetAsyncKeyState(win32::kVkShift) & 0x8000) != 0; }

// Runs under the error guard of LauncherMain.
int Launch() {
  const std::wstring launcher_folder = LauncherFolder();
  const PlayerDataPaths data(PlayerDataFolder());

  std::wstring candidate = CommandLineFolder();
  // Shift skips the remembered folder, which lets the player choose again; a folder on the command
  // line still wins.
  if (candidate.empty() && !ShiftHeld()) candidate = ReadRememberedFolder(data.remembered_folder_file);
  if (candidate.empty()) {
    const std::wstring beside = JoinPath(launcher_folder, L"game");
    // Checked before it becomes the candidate, so a missing "game" folder leads to the picker
    // without the missing-files message.
    if (ValidateGameFolder(beside)) candidate = beside;
  }

  // A refused folder's parent is where the picker opens, so that the player starts next to the
  // folder that was meant (a remembered one, moved or emptied, or the one given).
  std::wstring picker_folder;
  while (true) {
    if (!candidate.empty()) {
      if (ValidateGameFolder(candidate)) break;
      // Only the first refusal with a candidate sets the picker's folder; later wrong picks do not
      // move it.
      if (picker_folder.empty()) {
        picker_folder = ParentPath(candidate);
        // A bare name such as "game" has no parent text, so the current directory stands in.
        if (picker_folder.empty()) picker_folder = L".";
      }
      ShowMessage(kMissingFilesText, win32::kMbIconInformation);
    }
    candidate = PickGameFolder(picker_folder);
    if (candidate.empty()) return 0;
  }

  // A relative path depends on the current directory, so it is fixed before it is stored for later
  // runs and handed to another process.
  const std::wstring game_folder = MakeAbsolute(candidate);
  WriteRememberedFolder(data.remembered_folder_file, game_folder);

  const std::wstring host = JoinPath(launcher_folder, kHostExecutableName);
  HostCommand command(host);
  AppendQuotedOption(command, L"--game_data_root", game_folder);
  AppendQuotedOption(command, L"--app.config_file", data.config_file);
  AppendQuotedOption(command, L"--user_data_root", data.profile_folder);
  AppendQuotedOption(command, L"--cache_root", data.cache_folder);

  win32::ProcessInformation process;
  if (!win32::CreateProcessW(host, command.arguments, launcher_folder, &process)) {
    // Read at once, before another system call can overwrite it.
    const win32::Dword error = win32::GetLastError();
    ShowMessage(std::wstring(kStartFailedText) + std::to_wstring(error) + std::wstring(kStartFailedTextEnd),
                win32::kMbIconError);
    return 1;
  }
  // The thread handle is not used. The process handle stays open until the exit code has been
  // read.
  win32::CloseHandle(process.thread);
  win32::WaitForSingleObject(process.process, win32::kInfinite);
  win32::Dword exit_code = 0;
  win32::GetExitCodeProcess(process.process, &exit_code);
  win32::CloseHandle(process.process);
  if (exit_code != 0) {
    ShowMessage(std::wstring(kGameFailedText) + std::to_wstring(exit_code) + std::wstring(kGameFailedTextEnd),
                win32::kMbIconError);
    return 1;
  }
  return 0;
}

// Pairs COM's start and end by scope. A copy would uninitialise twice, so copying is deleted.
struct ComApartment {
  ComApartment() { win32::CoInitializeEx(win32::ComApartment::kSingleThreaded); }
  ~ComApartment() { win32::CoUninitialize(); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

}  // namespace

int LauncherMain() {
  // Uninitialised on every way out, after any message has been shown.
  const ComApartment com;
  try {
    return Launch();
  } catch (...) {
    // Every failure on the way (the launcher's own, the file system's, a text conversion,
    // memory) ends here, with the same message.
    ShowMessage(kAccessFailedText, win32::kMbIconError);
    return 1;
  }
}

}  // namespace launcher
