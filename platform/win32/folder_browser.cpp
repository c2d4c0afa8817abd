/*
 * Shows the subfolders of one folder and lets the player move between folders, type a path, and
 * confirm or cancel. Enter is the one place that changes the folder; it replaces the list, the
 * selection, the message and the typed text together. Draw is called once per frame, feeds clicks
 * and typed paths to Enter, and reports kOpen until a button or Escape ends the dialog. The caller
 * then reads the result from Chosen.
 */
#include "platform/win32/folder_browser.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstring>
#include <system_error>

#include <imgui.h>

#include "platform/win32/dialog_window.h"

namespace win32 {
namespace {

constexpr size_t kTypedSize = 4096;

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) < std::tolower(y);
  });
}

}  // namespace

FolderBrowser::FolderBrowser(std::string title, std::filesystem::path start)
    : title_(std::move(title)), typed_(kTypedSize, '\0') {
  Enter(start);
  // Still empty only when Enter could not open the start folder.
  if (folder_.empty()) {
    // Somewhere to stand, with the reason the start folder is not it.
    const std::string reason = message_;
    Enter(start.root_path().empty() ? std::filesystem::path("/") : start.root_path());
    // Entering the root cleared the message, so the reason is put back.
    message_ = reason;
  }
}

// Opens the folder before touching any member but the message: if that fails, the folder, list and
// selection on screen stay as they were.
void FolderBrowser::Enter(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder, error).lexically_normal();
  // A trailing separator leaves an empty file name: "/data/games/" becomes "/data/games".
  // Otherwise Up would first lead to the same folder. The root has no relative part and is left
  // alone.
  if (absolute.has_relative_path() && absolute.filename().empty()) absolute = absolute.parent_path();
  std::vector<std::string> names;
  std::filesystem::directory_iterator it(absolute, std::filesystem::directory_options::skip_permission_denied, error);
  if (error) {
    message_ = "The folder \"" + absolute.string() + "\" cannot be opened.";
    return;
  }
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    // A read error part way keeps the names found so far.
    if (error) break;
    const std::string name = it->path().filename().string();
    std::error_code type_error;
    // Hidden folders stay out of the list; their paths can still be typed.
    if (!name.starts_with('.') && it->is_directory(type_error)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  folder_ = std::move(absolute);
  subfolders_ = std::move(names);
  selected_ = -1;
  message_.clear();
  const std::string text = folder_.string();
  std::fill(typed_.begin(), typed_.end(), '\0');
  // Copies at most 4095 of the 4096 bytes, so the text stays terminated; a longer path is cut in
  // the text field only.
  std::memcpy(typed_.data(), text.data(), std::min(text.size(), typed_.size() - 1));
}

// A double click enters the folder, which resets the selection to -1, so the result is then that
// folder itself.
std::filesystem::path FolderBrowser::Chosen() const {
  if (selected_ >= 0 && selected_ < int(subfolders_.size())) return folder_ / subfolders_[size_t(selected_)];
  return folder_;
}

FolderBrowser::Outcome FolderBrowser::Draw() {
  Outcome outcome = Outcome::kOpen;
  detail::BeginWholeDisplayWindow("Folder picker");
  ImGui::TextWrapped("%s", title_.c_str());
  ImGui::Spacing();

  const bool at_root = !folder_.has_relative_path();
  ImGui::BeginDisabled(at_root);
  if (ImGui::Button("Up")) Enter(folder_.parent_path());
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::SetNextItemWidth(-FLT_MIN);
  if (ImGui::InputText("##folder", typed_.data(), typed_.size(), ImGuiInputTextFlags_EnterReturnsTrue)) {
    const std::filesystem::path typed(typed_.data());
    std::error_code error;
    if (std::filesystem::is_directory(typed, error)) {
      Enter(typed);
    } else {
      message_ = "There is no folder \"" + typed.string() + "\".";
    }
  }

  // Room kept below the list for the buttons, plus two text lines when there is a message.
  const float footer = ImGui::GetFrameHeightWithSpacing() + (message_.empty() ? 0 : ImGui::GetTextLineHeightWithSpacing() * 2);
  if (ImGui::BeginChild("Folders", ImVec2(0, -footer), true)) {
    // Entered after the loop, because Enter replaces the very list being drawn.
    std::filesystem::path enter;
    for (size_t i = 0; i < subfolders_.size(); ++i) {
      ImGui::PushID(int(i));
      if (ImGui::Selectable(subfolders_[i].c_str(), selected_ == int(i), ImGuiSelectableFlags_AllowDoubleClick)) {
        selected_ = int(i);
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) enter = folder_ / subfolders_[i];
      }
      ImGui::PopID();
    }
    if (subfolders_.empty()) ImGui::TextDisabled("(no folders here)");
    if (!enter.empty()) Enter(enter);
  }
  // ImGui needs EndChild even when BeginChild returned false.
  ImGui::EndChild();

  if (!message_.empty()) ImGui::TextWrapped("%s", message_.c_str());
  if (ImGui::Button("OK")) outcome = Outcome::kChosen;
  ImGui::SameLine();
  // Checked after OK, so a cancel in the same frame wins.
  if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) outcome = Outcome::kCancelled;
  ImGui::End();
  return outcome;
}

}  // namespace win32
