#pragma once
// What the tests of the running world share: an action of a fixed id for the characters' registries, and
// the world fixture with the local online service started over a fresh user data root, the program's one
// profile signed in (the engine's pump makes it the active user) and the session thread reset.

#include <gtest/gtest.h>

#include "game/character/action_registry.h"
#include "game/character/character_action.h"
#include "game/framework/notification_pump.h"
#include "game/services/live_services.h"
#include "game/world/level_state_services.h"
#include "game/world/world_results.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/sdk/online/online_control.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/storage_folder.h"

namespace world_test {

template <int N>
class IdAction : public CharacterAction {
 public:
  using CharacterAction::CharacterAction;
  int GetId() const override { return N; }
};

class OnlineWorldTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    quor::kernel::ResetUsers();
    quor::kernel::ResetXam();
    quor::kernel::ResetSystem();
    sdk::online::ResetOnline();
    LiveServices::ResetLiveServices();
    SetNotificationPump(nullptr);
    ResetSessionStatsThread();
    quor::kernel::SignInLocalProfile("Player");
    SetLevelStateServices(states());
  }
  void TearDown() override {
    ResetSessionStatsThread();
    world_.reset();
    SetLevelStateServices(nullptr);
    WorldTest::TearDown();
    LiveServices::ResetLiveServices();
    sdk::online::ResetOnline();
    quor::kernel::ResetSystem();
    quor::kernel::ResetUsers();
  }
  // Lets the engine's pump take the sign-in the console queued.
  static void PumpSignIn() {
    // The frames run no top-level state: the test steps a world of its own, which the title's preload of
    // the whole archive would race.
    GetEngine()->SetTopStateManager(nullptr);
    for (int i = 0; i < 4 && LiveServices::gActiveUser.load() != 0; ++i) GetEngine()->Frame();
  }
  // The states' services the test installs (null: the defaults).
  virtual LevelStateServices* states() { return nullptr; }

  test_support::StorageFolder folder_;
};

}  // namespace world_test
