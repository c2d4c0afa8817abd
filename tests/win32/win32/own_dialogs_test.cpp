// The launcher's own folder picker and message box, drawn headless and clicked by the text they show.
#include "platform/win32/folder_browser.h"
#include "platform/win32/message_dialog.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/quor/settings_registry.h"
#include "platform/quor/ui/ui_control.h"
#include "platform/quor/ui/ui_system_impl.h"
#include "tests/launcher/support/test_host.h"

namespace win32 {
namespace {

namespace fs = std::filesystem;

// Lets the UI system draw a FolderBrowser as a dialog. Draw copies each outcome to the fixture and
// returns true while the browser is open; returning false closes the dialog. Both pointers are
// borrowed and have to outlive it.
struct BrowserDialog : quor::ui::DialogBase {
  FolderBrowser* browser;
  FolderBrowser::Outcome* outcome;
  BrowserDialog(FolderBrowser* b, FolderBrowser::Outcome* o) : browser(b), outcome(o) {}
  bool Draw() override {
    *outcome = browser->Draw();
    return *outcome == FolderBrowser::Outcome::kOpen;
  }
};

class FolderBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "Beta" has a capital so that the order can be tested: by character code it would come before
    // "alpha", but the list has to ignore case. The hidden folder and the file are there to be
    // left out.
    for (const char* folder : {"games/Beta", "games/alpha/inner", "games/.hidden", "games/gamma"})
      fs::create_directories(root() / folder);
    orvandel_test::WriteFile(root() / "games" / "file.txt", "not a folder");
    quor::ui::DeclareUISettings(registry_);
  }

  void Open(const fs::path& start) {
    browser_ = std::make_unique<FolderBrowser>("Select a folder", start);
    // The UI system takes the wrapper, while the browser stays with the fixture, so the tests can
    // still ask it for its folder and choice after the dialog has closed.
    ui_.ShowDialog(std::make_unique<BrowserDialog>(browser_.get(), &outcome_));
    control_.RunFrame();
    control_.RunFrame();
  }
  bool Shows(std::string_view text) const { return control_.FindText(text).has_value(); }
  void Click(std::string_view text) {
    // ASSERT_TRUE leaves only this helper, so after a missed click the test itself goes on.
    ASSERT_TRUE(control_.ClickText(text)) << "no \"" << text << "\" on screen";
    // The click's effect is drawn in this frame, so the checks that follow see the new state.
    control_.RunFrame();
  }
  const fs::path& root() const { return temp_.path(); }

  orvandel_test::TempFolder temp_;
  // The order of these members matters: ui_ is built from registry_, and control_ from ui_.
  quor::SettingsRegistry registry_;
  quor::ui::UISystem ui_{registry_, quor::ui::UIBackend::kHeadless};
  quor::ui::UIControl control_{ui_};
  std::unique_ptr<FolderBrowser> browser_;
  FolderBrowser::Outcome outcome_ = FolderBrowser::Outcome::kOpen;
};

TEST_F(FolderBrowserTest, ListsOnlyVisibleFoldersInOrderAndChoosesTheSelectedOne) {
  Open(root() / "games");
  EXPECT_TRUE(Shows("Select a folder"));
  for (const char* text : {"alpha", "Beta", "gamma", "Up", "OK", "Cancel"}) EXPECT_TRUE(Shows(text)) << text;
  EXPECT_FALSE(Shows("file.txt"));
  EXPECT_FALSE(Shows(".hidden"));
  // A smaller y0 is higher on the screen, so these two comparisons prove the order alpha, Beta,
  // gamma.
  EXPECT_LT(control_.FindText("alpha")->y0, control_.FindText("Beta")->y0);
  EXPECT_LT(control_.FindText("Beta")->y0, control_.FindText("gamma")->y0);

  Click("gamma");
  Click("OK");
  EXPECT_EQ(outcome_, FolderBrowser::Outcome::kChosen);
  EXPECT_EQ(browser_->Chosen(), root() / "games" / "gamma");
  EXPECT_EQ(control_.DialogCount(), 0u);
}

TEST_F(FolderBrowserTest, DoubleClickEntersUpLeavesAndOkWithoutSelectionTakesTheShownFolder) {
  Open(root() / "games");
  Click("alpha");
  Click("alpha");  // the second click in a row is a double click
  EXPECT_EQ(browser_->folder(), root() / "games" / "alpha");
  EXPECT_TRUE(Shows("inner"));
  EXPECT_FALSE(Shows("gamma"));
  Click("Up");
  EXPECT_EQ(browser_->folder(), root() / "games");
  // This second step up goes from "games" to the root. Nothing is selected there, so OK takes the
  // root itself.
  Click("Up");
  Click("OK");
  EXPECT_EQ(outcome_, FolderBrowser::Outcome::kChosen);
  EXPECT_EQ(browser_->Chosen(), root());
}

TEST_F(FolderBrowserTest, CancelChoosesNothingAndAFolderThatCannotBeOpenedIsSaid) {
  // The start is a file, which cannot be listed. The browser still opens, says so in its message
  // and can be cancelled.
  Open(root() / "games" / "file.txt");
  EXPECT_NE(browser_->message().find("cannot be opened"), std::string::npos);
  Click("Cancel");
  EXPECT_EQ(outcome_, FolderBrowser::Outcome::kCancelled);
  EXPECT_EQ(control_.DialogCount(), 0u);
}

// Passes the message dialog's own Draw result on to the UI system. The dialog is borrowed, so the
// test can draw one MessageDialog several times.
struct MessageDialogBox : quor::ui::DialogBase {
  MessageDialog* dialog;
  explicit MessageDialogBox(MessageDialog* d) : dialog(d) {}
  bool Draw() override { return dialog->Draw(); }
};

// A message drawn headless in a window of `width` x `height`: its text pieces other than the mark and OK.
struct DrawnMessage {
  std::vector<quor::ui::DrawnText> lines;
  std::optional<quor::ui::DrawnText> ok;
  // The size the dialog asks for, read after a frame has been drawn, when the text has been laid
  // out.
  detail::DialogSize wanted;
};

// Draws one frame of the dialog in a UI system made for this call, so the same dialog can be
// measured at several window sizes. Each piece of text has to end inside the window, whatever the
// caller goes on to check.
DrawnMessage DrawMessage(MessageDialog& dialog, int width, int height, bool click_ok = false) {
  quor::SettingsRegistry registry;
  quor::ui::DeclareUISettings(registry);
  // The size is set before the UI system is built, so that its first frame already has it.
  EXPECT_TRUE(registry.SetText("ui.window_width", std::to_string(width)));
  EXPECT_TRUE(registry.SetText("ui.window_height", std::to_string(height)));
  quor::ui::UISystem ui(registry, quor::ui::UIBackend::kHeadless);
  quor::ui::UIControl control(ui);
  ui.ShowDialog(std::make_unique<MessageDialogBox>(&dialog));
  control.RunFrame();
  DrawnMessage drawn;
  for (const auto& text : control.DrawnTexts()) {
    EXPECT_LE(text.x1, float(width)) << text.text;
    EXPECT_LE(text.y1, float(height)) << text.text;
    // Pieces are sorted by their exact text, so a message with a line that reads just "OK" or
    // equals the mark would lose that line here.
    if (text.text == "OK") {
      drawn.ok = text;
    } else if (text.text != dialog.IconMark()) {
      drawn.lines.push_back(text);
    }
  }
  drawn.wanted = dialog.WantedSize();
  if (click_ok) {
    // No further frame is run, so ClickText itself has to bring the dialog to its close.
    EXPECT_TRUE(control.ClickText("OK"));
    EXPECT_EQ(control.DialogCount(), 0u);
  }
  return drawn;
}

// Puts one space between the lines. The result equals the original text only if it broke at single
// spaces and nothing was lost, cut or split inside a word.
std::string Joined(const DrawnMessage& drawn) {
  std::string shown;
  for (const auto& line : drawn.lines) shown += (shown.empty() ? "" : " ") + line.text;
  return shown;
}

TEST(MessageDialogTest, ShowsTheIconKindAndTheTextWrappedInsideAndOkCloses) {
  const std::string text =
      "The game exited with error 7. This is an experimental Windows build. Please report the error and what "
      "happened.";
  struct Case {
    unsigned type;
    const char* mark;
  };
  for (const Case c : {Case{kMbIconError, "X"}, Case{kMbIconWarning, "!"}, Case{kMbIconInformation, "i"},
                       Case{kMbIconQuestion, "?"}, Case{kMbOk, ""}}) {
    SCOPED_TRACE(c.mark);
    MessageDialog dialog(text, kMbOk | c.type);
    EXPECT_STREQ(dialog.IconMark(), c.mark);
    const DrawnMessage drawn = DrawMessage(dialog, 480, 170, true);
    EXPECT_EQ(Joined(drawn), text);
  }
}

// The text breaks only between words, and the window is made the size of its text: no empty area.
TEST(MessageDialogTest, BreaksOnlyAtSpacesAndSizesTheWindowToTheText) {
  const std::string text =
      "This folder is missing required game files. Select the extracted folder containing default.xex, info.bar, "
      "data000.bar through data008.bar, and logo_veltrass.wmv.";
  // The short text fits on one line, so the icon sets the height; the long one has to wrap.
  for (const std::string& shown : {std::string("Short."), text}) {
    SCOPED_TRACE(shown);
    MessageDialog dialog(shown, kMbOk | kMbIconInformation);
    // The first drawing, at 480 by 170, is made to learn the wanted size. The second uses that
    // size, and the third has to ask for the same size again, or the window would keep changing.
    const detail::DialogSize wanted = DrawMessage(dialog, 480, 170).wanted;
    ASSERT_GT(wanted.width, 0);
    EXPECT_LE(wanted.width, 480);
    const DrawnMessage drawn = DrawMessage(dialog, wanted.width, wanted.height);
    EXPECT_EQ(Joined(drawn), shown);
    ASSERT_TRUE(drawn.ok.has_value());
    ASSERT_FALSE(drawn.lines.empty());
    // The button follows the text (or the icon) at once, and ends at the window's foot.
    EXPECT_LT(drawn.ok->y0 - std::max(drawn.lines.back().y1, 8.0f + 36.0f), 12.0f);
    EXPECT_GT(drawn.ok->y1, wanted.height - 20.0f);
    EXPECT_EQ(DrawMessage(dialog, wanted.width, wanted.height).wanted, wanted) << "the size is settled";
  }
}

TEST(MessageDialogTest, WrapsAtSpacesAndLineBreaksOnly) {
  // Each character counts as one unit wide, so the widths below are simply numbers of characters.
  auto one_per_character = [](const std::string& line) { return float(line.size()); };
  struct Case {
    std::string text;
    float width;
    std::vector<std::string> lines;
  };
  // At width 4 "a bb" fits exactly, and "ccc" would make it 8, so it moves down. A line break
  // splits "x" from "y z" although both would fit in 10, and an empty text gives one empty line,
  // not an empty list.
  const Case cases[] = {
      {"a bb ccc", 4, {"a bb", "ccc"}},
      {"data000.bar is there", 12, {"data000.bar", "is there"}},
      {"abcdefgh ij", 3, {"abcdefgh", "ij"}},  // a word wider than the line keeps its own line
      {"x\ny z", 10, {"x", "y z"}},
      {"", 5, {""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageDialog::WrapAtSpaces(c.text, c.width, one_per_character), c.lines) << c.text;
}

}  // namespace
}  // namespace win32
