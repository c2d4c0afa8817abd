/*
 * Checks the message box and the folder picker without a real desktop. Message boxes are shown
 * with no display and compared with what is printed and recorded. The picker is answered either by
 * a script of results set through the control functions or by small shell programs placed on PATH
 * under the names of desktop choosers. The control state outlives a single dialog, so the tests
 * reset it around their work.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/win32/win32.h"
#include "platform/win32/win32_control.h"
#include "tests/launcher/support/test_host.h"

namespace win32 {
namespace {

namespace fs = std::filesystem;
using orvandel_test::ScopedEnv;

TEST(MessageBoxTest, WithoutADisplayRecordsAndPrintsTitleTextAndIcon) {
  // Both variables have to be unset, since either one can announce a display.
  ScopedEnv display("DISPLAY", std::nullopt);
  ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  control::Reset();
  struct Case {
    unsigned type;
    const char* kind;
  };
  for (const auto& c : {Case{kMbOk | kMbIconError, "error"}, Case{kMbOk | kMbIconInformation, "information"},
                        Case{kMbOk | kMbIconWarning, "warning"}, Case{kMbOk, "none"}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, L"Caf\u00e9 closed.", L"Orvandel", c.type), kIdOk);
    // The wide U+00E9 has to come out as the UTF-8 bytes C3 A9, while the record below keeps the
    // wide text.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("Orvandel [") + c.kind + "]: Caf\xC3\xA9 closed.\n");
  }
  const auto shown = control::MessageBoxesShown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, L"Caf\u00e9 closed.");
  EXPECT_EQ(shown[0].caption, L"Orvandel");
  // The box was shown with kMbOk | kMbIconInformation; kMbOk is zero, so the icon's value alone is
  // left.
  EXPECT_EQ(shown[1].type, kMbIconInformation);
  control::Reset();
  EXPECT_TRUE(control::MessageBoxesShown().empty());
}

class FolderPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control::Reset();
    CoInitializeEx(ComApartment::kSingleThreaded);
  }
  void TearDown() override {
    CoUninitialize();
    control::Reset();
  }

  // Show's result and the chosen path.
  std::pair<ComResult, std::optional<std::wstring>> Pick() {
    auto dialog = CoCreateFileOpenDialog();
    if (!dialog) return {ComResult::kFailed, std::nullopt};
    // The folder flag is added to the options the dialog already has, which is why the test of the
    // recorded options masks out this one bit.
    dialog->SetOptions(dialog->GetOptions() | kFosPickFolders);
    dialog->SetTitle(L"Pick one");
    const ComResult result = dialog->Show(nullptr);
    return {result, dialog->GetResultFileSystemPath()};
  }

  // A desktop chooser on PATH that answers with `script`.
  void InstallChooser(const std::string& name, const std::string& script) {
    // Installing under the same name again replaces the program, so a test can change the answer
    // between two picks.
    const fs::path program = temp_.path() / name;
    orvandel_test::WriteFile(program, "#!/bin/sh\n" + script);
    fs::permissions(program, fs::perms::owner_all);
  }

  // The folder has to be declared before path_, whose initializer uses its path; being destroyed
  // last, it also outlasts the changed environment.
  orvandel_test::TempFolder temp_;
  // The temporary folder comes first, so a program installed there is found before a real chooser
  // of the same name.
  ScopedEnv path_{"PATH", temp_.path().string() + ":/usr/bin:/bin"};
  ScopedEnv display_{"DISPLAY", ":99"};
};

TEST_F(FolderPickerTest, ScriptedAnswersInOrderThenCancel) {
  // An empty entry stands for a cancelled show. Three answers serve four picks, so the fourth
  // shows that a used-up script cancels as well.
  control::ScriptFolderPicker({L"/games/one", std::nullopt, L"/games/two"});
  EXPECT_EQ(Pick(), std::pair(ComResult::kOk, std::optional<std::wstring>(L"/games/one")));
  EXPECT_EQ(Pick(), std::pair(ComResult::kCancelled, std::optional<std::wstring>()));
  EXPECT_EQ(Pick(), std::pair(ComResult::kOk, std::optional<std::wstring>(L"/games/two")));
  EXPECT_EQ(Pick().first, ComResult::kCancelled);
  const auto shows = control::FolderPickerShows();
  ASSERT_EQ(shows.size(), 4u);
  EXPECT_EQ(shows[0].title, L"Pick one");
  EXPECT_EQ(shows[0].options & kFosPickFolders, kFosPickFolders);
}

TEST_F(FolderPickerTest, CreationCanFail) {
  control::SetFolderPickerCreationFails(true);
  EXPECT_EQ(CoCreateFileOpenDialog(), nullptr);
}

TEST_F(FolderPickerTest, DesktopChooserAnswers) {
  const std::string args = (temp_.path() / "args").string();
  // The program writes each argument on a line of its own and then prints its answer. The quoted
  // "$@" keeps "--title=Pick one" in one piece despite the blank.
  InstallChooser("zenity", "printf '%s\\n' \"$@\" > '" + args + "'\necho '/home/p/my games'\n");
  ScopedEnv home("HOME", temp_.path().string());
  EXPECT_EQ(Pick(), std::pair(ComResult::kOk, std::optional<std::wstring>(L"/home/p/my games")));
  EXPECT_EQ(orvandel_test::ReadFile(args),
            "--file-selection\n--directory\n--title=Pick one\n--filename=" + temp_.path().string() + "/\n");

  // The next chooser opens at the folder chosen, once it is there.
  fs::create_directories(temp_.path() / "chosen");
  const std::string chosen = (temp_.path() / "chosen").string();
  InstallChooser("zenity", "printf '%s\\n' \"$@\" > '" + args + "'\necho '" + chosen + "'\n");
  // Two picks are needed: the first returns the new folder and the second opens there. Each run
  // overwrites the args file, so the check below reads the second run's arguments.
  EXPECT_EQ(Pick().first, ComResult::kOk);
  EXPECT_EQ(Pick().first, ComResult::kOk);
  EXPECT_NE(orvandel_test::ReadFile(args).value_or("").find("--filename=" + chosen + "/\n"), std::string::npos);

  InstallChooser("zenity", "exit 1\n");  // the player closed it
  EXPECT_EQ(Pick().first, ComResult::kCancelled);
}

TEST_F(FolderPickerTest, SecondDesktopChooserServesWhenTheFirstIsAbsent) {
  const std::string args = (temp_.path() / "args").string();
  InstallChooser("kdialog", "printf '%s\\n' \"$@\" > '" + args + "'\necho /srv/game\n");
  // PATH is cut down to the temporary folder so that an installed zenity cannot be found first.
  // The script still runs, as /bin/sh is named by its full path and printf and echo are built into
  // the shell.
  ScopedEnv path("PATH", temp_.path().string());
  EXPECT_EQ(Pick(), std::pair(ComResult::kOk, std::optional<std::wstring>(L"/srv/game")));
  EXPECT_NE(orvandel_test::ReadFile(args).value_or("").find("--getexistingdirectory\n"), std::string::npos);
}

// The picker opens at the folder chosen in it last, else at the caller's default folder (or the
// nearest folder above it that is there), else home.
TEST_F(FolderPickerTest, OpensAtTheFolderChosenLastElseTheDefaultElseHome) {
  fs::create_directories(temp_.path() / "games" / "chosen");
  // Home is "games" and not the root, so that a start at home can be told from a start at the
  // default folder.
  ScopedEnv home("HOME", (temp_.path() / "games").string());
  auto start_of = [](const std::wstring& default_folder) {
    auto dialog = CoCreateFileOpenDialog();
    if (!default_folder.empty()) dialog->SetDefaultFolder(default_folder);
    dialog->Show(nullptr);
    return control::FolderPickerShows().back().start_folder;
  };
  const std::wstring root = WideFromUtf8Lossy(temp_.path().string());
  // One answer for each of the first six shows: three cancels, "chosen", a cancel, then "gone".
  // The seventh show finds the script used up. The cancels leave the remembered folder as it was.
  control::ScriptFolderPicker({std::nullopt, std::nullopt, std::nullopt, root + L"/games/chosen", std::nullopt,
                               root + L"/games/chosen/gone"});
  EXPECT_EQ(start_of(L""), root + L"/games");
  EXPECT_EQ(start_of(root), root);
  EXPECT_EQ(start_of(root + L"/games/moved/away"), root + L"/games");  // what is left of it
  start_of(root);                                                     // chooses "chosen"
  EXPECT_EQ(start_of(root), root + L"/games/chosen");
  start_of(root);  // chooses a folder that is gone by the next show
  // "gone" was never created, but its parent was, so the picker has to open at the parent and not
  // at the default folder.
  EXPECT_EQ(start_of(root), root + L"/games/chosen");
  control::Reset();
  control::ScriptFolderPicker({});
  EXPECT_EQ(start_of(root), root) << "a reset forgets the folder chosen last";
}

}  // namespace
}  // namespace win32
