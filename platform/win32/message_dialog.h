#pragma once
// The launcher's own message box, drawn with Dear ImGui: the icon kind, the text wrapped beside
// it and an OK button. The window it fills is the caller's.

#include <string>

namespace win32 {

class MessageDialog {
 public:
  // `type` holds the message box's icon bits (kMbIcon…).
  MessageDialog(std::string text, unsigned type);

  // One frame over the whole display of the current ImGui context; false once OK was pressed.
  bool Draw();

  // The mark the icon shows: "X" error, "!" warning, "?" question, "i" information, "" none.
  const char* IconMark() const;

 private:
  std::string text_;
  unsigned type_;
};

}  // namespace win32
