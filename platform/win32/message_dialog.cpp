#include "platform/win32/message_dialog.h"

#include <cfloat>

#include <imgui.h>

#include "platform/win32/dialog_window.h"

#include "platform/win32/win32.h"

namespace win32 {

MessageDialog::MessageDialog(std::string text, unsigned type) : text_(std::move(text)), type_(type) {}

const char* MessageDialog::IconMark() const {
  switch (type_ & 0xF0) {
    case kMbIconError: return "X";
    case kMbIconWarning: return "!";
    case kMbIconQuestion: return "?";
    case kMbIconInformation: return "i";
    default: return "";
  }
}

bool MessageDialog::Draw() {
  bool open = true;
  const ImGuiIO& io = ImGui::GetIO();
  detail::BeginWholeDisplayWindow("Message");

  const char* mark = IconMark();
  if (*mark != '\0') {
    constexpr float kRadius = 18;
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const ImVec2 centre(corner.x + kRadius, corner.y + kRadius);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImU32 colour = IM_COL32(40, 110, 210, 255);
    ImU32 ink = IM_COL32_WHITE;
    if ((type_ & 0xF0) == kMbIconError) colour = IM_COL32(200, 40, 40, 255);
    if ((type_ & 0xF0) == kMbIconWarning) {
      colour = IM_COL32(230, 180, 30, 255);
      ink = IM_COL32_BLACK;
      draw->AddTriangleFilled(ImVec2(centre.x, corner.y), ImVec2(corner.x, corner.y + 2 * kRadius),
                              ImVec2(corner.x + 2 * kRadius, corner.y + 2 * kRadius), colour);
    } else {
      draw->AddCircleFilled(centre, kRadius, colour);
    }
    const float mark_size = ImGui::GetFontSize() * 1.6f;
    const ImVec2 size = ImGui::GetFont()->CalcTextSizeA(mark_size, FLT_MAX, 0, mark);
    draw->AddText(ImGui::GetFont(), mark_size, ImVec2(centre.x - size.x / 2, centre.y - size.y / 2 + 2), ink, mark);
    ImGui::Dummy(ImVec2(2 * kRadius, 2 * kRadius));
    ImGui::SameLine(0, 14);
  }
  ImGui::BeginGroup();
  ImGui::PushTextWrapPos(io.DisplaySize.x - ImGui::GetStyle().WindowPadding.x);
  ImGui::TextUnformatted(text_.c_str());
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();

  const float button = 80;
  const float bottom = io.DisplaySize.y - ImGui::GetFrameHeight() - ImGui::GetStyle().WindowPadding.y;
  if (ImGui::GetCursorPosY() < bottom) ImGui::SetCursorPosY(bottom);
  ImGui::SetCursorPosX(io.DisplaySize.x - button - ImGui::GetStyle().WindowPadding.x);
  if (ImGui::Button("OK", ImVec2(button, 0))) open = false;
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
      ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
    open = false;
  ImGui::End();
  return open;
}

}  // namespace win32
