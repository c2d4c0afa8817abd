#pragma once
// The launcher's own message box, drawn with Dear ImGui: the icon kind, the text wrapped beside
// it and an OK button. The window it fills is the caller's.

#include <string>
#include <vector>

#include "platform/win32/dialog_window.h"

namespace win32 {

class MessageDialog {
 public:
  // `type` holds the message box's icon bits (kMbIcon…).
  MessageDialog(std::string text, unsigned type);

  // One frame over the whole display of the current ImGui context; false once OK was pressed.
  bool Draw();

  // The mark the icon shows: "X" error, "!" warning, "?" question, "i" information, "" none.
  const char* IconMark() const;

  // The window size the text needs, wrapped to at most kTextWidth, known after the first Draw.
  detail::DialogSize WantedSize() const { return wanted_; }
  static constexpr float kTextWidth = 420;

  // `text` in lines no wider than `width` (as `measure` gives a line's width), broken only at spaces
  // and at its own line breaks; a word wider than `width` has a line of its own.
  static std::vector<std::string> WrapAtSpaces(const std::string& text, float width,
                                               float (*measure)(const std::string& line));

 private:
  std::string text_;
  unsigned type_;
  detail::DialogSize wanted_;
};

}  // namespace win32
