/*
 * Lays out a message box with Dear ImGui on each frame and measures the window its text would
 * need. Draw wraps the text twice: to the present window width for display, and to kTextWidth for
 * the size kept in wanted_. The wanted size therefore does not depend on the window's current
 * size.
 */
#include "platform/win32/message_dialog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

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

// Fills each line greedily. With one unit per character and a width of 5, "ab cd ef" gives "ab cd"
// and "ef". Empty text gives one empty line.
std::vector<std::string> MessageDialog::WrapAtSpaces(const std::string& text, float width,
                                                     float (*measure)(const std::string& line)) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line;
    for (size_t word = start; word <= end;) {
      size_t space = text.find(' ', word);
      // A space past the line break belongs to a later paragraph, so the piece ends at the break.
      if (space == std::string::npos || space > end) space = end;
      const std::string piece = text.substr(word, space - word);
      // The first piece is taken unmeasured, which is how a word wider than `width` gets a line of
      // its own.
      if (line.empty()) {
        line = piece;
      } else if (measure(line + " " + piece) <= width) {
        line += " " + piece;
      } else {
        lines.push_back(std::move(line));
        line = piece;
      }
      word = space + 1;
    }
    // Pushed even when empty, so blank lines and a final line break survive: "a\n" gives "a" and
    // "".
    lines.push_back(std::move(line));
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

namespace {

float LineWidth(const std::string& line) { return ImGui::CalcTextSize(line.c_str()).x; }

constexpr float kRadius = 18;
constexpr float kIconGap = 14;
constexpr float kButtonWidth = 80;
// Room for the caption in the title bar and the button.
constexpr float kLeastWidth = 240;

}  // namespace

bool MessageDialog::Draw() {
  bool open = true;
  const ImGuiIO& io = ImGui::GetIO();
  const ImGuiStyle& style = ImGui::GetStyle();
  detail::BeginWholeDisplayWindow("Message");

  const char* mark = IconMark();
  // Circle and gap take 2 * 18 + 14 = 50 pixels; without a mark the text starts at the margin.
  const float icon = *mark != '\0' ? 2 * kRadius + kIconGap : 0;
  if (*mark != '\0') {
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
    // Draw list calls do not move the layout cursor, so this reserves the icon's square for
    // SameLine to follow.
    ImGui::Dummy(ImVec2(2 * kRadius, 2 * kRadius));
    ImGui::SameLine(0, kIconGap);
  }
  // Lines of whole words: Dear ImGui's own wrapping also breaks after a full stop ("data000." "bar").
  const float wrap = std::max(io.DisplaySize.x - style.WindowPadding.x - ImGui::GetCursorPosX(), 1.0f);
  // The group keeps every line at the left edge beside the icon; otherwise the second would return
  // to the window margin.
  ImGui::BeginGroup();
  for (const std::string& line : WrapAtSpaces(text_, wrap, &LineWidth)) ImGui::TextUnformatted(line.c_str());
  ImGui::EndGroup();

  const float bottom = io.DisplaySize.y - ImGui::GetFrameHeight() - style.WindowPadding.y;
  // The button sits at the bottom edge unless the text already reaches further down.
  if (ImGui::GetCursorPosY() < bottom) ImGui::SetCursorPosY(bottom);
  ImGui::SetCursorPosX(io.DisplaySize.x - kButtonWidth - style.WindowPadding.x);
  if (ImGui::Button("OK", ImVec2(kButtonWidth, 0))) open = false;
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
      ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
    open = false;

  // The window the text needs: as wide as its longest line, as tall as its lines (or the icon).
  float widest = 0;
  const std::vector<std::string> lines = WrapAtSpaces(text_, kTextWidth, &LineWidth);
  for (const std::string& line : lines) widest = std::max(widest, LineWidth(line));
  // There is one gap fewer than lines, so the last spacing is taken off.
  const float text_height =
      lines.size() * ImGui::GetTextLineHeightWithSpacing() - style.ItemSpacing.y;
  // With a padding of 8, an icon and a longest line of 100, the sum is 166 and kLeastWidth wins.
  const float width = std::max(2 * style.WindowPadding.x + icon + widest, kLeastWidth);
  const float height = 2 * style.WindowPadding.y + std::max(text_height, icon > 0 ? 2 * kRadius : 0.0f) +
                       style.ItemSpacing.y + ImGui::GetFrameHeight();
  // Rounded up, since losing a fraction could make the longest line wrap again.
  wanted_ = {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
  ImGui::End();
  return open;
}

}  // namespace win32
