/*
 * Runs the storage manager inside a started game and checks what it shows, loads and writes on
 * simulated devices. The path is the same throughout: a profile read, a device selection once the
 * title state is left, a check that makes or accepts the package, then loads and saves on worker
 * threads, with message boxes where the player must decide. Updates waits for the workers after
 * each step, so most tests see a fixed order of events. Tests about overlap hold the content
 * requests and call Update themselves. A user's answers are scripted beforehand, or held and
 * completed by the test.
 */
#include "game/services/storage_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/data/string_table.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/notification_pump.h"
#include "game/render/renderer.h"
#include "game/services/save_file.h"
#include "game/services/storage_support.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/title_state.h"
#include "tests/game/framework/test_states.h"
#include "tests/support/game_folder.h"
#include "tests/support/storage_folder.h"

namespace k = quor::kernel;

namespace {

// The room a new package takes on a device. The free-space cases sit at this plus the spare bytes,
// and one byte below.
const uint64_t kNeeded = XamContentCalculateSize(guest_data::kPackageDataBytes, 0);

// The block comes from the game's allocator, and the test that gives it to a record does not free
// it. The text's closing zero is left out: "level four" makes a block of 10 bytes.
uint8_t* Blob(const std::string& bytes) {
  auto* block = static_cast<uint8_t*>(GameOperatorNew(bytes.size()));
  std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

// A game with an engine (and so a storage manager) over the minimal game folder and a fresh user
// data root; user 0 is signed in, the machine starts in the title state.
class StorageGame {
 public:
  // The folder is not read here. Asking for it makes sure that a test has a user data root before
  // the game starts. Devices, held requests and scripted answers may be set before this
  // constructor, and several tests count on their lasting through it.
  explicit StorageGame(const test_support::StorageFolder&) {
    k::ResetXam();
    quor::app::ResetTitleState();
    GetNotificationPumpState() = NotificationPumpState{};
    // Bit 0 stands for user 0, and the count has to agree with the bits; tests that sign the user
    // out change both.
    GetNotificationPumpState().gSignedInBits = 1;
    GetNotificationPumpState().gSignedInCount = 1;
    SetNotificationPump(nullptr);
    ActiveControllerIndex = 0;
    test_support::UseMinimalGameFolder();
    app_ = std::make_unique<Application>();
    EXPECT_TRUE(app_->Init());
    engine_ = GetEngine();
    auto* machine = GameNew<StateMachine>(3);
    for (TestState& state : states_) machine->Register(&state);
    engine_->SetTopStateManager(machine);
    // State 0 is the title state, where no device is selected. Tests leave it with EnterState(1).
    machine->SwitchStateNow(0);
  }
  ~StorageGame() {
    // The application goes first, while the states it was given still exist. The pump's state is
    // global and would otherwise reach the next test.
    app_.reset();
    GetNotificationPumpState() = NotificationPumpState{};
  }
  StorageManager* storage() const { return engine_->storage_manager(); }
  Engine* engine() const { return engine_; }
  void EnterState(int id) { engine_->top_state_manager()->SwitchStateNow(id); }
  // Each update is followed by the workers it started, so that a test sees one order of events.
  void Updates(int n) {
    for (int i = 0; i < n; ++i) {
      storage()->Update();
      storage()->WaitForWorkers();
    }
  }
  // The start-up sequence: the profile read in the title state (its load finds no device), then
  // the automatic selection of the only device, the package made, the profile read again and the
  // load from the package.
  void StartUp() {
    Updates(1);
    EnterState(1);
    Updates(3);
    storage()->WaitForWorkers();
  }

 private:
  std::vector<std::string> log_;
  // The states are built before the real machine exists, so they are given this one. It and the
  // log must stay declared above them, since their addresses are used to build them.
  StateMachine dummy_{1};
  TestState states_[3] = {{&dummy_, 0, &log_}, {&dummy_, 1, &log_}, {&dummy_, 2, &log_}};
  std::unique_ptr<Application> app_;
  Engine* engine_ = nullptr;
};

class StorageManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { k::AddStorageDevice(1, "Hard Drive", 64ull << 20); }
  // The expander is a global that some tests set; clearing it here covers a test that ends early.
  void TearDown() override { SetTextTokenExpander(nullptr); }
  std::string PackageFile(const std::string& name) const { return folder_.PackageFile(name); }
  // A run over the device finds the slot's progress file corrupt: the corrupt-save message waits, and
  // nothing of the file is in the slot's record.
  void ExpectCorruptSaveReported(int slot) {
    // Held, the message stays the current one. With an answer given, it could be gone before it is
    // looked at.
    k::HoldRequests(k::kRequestMessageBox);
    StorageGame game(folder_);
    game.StartUp();
    game.Updates(1);
    EXPECT_TRUE(game.storage()->AnyRecordCorrupt());
    EXPECT_EQ(game.storage()->current_message(), 2u);
    const ProgressData* read = game.storage()->GetProgress(slot);
    ASSERT_NE(read, nullptr);
    for (int row = 0; row < ProgressData::kRows; ++row)
      for (int column = 0; column < ProgressData::kColumns; ++column)
        ASSERT_EQ(read->GetStat(row, column), 0u) << row << ", " << column;
  }
  // Made before any game of a test and destroyed after it. Two games in one test share it, which
  // is how saved data passes from one run to the next.
  test_support::StorageFolder folder_;
};

TEST_F(StorageManagerTest, StartUpSelectsTheOnlyDeviceMakesThePackageAndLoadsFromIt) {
  StorageGame game(folder_);
  StorageManager* storage = game.storage();
  // The count is 1 before any load, becomes 0 after a load from a package without the slot's file,
  // and is 1 again when a file was read. A 1 alone therefore does not prove a load; GetProgress
  // being null or not tells the two apart.
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(storage->GetProgressLoadCount(slot), 1) << "no device yet";

  game.Updates(3);
  EXPECT_TRUE(k::ShownDeviceSelectors().empty()) << "no selection in the title state";
  storage->WaitForWorkers();
  EXPECT_EQ(storage->GetProgress(0), nullptr) << "the profile read's load found no device";

  game.EnterState(1);
  game.Updates(1);
  ASSERT_EQ(k::ShownDeviceSelectors().size(), 1u);
  EXPECT_EQ(k::ShownDeviceSelectors()[0].flags, 0u) << "the automatic selection does not force its screen";
  // The selection and the check of the device are the work of separate updates. After this one the
  // device is known, but nothing has been written to it.
  EXPECT_EQ(storage->device_id(), 1u);
  EXPECT_FALSE(storage->package_existed());
  EXPECT_FALSE(std::filesystem::exists(k::PackageFolder(1, 0, guest_data::kPackageFileName)));

  game.Updates(1);
  storage->WaitForWorkers();
  EXPECT_TRUE(std::filesystem::is_directory(k::PackageFolder(1, 0, guest_data::kPackageFileName)));
  EXPECT_LT(k::DeviceFreeBytes(1), 64ull << 20) << "the package took its size";
  EXPECT_FALSE(storage->device_chosen());
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(storage->GetProgressLoadCount(slot), 0) << "loaded from an empty package";
    ASSERT_NE(storage->GetProgress(slot), nullptr);
  }
  EXPECT_EQ(storage->current_slot(), 2);
  EXPECT_EQ(storage->queued_message_count(), 0);
  EXPECT_TRUE(k::ShownMessageBoxes().empty());
  EXPECT_TRUE(k::MountedRoots().empty()) << "every package call closes what it opened";
}

TEST_F(StorageManagerTest, UpdateChecksAfterTheSelectionFinishesAndShowsMessagesLast) {
  StorageGame game(folder_);
  StorageManager* storage = game.storage();
  game.Updates(1);
  game.EnterState(1);
  // Held requests stay open across updates, so the test can look at the states between asking,
  // answering and checking, which otherwise pass too quickly.
  k::HoldRequests(k::kRequestDeviceSelector | k::kRequestMessageBox);
  game.Updates(1);
  EXPECT_TRUE(storage->selector_pending());
  game.Updates(2);
  EXPECT_EQ(k::ShownDeviceSelectors().size(), 1u) << "no idle work while the selector shows";
  k::CompletePendingRequests(k::kRequestDeviceSelector);
  game.Updates(1);
  EXPECT_EQ(storage->device_id(), 1u);
  EXPECT_TRUE(storage->device_chosen()) << "the device is checked by the next update's idle work";
  EXPECT_FALSE(std::filesystem::exists(k::PackageFolder(1, 0, guest_data::kPackageFileName)));
  game.Updates(1);
  EXPECT_FALSE(storage->device_chosen());
  EXPECT_TRUE(std::filesystem::exists(k::PackageFolder(1, 0, guest_data::kPackageFileName)));

  storage->QueueMessage(5);
  storage->QueueMessage(6);
  GetNotificationPumpState().gSystemUiShowing = true;
  game.Updates(1);
  // The message is kept while the system screen shows, not lost: the next update shows it.
  EXPECT_EQ(storage->current_message(), 0u) << "no box over a system screen";
  GetNotificationPumpState().gSystemUiShowing = false;
  game.Updates(1);
  EXPECT_EQ(storage->current_message(), 5u);
  k::CompletePendingRequests(k::kRequestMessageBox);
  game.Updates(1);
  EXPECT_EQ(storage->current_message(), 6u) << "an answered box makes way for the next in the same update";
  k::HoldRequests(0);
}

TEST_F(StorageManagerTest, TitleStateStillFinishesProfileReadsAndMessageBoxes) {
  // Set before the game exists, because the profile read begins with start-up. The option still
  // has its default of 1 until an update takes the result.
  k::SetProfileSetting(0, guest_data::kProfileSettingId, 0);
  StorageGame game(folder_);
  StorageManager* storage = game.storage();
  EXPECT_EQ(storage->GetOptions()->vibration, 1);
  storage->QueueMessage(4);
  k::ScriptMessageBoxAnswer(1);
  // One update shows the box and the next takes its answer, so a box takes two even when its
  // answer is scripted.
  game.Updates(2);
  EXPECT_EQ(storage->GetOptions()->vibration, 0) << "the profile's setting is taken";
  EXPECT_EQ(k::ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(storage->current_message(), 0u) << "its answer was taken";
  EXPECT_TRUE(k::ShownDeviceSelectors().empty());
}

TEST_F(StorageManagerTest, RemovedDeviceEmptiesTheQueueBeforeMessageThree) {
  StorageGame game(folder_);
  game.StartUp();
  StorageManager* storage = game.storage();
  k::HoldRequests(k::kRequestMessageBox);
  storage->QueueMessage(5);
  storage->QueueMessage(6);
  k::RemoveStorageDevice(1);
  // Taking the device away is not noticed by itself. This flag asks the next update to look, and
  // the update clears it.
  GetNotificationPumpState().gStorageCheckPending = true;
  game.Updates(1);
  EXPECT_EQ(storage->device_id(), 0u);
  EXPECT_EQ(storage->current_message(), 3u);
  // The message on screen is not counted in the queue, so 0 goes together with a current message
  // 3.
  EXPECT_EQ(storage->queued_message_count(), 0) << "the waiting messages went before message 3";
  EXPECT_FALSE(GetNotificationPumpState().gStorageCheckPending);
}

TEST_F(StorageManagerTest, CancelledSelectionAsksAgainWithTheSelectorScreen) {
  // Device 0 stands for a selection without a choice. Only this one selection is scripted; the
  // second is left to take the device that is there.
  k::ScriptDeviceSelection(0);
  k::ScriptMessageBoxAnswer(0);
  StorageGame game(folder_);
  game.Updates(1);
  game.EnterState(1);
  game.Updates(2);  // the cancelled selection, then message 4 and its answer
  ASSERT_EQ(k::ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(k::ShownMessageBoxes()[0].flags, 2u);
  EXPECT_EQ(k::ShownMessageBoxes()[0].buttons.size(), 2u);
  game.Updates(1);  // button 0 asks for the selector
  ASSERT_EQ(k::ShownDeviceSelectors().size(), 2u);
  // The automatic selection may pass without a screen. This one was asked for by the player, so
  // the screen has to come up even with a single device.
  EXPECT_EQ(k::ShownDeviceSelectors()[1].flags, kXamShowSelectorAlways);
  game.Updates(2);
  game.storage()->WaitForWorkers();
  EXPECT_EQ(game.storage()->device_id(), 1u) << "the second selection took the device";
}

TEST_F(StorageManagerTest, ChoosingADeviceThatHoldsThePackageAsksFirst) {
  struct Case {
    int button;
    uint32_t device_after;
    bool saved;
  };
  // Button 0 accepts the package found: the device stays 1 and the current data is saved to it.
  // Button 1 declines: the device goes back to 0 and no file is written. Each case has its own
  // folder, so the first one's save cannot be seen by the second.
  for (const Case c : {Case{0, 1, true}, Case{1, 0, false}}) {
    test_support::StorageFolder folder;
    k::AddStorageDevice(1, "Hard Drive", 64ull << 20);
    StorageGame game(folder);
    game.StartUp();
    StorageManager* storage = game.storage();
    // Start-up loads but does not save, so this file can later come only from the save under test.
    ASSERT_FALSE(std::filesystem::exists(folder.PackageFile("options.dat")));
    k::ScriptDeviceSelection(1);
    k::ScriptMessageBoxAnswer(c.button);
    storage->ShowDeviceSelector(true);
    game.Updates(1);  // the selection finds the package: message 9, shown and answered
    ASSERT_EQ(k::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(k::ShownMessageBoxes()[0].buttons.size(), 2u);
    game.Updates(2);  // the answer, then (button 0) the device's check
    storage->WaitForWorkers();
    EXPECT_EQ(storage->device_id(), c.device_after) << "button " << c.button;
    EXPECT_EQ(std::filesystem::exists(folder.PackageFile("options.dat")), c.saved) << "button " << c.button;
    EXPECT_FALSE(storage->device_chosen());
  }
}

TEST_F(StorageManagerTest, PackageIsMadeOnlyWithItsSizeAndSpareRoomFree) {
  // The limit itself is enough, and one byte less is refused. A package already on the device
  // needs no new room, so 1000 free bytes do for it.
  struct Case {
    uint64_t free_bytes;
    bool package_there;
    bool accepted;
  };
  const Case cases[] = {{kNeeded + guest_data::kPackageSpareBytes, false, true},
                        {kNeeded + guest_data::kPackageSpareBytes - 1, false, false},
                        {1000, true, true}};
  for (const Case& c : cases) {
    test_support::StorageFolder folder;
    k::AddStorageDevice(2, "Memory Unit", 64ull << 20);
    if (c.package_there) {
      // Mounting makes the package and unmounting leaves it behind, empty, for the game to find.
      folder.MountPackage(2);
      folder.Unmount();
    }
    // Set after the package is made, because making it takes room on the device and would change
    // the number the case is about.
    k::SetDeviceFreeBytes(2, c.free_bytes);
    k::ScriptDeviceSelection(2);
    k::HoldRequests(k::kRequestMessageBox);
    StorageGame game(folder);
    game.Updates(1);
    game.EnterState(1);
    game.Updates(2);
    game.storage()->WaitForWorkers();
    EXPECT_EQ(std::filesystem::is_directory(k::PackageFolder(2, 0, guest_data::kPackageFileName)), c.accepted)
        << c.free_bytes;
    // A refused device keeps the flag: its check is not over while message 8 waits for an answer.
    EXPECT_EQ(game.storage()->device_chosen(), !c.accepted);
    EXPECT_EQ(game.storage()->current_message(), c.accepted ? 0u : 8u) << c.free_bytes;
  }
}

TEST_F(StorageManagerTest, AThirdWaitingMessageIsDropped) {
  StorageGame game(folder_);
  StorageManager* storage = game.storage();
  k::HoldRequests(k::kRequestMessageBox);
  storage->QueueMessage(1);
  storage->QueueMessage(2);
  // Two messages may wait. This third one is lost without a sign, and so 5 is missing from the
  // list below.
  storage->QueueMessage(5);
  EXPECT_EQ(storage->queued_message_count(), 2);
  std::vector<uint32_t> shown;
  for (int i = 0; i < 4; ++i) {
    game.Updates(1);
    shown.push_back(storage->current_message());
    // Answers the box only after its number has been noted. The next update takes the answer and
    // shows what follows: 1, then 2, then nothing twice.
    k::CompletePendingRequests(k::kRequestMessageBox);
  }
  EXPECT_EQ(shown, (std::vector<uint32_t>{1, 2, 0, 0}));
}

TEST_F(StorageManagerTest, ResettingTheSavedDataRemakesThePackage) {
  StorageGame game(folder_);
  game.StartUp();
  StorageManager* storage = game.storage();
  // A file the game knows nothing of. That it is gone afterwards shows that the package was
  // deleted as a whole and not file by file.
  test_support::WriteHostFile(PackageFile("stray.dat"), "old");
  std::vector<std::string> labels;
  SetTextTokenExpander([](const char* text) { return std::string("<") + text + ">"; });
  // In order of the boxes: 1 on message 2 leads to message 7, 1 on message 7 carries out the
  // reset, and 0 closes message 5, which has one button.
  for (int answer : {1, 1, 0}) k::ScriptMessageBoxAnswer(answer);
  storage->QueueMessage(2);
  game.Updates(4);  // message 2, then 7, then 5
  storage->WaitForWorkers();
  const auto boxes = k::ShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].buttons.size(), 2u);
  EXPECT_EQ(boxes[2].buttons.size(), 1u) << "message 5";
  EXPECT_EQ(boxes[0].title, u"<>") << "texts go through the front end's token expansion";
  EXPECT_FALSE(std::filesystem::exists(PackageFile("stray.dat")));
  // The new package does not stay empty: the data in memory is saved to it.
  EXPECT_TRUE(std::filesystem::exists(PackageFile("options.dat")));
}

TEST_F(StorageManagerTest, SignOutBringsBackTheAutomaticSelection) {
  StorageGame game(folder_);
  game.StartUp();
  StorageManager* storage = game.storage();
  EXPECT_FALSE(storage->auto_select());
  EXPECT_FALSE(storage->package_existed());
  // A value other than the default of 1, so that the frame's refresh can be seen to have put the
  // default back.
  storage->GetOptions()->hints = 0;
  GetNotificationPumpState().gSignedInBits = 0;
  GetNotificationPumpState().gSignedInCount = 0;
  SetNotificationPump([] { return uint32_t{1}; });
  game.engine()->Frame();
  SetNotificationPump(nullptr);
  EXPECT_EQ(storage->GetOptions()->hints, 1) << "the frame refreshed the system settings";
  EXPECT_TRUE(storage->auto_select());
  EXPECT_TRUE(storage->package_existed()) << "the next automatic selection starts afresh";
  // The user is signed in again by hand, with no frame between, so what follows depends only on
  // what the sign-out left behind.
  GetNotificationPumpState() = NotificationPumpState{};
  GetNotificationPumpState().gSignedInBits = 1;
  GetNotificationPumpState().gSignedInCount = 1;
  game.EnterState(1);
  // Start-up has already shown a selector, so the test looks for one more and not for a fixed
  // number.
  const size_t before = k::ShownDeviceSelectors().size();
  game.Updates(1);
  ASSERT_EQ(k::ShownDeviceSelectors().size(), before + 1);
  EXPECT_EQ(k::ShownDeviceSelectors().back().flags, 0u);
}

TEST_F(StorageManagerTest, ConsoleLanguagePicksTheTextArchive) {
  StorageGame game(folder_);
  // Pairs of console language and expected archive. The numbers do not run in step, so a table is
  // needed; 7 and 0 share archive 0 with language 1. The option and the string table must change
  // together, or the texts would not match the setting.
  const std::pair<uint32_t, int> cases[] = {{1, 0}, {2, 5}, {3, 3}, {4, 1}, {5, 2}, {6, 4}, {7, 0}, {0, 0}};
  for (const auto& [language, archive] : cases) {
    k::SetConsoleLanguage(language);
    game.storage()->RefreshSystemSettings();
    EXPECT_EQ(game.storage()->GetOptions()->language, archive) << language;
    EXPECT_EQ(game.engine()->string_table().archive(), archive) << language;
  }
}

TEST_F(StorageManagerTest, ACorruptFileFromTheDeviceIsReported) {
  // The package is put on the device before the game starts, so start-up finds it there and loads
  // the bad file instead of making an empty package.
  folder_.MountPackage();
  folder_.Unmount();
  test_support::WriteHostFile(PackageFile("progress1.dat"), std::string(40, '\x0C'));
  ExpectCorruptSaveReported(1);
}

TEST_F(StorageManagerTest, SavedProgressIsReadBackTheSameByTheNextRun) {
  {
    StorageGame game(folder_);
    game.StartUp();
    ProgressData* record = game.storage()->CreateProgress(0);
    record->SetStat(4, 2, 0xDEADBEEF);
    record->SetHeaderWord(4);
    // The length is given apart from the block, since the ten bytes have no closing zero. Reading
    // them back below needs the length for the same reason.
    record->SetRowBlob(4, Blob("level four"), 10, false);
    game.storage()->SetSlotFlagA(1, 0);
    game.storage()->GetOptions()->display_value = 0.75f;
    // This is the only SaveProgress of the run, yet the second run also finds the slot flag, the
    // display value and the other slots' records on the device.
    game.storage()->SaveProgress(record, 0);
    // Deleted before the workers are waited for, so the save must not touch the caller's record
    // once SaveProgress has returned.
    GameDelete(record);
    game.storage()->WaitForWorkers();
  }
  StorageGame game(folder_);
  game.StartUp();
  StorageManager* storage = game.storage();
  EXPECT_EQ(storage->GetProgressLoadCount(0), 1);
  EXPECT_EQ(storage->GetProgressLoadCount(1), 1) << "the empty records the first run loaded were saved too";
  const ProgressData* read = storage->GetProgress(0);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetStat(4, 2), 0xDEADBEEFu);
  EXPECT_EQ(read->header_word, 4u);
  ASSERT_EQ(read->RowBlobSize(4), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->RowBlob(4)), 10), "level four");
  EXPECT_EQ(storage->GetSlotFlagA(0), 1);
  EXPECT_EQ(storage->GetSlotFlagA(2), 0) << "slot 2 has no flag A";
  // The loaded options reach the renderer through an update, not through the load itself.
  game.Updates(1);
  ASSERT_NE(game.engine()->renderer(), nullptr);
  EXPECT_EQ(game.engine()->renderer()->config.gammaParams[0], 0.75f) << "the options' display value reached the renderer";
  // A clone belongs to the caller and comes from the game's allocator, so GameDelete has to free
  // it.
  std::unique_ptr<ProgressData, void (*)(ProgressData*)> clone(storage->CloneProgress(0), &GameDelete<ProgressData>);
  EXPECT_EQ(clone->GetStat(4, 2), 0xDEADBEEFu);
}

// A progress file changed outside the game between runs (its stats scrambled, its sizes intact) is the
// corrupt-save message, and none of its values are read.
TEST_F(StorageManagerTest, AProgressFileChangedOutsideTheGameIsReportedAndNotRead) {
  {
    StorageGame game(folder_);
    game.StartUp();
    ProgressData* record = game.storage()->CreateProgress(0);
    record->SetStat(4, 2, 0xDEADBEEF);
    game.storage()->SaveProgress(record, 0);
    GameDelete(record);
    game.storage()->WaitForWorkers();
  }
  const std::string file = PackageFile("progress0.dat");
  std::string bytes = test_support::ReadHostFile(file);
  // Guards the loop below, which writes up to index 199.
  ASSERT_GT(bytes.size(), 200u);
  // XOR with a value other than 0 changes every byte it meets, whatever was there, so all 192
  // bytes from 8 to 199 differ while the file keeps its length.
  for (size_t at = 8; at < 200; ++at) bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  // Opening for both reading and writing overwrites the file in place without emptying it first.
  // The stream is a temporary and closes at the end of the statement, before the next run reads.
  std::fstream(file, std::ios::binary | std::ios::in | std::ios::out).write(bytes.data(),
                                                                          static_cast<std::streamsize>(bytes.size()));
  ExpectCorruptSaveReported(0);
}

// The saved games page reads its slot again on the main thread, while no worker has the package open.
TEST_F(StorageManagerTest, ReadingASlotAgainFindsItsFileOnTheChosenDevice) {
  StorageGame game(folder_);
  game.StartUp();
  StorageManager* storage = game.storage();
  ProgressData* record = storage->CreateProgress(0);
  record->SetStat(3, 1, 1234);
  storage->SaveProgress(record, 0);
  GameDelete(record);
  // Read at once, while the save may still be writing: the read is of the saved data.
  storage->LoadProgress(0);
  EXPECT_EQ(storage->GetProgressLoadCount(0), 1);
  EXPECT_EQ(storage->GetProgress(0)->GetStat(3, 1), 1234u);
  // What the slot holds comes back from its file.
  storage->GetProgress(0)->SetStat(3, 1, 99);
  storage->LoadProgress(0);
  EXPECT_EQ(storage->GetProgressLoadCount(0), 1);
  // The 99 was set in memory and not saved, so getting 1234 shows that the record was filled from
  // the file again.
  EXPECT_EQ(storage->GetProgress(0)->GetStat(3, 1), 1234u);
  EXPECT_TRUE(k::MountedRoots().empty()) << "the package is closed again after the read";
}

TEST_F(StorageManagerTest, ASaveIntoASlotKeepsTheSlotsOwnFile) {
  StorageGame game(folder_);
  game.StartUp();
  StorageManager* storage = game.storage();
  // Empties the slots, so the clone below is made from a slot without a record. It must still be a
  // usable record and not null.
  storage->UnloadAll();
  // A clone of an empty slot, and a record made for another slot, both saved into slot 1.
  std::unique_ptr<ProgressData, void (*)(ProgressData*)> clone(storage->CloneProgress(1), &GameDelete<ProgressData>);
  ASSERT_NE(clone, nullptr);
  clone->SetStat(3, 1, 42);
  storage->SaveProgress(clone.get(), 1);
  storage->WaitForWorkers();
  ProgressData other;
  // The record carries the path of slot 2 into a save for slot 1. The save has to go by the slot
  // it is given: 43 ends up in slot 1's file, replacing the clone's 42, and no file for slot 2
  // appears.
  BuildProgressPath(&other, 2);
  other.SetStat(3, 1, 43);
  storage->SaveProgress(&other, 1);
  storage->WaitForWorkers();
  EXPECT_EQ(storage->queued_message_count(), 0) << "every save reached its file";
  ProgressData expected;
  BuildProgressPath(&expected, 1);
  EXPECT_STREQ(storage->GetProgress(1)->path, expected.path);
  EXPECT_EQ(storage->GetProgress(1)->slot, 1);
  ProgressData read;
  BuildProgressPath(&read, 1);
  // The test opens the package itself, so the value is checked on the device and not in the
  // manager's memory. No worker may be using it, hence the wait above.
  folder_.MountPackage();
  ReadSaveFile(&read, kProgressFileCapacity);
  folder_.Unmount();
  EXPECT_EQ(read.GetStat(3, 1), 43u);
  EXPECT_FALSE(std::filesystem::exists(PackageFile("progress2.dat"))) << "slot 2's file is not slot 1's";
}

TEST_F(StorageManagerTest, AChosenDeviceWithoutThePackageGetsTheCurrentData) {
  StorageGame game(folder_);
  game.StartUp();
  StorageManager* storage = game.storage();
  // Added after start-up, so the automatic selection had one device to take and the game is
  // already running from it.
  k::AddStorageDevice(2, "Memory Unit", 64ull << 20);
  // Message 4's first button asks for the selector with its screen; the player takes the new device.
  k::ScriptMessageBoxAnswer(0);
  k::ScriptDeviceSelection(2);
  storage->QueueMessage(4);
  game.Updates(4);
  EXPECT_EQ(storage->device_id(), 2u);
  // There was no package on the new device, so the question asked before taking over an existing
  // one does not come up.
  EXPECT_FALSE(storage->package_existed());
  EXPECT_TRUE(std::filesystem::exists(folder_.PackageFile("options.dat", 2)))
      << "the new package was saved to";
}

TEST_F(StorageManagerTest, ResettingOnADeviceThatIsGoneSaysSo) {
  StorageGame game(folder_);
  game.StartUp();
  StorageManager* storage = game.storage();
  for (int answer : {1, 1}) k::ScriptMessageBoxAnswer(answer);
  storage->QueueMessage(2);
  game.Updates(2);  // message 2 answered; message 7 on screen
  ASSERT_EQ(storage->current_message(), 7u);
  // The device goes while message 7 is on screen, and no storage check is asked for. The manager
  // learns of it only when the reset needs the device, and that gives message 6 in place of
  // message 3.
  k::RemoveStorageDevice(1);
  game.Updates(1);  // message 7's reset finds no device
  EXPECT_EQ(storage->current_message(), 6u);
}

// Completes held content requests from another thread until `done` holds.
template <typename Done>
void CompleteContentUntil(Done done) {
  // One pass would complete only the requests open at that moment, while a worker may make its
  // next one after the first is answered. The loop goes on until the whole job is done.
  while (!done()) {
    k::CompletePendingRequests(k::kRequestContent);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST_F(StorageManagerTest, ASaveAskedForDuringASaveIsWrittenAfterIt) {
  StorageGame game(folder_);
  game.StartUp();
  StorageManager* storage = game.storage();
  // Keeps the first save waiting for its package, so that the second is certain to be asked for
  // while it runs.
  k::HoldRequests(k::kRequestContent);
  ProgressData first, second;
  BuildProgressPath(&first, 1);
  BuildProgressPath(&second, 1);
  first.SetStat(0, 0, 1);
  second.SetStat(0, 0, 2);
  storage->SaveProgress(&first, 1);
  EXPECT_TRUE(storage->save_busy());
  // This call must return although the first save is stuck: nothing completes the held requests
  // until the next line.
  storage->SaveProgress(&second, 1);
  // The file is read right after this, so save_busy has to stay true until the second save is
  // written too, not just the first.
  CompleteContentUntil([&] { return !storage->save_busy(); });
  k::HoldRequests(0);
  ProgressData read;
  BuildProgressPath(&read, 1);
  folder_.MountPackage();
  ReadSaveFile(&read, kProgressFileCapacity);
  folder_.Unmount();
  EXPECT_FALSE(read.corrupt);
  EXPECT_EQ(read.GetStat(0, 0), 2u) << "the newest progress is the one on the device";
}

TEST_F(StorageManagerTest, ProgressWaitsForTheRunningLoad) {
  {
    StorageGame game(folder_);
    game.StartUp();
    ProgressData record;
    BuildProgressPath(&record, 0);
    record.SetStat(2, 2, 77);
    game.storage()->SaveProgress(&record, 0);
    game.storage()->WaitForWorkers();
  }
  StorageGame game(folder_);
  game.StartUp();
  StorageManager* storage = game.storage();
  storage->UnloadAll();
  // Without a load under way, an empty slot gives null at once. Asking for a record does not start
  // a load.
  ASSERT_EQ(storage->GetProgress(0), nullptr);
  // Begins a new profile read. The update that takes its result starts the load, which is how the
  // test gets one running.
  storage->RefreshSystemSettings();
  k::HoldRequests(k::kRequestContent);
  // A plain Update and not the helper's Updates, which would wait for a worker that cannot finish
  // while content requests are held.
  storage->Update();  // the profile read finished: the load starts and waits for its package
  ASSERT_TRUE(storage->load_busy());
  // GetProgress below blocks this thread, so another one has to complete the requests. The 30 ms
  // give it time to be waiting already when the load goes on.
  std::thread late([storage] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    CompleteContentUntil([storage] { return !storage->load_busy(); });
  });
  const ProgressData* read = storage->GetProgress(0);
  late.join();
  k::HoldRequests(0);
  ASSERT_NE(read, nullptr) << "the slot was read before it was returned";
  EXPECT_EQ(read->GetStat(2, 2), 77u);
  EXPECT_EQ(storage->GetProgressLoadCount(0), 1);
}

TEST_F(StorageManagerTest, UnloadingJoinsARunningLoadBeforeDeletingItsRecords) {
  StorageGame game(folder_);
  game.StartUp();
  StorageManager* storage = game.storage();
  storage->RefreshSystemSettings();
  k::HoldRequests(k::kRequestContent);
  storage->Update();
  ASSERT_TRUE(storage->load_busy());
  std::thread late([storage] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    CompleteContentUntil([storage] { return !storage->load_busy(); });
  });
  // These updates must come back while the load is stuck, and must not start a second one.
  for (int i = 0; i < 3; ++i) storage->Update();  // frames go on while the load waits
  // Waits for the load, which the other thread lets finish, and only then deletes. In the other
  // order the worker would write into freed records, or leave new ones behind that the loop below
  // would find.
  storage->UnloadAll();
  EXPECT_FALSE(storage->load_busy());
  late.join();
  k::HoldRequests(0);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(storage->GetProgress(slot), nullptr);
  EXPECT_EQ(storage->queued_message_count(), 0);
}

// A message text of a UTF-16 string file, as the string table keeps it (high bytes of 0 as 2): a
// character whose low byte is 0 (the ideographic space) does not end it, and the box gets it whole.
TEST(StorageTexts, WideMessageTextsReachTheBoxWhole) {
  static const char kWide[] = "\xFF\xFE" "A\x02" "\x00\x30" "B\x02" "CDEFGHIJKLMNOPQRSTUVWXYZ" "\0\0";
  // The array has 35 bytes. Without the pair of zeros that ends the text and the literal's own
  // zero, 32 remain: the two-byte mark and 15 characters of two bytes each.
  constexpr size_t kWideBytes = sizeof kWide - 3;
  char16_t box[64];
  for (bool with_expander : {false, true}) {
    // The length is passed on because building the string from the pointer alone would stop at the
    // zero byte inside the second character.
    if (with_expander) SetTextTokenExpander([](const char* text) { return std::string(text, kWideBytes); });
    TextToWide(box, std::size(box), ExpandStorageText(kWide).c_str());
    // The low byte of each pair comes first, so the letters C and D, 0x43 and 0x44, make the one
    // character U+4443.
    EXPECT_EQ(std::u16string(box), u"A\u3000B" u"\u4443\u4645\u4847\u4A49\u4C4B\u4E4D\u504F\u5251\u5453\u5655\u5857\u5A59")
        << (with_expander ? "through the front end's expansion" : "as it stands");
  }
  SetTextTokenExpander(nullptr);
}

TEST_F(StorageManagerTest, EarnedAchievementsMakeTheMask) {
  // Each earned number sets the bit of that number: 0 gives 1, 3 gives 8 and 31 gives 0x80000000,
  // together 0x80000009. Number 5 is not earned, and 40 does not fit in 32 bits, so neither adds
  // anything.
  k::SetAchievements(0, {{0, true}, {3, true}, {5, false}, {31, true}, {40, true}});
  EXPECT_EQ(GetEarnedAchievementMask(), 0x80000009u);
  ActiveControllerIndex = 9;
  EXPECT_EQ(GetEarnedAchievementMask(), 0u) << "no such user";
  // The index is global, so it is put back for the tests that follow.
  ActiveControllerIndex = 0;
}

}  // namespace
