#pragma once
// Test control over the Windows stand-in: what the player does (Shift, the folder picker), what
// the process sees of itself, and what was shown.

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

namespace win32::control {

// Back to the system's own answers; clears the records below and the folder chosen last.
void Reset();

void SetShiftHeld(bool held);

// Replaces the executable's own path; an empty path makes GetModuleFileNameW fail.
void SetModuleFileName(std::optional<std::wstring> path);
// Replaces the process command line (Windows form).
void SetCommandLine(std::optional<std::wstring> command_line);
// Makes the local application-data folder query fail.
void SetLocalAppDataFolderFails(bool fails);

// Scripts the folder picker: each Show takes the next answer (nothing = cancelled); once the
// answers run out it cancels. Without a script the picker asks a desktop chooser program, else
// shows its own window, else asks on the terminal, else says on standard error that it could not
// ask and cancels.
void ScriptFolderPicker(std::vector<std::optional<std::wstring>> answers);
void SetFolderPickerCreationFails(bool fails);

struct FolderPickerShow {
  Dword options = 0;
  std::wstring title;
  Window owner = nullptr;
  std::wstring start_folder;  // where it opened
};
std::vector<FolderPickerShow> FolderPickerShows();

struct ShownMessageBox {
  Window owner = nullptr;
  std::wstring text;
  std::wstring caption;
  unsigned type = 0;
};
std::vector<ShownMessageBox> MessageBoxesShown();

// COM initialisations on the calling thread not yet matched by CoUninitialize.
int ComInitializationDepth();
// Process and thread handles created and not yet closed.
int OpenHandleCount();

}  // namespace win32::control
