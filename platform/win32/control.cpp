/*
 * Holds the one state object behind the Win32 calls, with functions that set it up and read back
 * what was recorded. State() takes no lock itself; the control functions hold the state's mutex
 * for each access, and other users of the state must do the same.
 */
#include "platform/win32/win32_control.h"

#include "platform/win32/stand_in_state.h"

namespace win32 {
namespace detail {

// Built on the first call, and only once even when several threads make it.
StandInState& State() {
  static StandInState state;
  return state;
}

}  // namespace detail

namespace control {

using detail::State;

// Restores the fields in one locked step. A field added to the state needs its own line here, or
// its value outlives the reset.
void Reset() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.shift_held = false;
  s.module_file_name.reset();
  s.command_line.reset();
  s.local_app_data_fails = false;
  s.folder_picker_scripted = false;
  s.folder_picker_answers.clear();
  s.folder_picker_creation_fails = false;
  s.folder_picker_shows.clear();
  s.folder_picked_last.reset();
  s.message_boxes.clear();
}

void SetShiftHeld(bool held) {
  std::lock_guard lock(State().mutex);
  State().shift_held = held;
}

void SetModuleFileName(std::optional<std::wstring> path) {
  std::lock_guard lock(State().mutex);
  State().module_file_name = std::move(path);
}

void SetCommandLine(std::optional<std::wstring> command_line) {
  std::lock_guard lock(State().mutex);
  State().command_line = std::move(command_line);
}

void SetLocalAppDataFolderFails(bool fails) {
  std::lock_guard lock(State().mutex);
  State().local_app_data_fails = fails;
}

// Replaces any earlier script. An empty list still turns scripting on, and a picker shown then
// counts as cancelled.
void ScriptFolderPicker(std::vector<std::optional<std::wstring>> answers) {
  std::lock_guard lock(State().mutex);
  State().folder_picker_scripted = true;
  State().folder_picker_answers.assign(answers.begin(), answers.end());
}

void SetFolderPickerCreationFails(bool fails) {
  std::lock_guard lock(State().mutex);
  State().folder_picker_creation_fails = fails;
}

// The copy is made under the lock, so later shows do not change it.
std::vector<FolderPickerShow> FolderPickerShows() {
  std::lock_guard lock(State().mutex);
  return State().folder_picker_shows;
}

std::vector<ShownMessageBox> MessageBoxesShown() {
  std::lock_guard lock(State().mutex);
  return State().message_boxes;
}

}  // namespace control
}  // namespace win32
