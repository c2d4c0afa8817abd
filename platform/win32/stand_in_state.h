#pragma once
// State shared by the stand-in's calls and its test control (internal to platform/win32).

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win32_control.h"

namespace win32::detail {

struct StandInState {
  std::mutex mutex;
  bool shift_held = false;
  std::optional<std::wstring> module_file_name;
  std::optional<std::wstring> command_line;
  bool local_app_data_fails = false;
  bool folder_picker_scripted = false;
  std::deque<std::optional<std::wstring>> folder_picker_answers;
  bool folder_picker_creation_fails = false;
  std::vector<control::FolderPickerShow> folder_picker_shows;
  std::optional<std::wstring> folder_picked_last;  // the folder picker's, for the process
  std::vector<control::ShownMessageBox> message_boxes;
};

StandInState& State();

// Runs `program` with `arguments` (argv[0] first) in `directory` (empty: the caller's), no shell.
// Returns the child's id, or sets the last error and returns -1. With `stdout_fd` >= 0 the
// child's standard output goes there.
long SpawnProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory, int stdout_fd);
// Blocks until the child ends; its exit code as GetExitCodeProcess reports it, or nothing.
std::optional<Dword> WaitForChild(long pid);

Dword ErrorFromErrno(int error);

}  // namespace win32::detail
