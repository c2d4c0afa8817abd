// The launcher's own folder picker and message box, drawn headless and clicked by the text they show.
#include "platform/win32/folder_browser.h"
#include "platform/win32/message_dialog.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/quor/settings_registry.h"
#include "platform/quor/ui/ui_control.h"
#include "platform/quor/ui/ui_system_impl.h"
#include "tests/launcher/support/test_host.h"

namespace win32 {
namespace {

namespace fs = std::filesystem;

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
    for (const char* folder : {"games/Beta", "games/alpha/inner", "games/.hidden", "games/gamma"})
      fs::create_directories(root() / folder);
    orvandel_test::WriteFile(root() / "games" / "file.txt", "not a folder");
    quor::ui::DeclareUISettings(registry_);
  }

  void Open(const fs::path& start) {
    browser_ = std::make_unique<FolderBrowser>("Select a folder", start);
    ui_.ShowDialog(std::make_unique<BrowserDialog>(browser_.get(), &outcome_));
    control_.RunFrame();
    control_.RunFrame();
  }
  bool Shows(std::string_view text) const { return control_.FindText(text).has_value(); }
  void Click(std::string_view text) {
    ASSERT_TRUE(control_.ClickText(text)) << "no \"" << text << "\" on screen";
    control_.RunFrame();
  }
  const fs::path& root() const { return temp_.path(); }

  orvandel_test::TempFolder temp_;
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
  Click("Up");
  Click("OK");
  EXPECT_EQ(outcome_, FolderBrowser::Outcome::kChosen);
  EXPECT_EQ(browser_->Chosen(), root());
}

TEST_F(FolderBrowserTest, CancelChoosesNothingAndAFolderThatCannotBeOpenedIsSaid) {
  Open(root() / "games" / "file.txt");
  EXPECT_NE(browser_->message().find("cannot be opened"), std::string::npos);
  Click("Cancel");
  EXPECT_EQ(outcome_, FolderBrowser::Outcome::kCancelled);
  EXPECT_EQ(control_.DialogCount(), 0u);
}

struct MessageDialogBox : quor::ui::DialogBase {
  MessageDialog* dialog;
  explicit MessageDialogBox(MessageDialog* d) : dialog(d) {}
  bool Draw() override { return dialog->Draw(); }
};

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
    quor::SettingsRegistry registry;
    quor::ui::DeclareUISettings(registry);
    ASSERT_TRUE(registry.SetText("ui.window_width", "480"));
    ASSERT_TRUE(registry.SetText("ui.window_height", "170"));
    quor::ui::UISystem ui(registry, quor::ui::UIBackend::kHeadless);
    quor::ui::UIControl control(ui);
    MessageDialog dialog(text, kMbOk | c.type);
    EXPECT_STREQ(dialog.IconMark(), c.mark);
    ui.ShowDialog(std::make_unique<MessageDialogBox>(&dialog));
    control.RunFrame();
    std::string shown;
    for (const auto& drawn : control.DrawnTexts()) {
      EXPECT_LE(drawn.x1, 480.0f) << drawn.text;
      EXPECT_LE(drawn.y1, 170.0f) << drawn.text;
      if (drawn.text != "OK" && drawn.text != c.mark) shown += (shown.empty() ? "" : " ") + drawn.text;
    }
    EXPECT_EQ(shown, text);
    EXPECT_EQ(control.FindText(c.mark).has_value(), *c.mark != '\0');
    ASSERT_TRUE(control.ClickText("OK"));
    EXPECT_EQ(control.DialogCount(), 0u);
  }
}

}  // namespace
}  // namespace win32
