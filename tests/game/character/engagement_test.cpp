// Duels: how a character engages, how the defender answers a strike, what the strike's outcome does to
// the opponent, the button exchange, and the defeat with its counters.
#include <gtest/gtest.h>

#include "game/character/action_registry.h"
#include "game/framework/guest_data.h"
#include "game/services/sound_manager.h"
#include "tests/game/character/decision_fixture.h"

namespace character_test {
namespace {

class EngagementTest : public DecisionTest {
 protected:
  // A fighter of the player's side (no side index) and one of the other side, facing each other across
  // 1.2 units of the first sample region's floor.
  void Meet(uint32_t player_kind = 3) {
    World& world = Begin();
    CharacterRecord left = PlainRecord();
    left.option = 1;
    a_ = &Add(world, U(1), 0, left, static_cast<int32_t>(player_kind));
    CharacterRecord right = PlainRecord();
    right.side = 1;
    right.facing = 0;
    right.health = 3;
    b_ = &Add(world, U(2.2), 0, right);
    Finish(world, {{0, -1, 6}}, {});
    a_->opponent = b_;
    b_->opponent = a_;
    a_->contact = b_;
    b_->contact = a_;
  }
  Character* a_ = nullptr;
  Character* b_ = nullptr;
};

TEST_F(EngagementTest, EngagingChoosesTheEngagedActionByWhatTheCharacterDoes) {
  Meet();
  Character& a = *a_;
  Character& b = *b_;
  struct Case {
    const char* what;
    int32_t current;
    bool forward;  // the facing-relative direction 1 is held
    int32_t own_kind, other_kind, other_action;
    uint8_t result;
    int32_t requested;  // -1: none
  };
  const Case cases[] = {
      {"standing", 0, false, 3, 3, 0, 1, 115},
      {"hidden at the start", 190, false, 3, 3, 0, 1, 117},
      {"running on", 21, true, 3, 3, 0, 1, 121},
      {"running, letting go", 21, false, 3, 3, 0, 1, 116},
      {"a kind-6 runner against a free opponent", 21, false, 6, 3, 0, 0, -1},
      {"a runner against a free kind-6 opponent", 21, false, 3, 6, 0, 0, -1},
      {"a kind-6 runner against an engaged one", 21, false, 6, 3, 118, 1, 116},
      {"a kind-6 runner still runs on into 121", 21, true, 6, 3, 0, 1, 121},
      {"kind 6 outside the run", 0, false, 6, 3, 0, 1, 115},
      {"already engaged", 118, false, 3, 3, 0, 0, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reset(a, k.current);
    Reset(b, k.other_action);
    a.kind = k.own_kind;
    b.kind = k.other_kind;
    a.opponent = nullptr;
    a.LatchCommands();
    if (k.forward) a.SetCommand(1);
    EXPECT_EQ(a.EngageOpponent(&b), k.result);
    EXPECT_EQ(a.opponent, &b) << "the opponent is kept whatever follows";
    EXPECT_EQ(Pending(a), k.requested);
  }

  // The first engagement marks the world's step; later ones keep it.
  a.kind = 3;
  b.kind = 3;
  Reset(a, 0);
  Reset(b, 0);
  a.engagedOnce = 0;
  a.engageStep = -1;
  a.world->stepCount = 77;
  a.EngageOpponent(&b);
  EXPECT_EQ(a.engagedOnce, 1);
  EXPECT_EQ(a.engageStep, 77);
  Reset(a, 0);
  a.world->stepCount = 90;
  a.EngageOpponent(&b);
  EXPECT_EQ(a.engageStep, 77);
}

TEST_F(EngagementTest, ASpecialModelEngagingThePlayerMakesThePlayerEngageItsOwnOpponent) {
  Meet(4);
  Character& player = *a_;
  Character& giant = *b_;
  giant.kind = 8;
  player.opponent = nullptr;
  EXPECT_EQ(giant.EngageOpponent(&player), 1);
  EXPECT_EQ(Pending(giant), 115);
  EXPECT_EQ(player.opponent, &giant) << "the player's reachable opponent is its contact";
  EXPECT_EQ(Pending(player), 115);

  // Without the option the player is left alone.
  Reset(player);
  Reset(giant);
  player.opponent = nullptr;
  player.recordOption = 0;
  giant.EngageOpponent(&player);
  EXPECT_EQ(player.opponent, nullptr);
  EXPECT_EQ(Pending(player), -1);
}

TEST_F(EngagementTest, TwoPlayersWithTheSpecialModelEngageEachOtherOnce) {
  // A level may hold what the game's own never does: two players with the giant's model, each the
  // other's contact. The follow-up engagement goes one level deep instead of back and forth for ever.
  World& world = Begin([](archive_builder::ArchiveBuilder& b) {
    b.Add(guest_data::kSpecialModelFileNames[0], archive_builder::Bytes{'x'}, archive_builder::kStored, 7);
  });
  CharacterRecord left = PlainRecord();
  left.option = 1;
  CharacterRecord right = left;
  right.side = 1;
  right.facing = 0;
  Character& a = Add(world, U(1), 0, left, 4);
  Character& b = Add(world, U(2), 0, right, 4);
  Finish(world, {{0, -1, 6}}, {});
  a.contact = &b;
  b.contact = &a;
  a.modelFileId = b.modelFileId = Id(guest_data::kSpecialModelFileNames[0]);
  ASSERT_EQ(a.UsesSpecialModel(), 1);
  EXPECT_EQ(a.EngageOpponent(&b), 1);
  EXPECT_EQ(a.opponent, &b);
  EXPECT_EQ(b.opponent, &a);
  EXPECT_EQ(Pending(b), 115);
}

TEST_F(EngagementTest, TheDefenderAnswersAStrikeThatHasMoreThanFiveStepsLeft) {
  Scripts()[130].setup = [](CharacterAction& act) { act.SetAnimation("Walk", 0x10000); };
  Scripts()[132].setup = Scripts()[130].setup;
  Scripts()[134].setup = Scripts()[130].setup;
  Meet();
  Character& d = *a_;  // the defender
  Character& s = *b_;  // the striker
  // Puts the striker in the strike with that many steps left.
  auto strike = [&s](int32_t id, int32_t left) {
    Enter(s, id);
    for (int i = 0; i < 200 && s.GetAnimationStepLength() - s.GetAnimationStep() > left; ++i) s.Update();
    ASSERT_EQ(s.GetAnimationStepLength() - s.GetAnimationStep(), left);
  };
  struct Case {
    const char* what;
    int32_t strike, left;
    int32_t defender_action;
    int32_t readiness_d, readiness_s;
    double distance;
    uint8_t wall;  // the defender is against a wall
    int32_t argument;
    uint8_t result;
    int32_t requested;
    int32_t striker_state;  // 9: unchanged
  };
  const Case cases[] = {
      {"a 130 is answered with 149", 130, 6, 118, 0, 0, 1.2, 0, 143, 1, 149, 1},
      {"a 132 with the target", 132, 6, 118, 0, 0, 1.2, 0, 143, 1, 139, 1},
      {"close in the stance pushes the striker back", 134, 6, 118, 0, 0, 0.9, 0, 143, 1, 139, 3},
      {"exactly 0.95 is not close", 134, 6, 119, 0, 0, 0xF333 / 65536.0, 0, 143, 1, 139, 1},
      {"a defender against a wall cannot be pushed", 134, 6, 118, 0, 0, 0.9, 1, 143, 1, 139, 1},
      {"close outside the stance", 134, 6, 123, 0, 0, 0.9, 0, 143, 1, 139, 1},
      {"both ready: the button exchange", 134, 6, 118, 2, 2, 1.2, 0, 143, 1, 139, 4},
      {"one ready: a plain outcome", 134, 6, 118, 2, 1, 1.2, 0, 143, 1, 139, 1},
      {"five steps left are too late: the argument", 134, 5, 118, 0, 0, 1.2, 0, 143, 1, 143, 9},
      {"too late with -1: nothing", 134, 5, 118, 0, 0, 1.2, 0, -1, 0, -1, 9},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    s.x = U(1);
    strike(k.strike, k.left);
    s.x = U(1) + U(k.distance);
    d.x = U(1);
    Reset(d, k.defender_action);
    d.exchangeReadiness = k.readiness_d;
    s.exchangeReadiness = k.readiness_s;
    d.objectTestResult = k.wall;
    s.exchangeState = 9;
    s.exchangeLeader = 0;
    d.exchangeState = 0;
    s.exchangeStartX = s.x;
    EXPECT_EQ(d.ResolveOpponentExchange(139, k.argument), k.result);
    EXPECT_EQ(Pending(d), k.requested);
    EXPECT_EQ(s.exchangeState, k.striker_state);
    if (k.striker_state == 4) {
      EXPECT_EQ(s.exchangeLeader, 1) << "the striker leads the exchange";
      EXPECT_EQ(d.exchangeLeader, 0);
      EXPECT_EQ(d.exchangeState, 4);
    }
  }

  // No strike to answer: -2 keeps command 13 for the next action unless a lower command is kept.
  Reset(s, 0);
  Reset(d, 118);
  for (auto [buffered, after] : {std::pair{-1, 13}, std::pair{14, 13}, std::pair{12, 12}, std::pair{13, 13}}) {
    d.bufferedCommand = buffered;
    EXPECT_EQ(d.ResolveOpponentExchange(139, -2), 0);
    EXPECT_EQ(d.bufferedCommand, after) << buffered;
  }
  // A striker whose outcome is decided does not start another.
  Reset(d, 134);
  d.exchangeState = 1;
  EXPECT_EQ(d.ResolveOpponentExchange(139, 143), 0);
  EXPECT_EQ(Pending(d), -1);
  d.exchangeState = 0;
  EXPECT_EQ(d.ResolveOpponentExchange(139, 143), 1);
  EXPECT_EQ(Pending(d), 143);
  Reset(d);
  d.opponent = nullptr;
  EXPECT_EQ(d.ResolveOpponentExchange(139, 143), 1) << "without an opponent only the argument counts";
  EXPECT_EQ(Pending(d), 143);
}

TEST_F(EngagementTest, TheOutcomeOfAStrikeFollowsItsExchangeState) {
  Meet();
  Character& s = *a_;
  Character& d = *b_;
  struct Case {
    int32_t state;
    int32_t own, other;  // requested
  };
  // State 0 lands the strike (the opponent is hit: 159) and goes on with the target.
  const Case cases[] = {{4, 150, 150}, {3, 129, -1}, {2, 126, -1}, {1, 127, -1}, {7, 127, -1}, {0, 126, 159}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state);
    Reset(s, 134);
    Reset(d, 118);
    s.BeginOpponentExchange(0x19999);
    s.exchangeState = k.state;
    EXPECT_EQ(s.ResolveExchangeOutcome(126, 127), 1);
    EXPECT_EQ(Pending(s), k.own);
    EXPECT_EQ(Pending(d), k.other);
  }
}

TEST_F(EngagementTest, ALandedStrikeHitsKnocksBackOrDefeatsTheOpponent) {
  Meet();
  Character& s = *a_;
  Character& o = *b_;
  struct Case {
    const char* what;
    int32_t opponent_action, opponent_health, opponent_kind;
    double distance;
    int32_t requested;  // of the opponent; -1 none
    int32_t hits;       // strikes counted
    bool defeated;
  };
  const Case cases[] = {
      {"engaged with health to spare: a hit", 118, 3, 3, 1.2, 159, 1, false},
      {"engaged on the last point within the minute", 118, 1, 3, 1.2, 160, 1, false},
      {"on the ground (86)", 86, 3, 3, 1.2, 30, 1, false},
      {"on the ground (106)", 106, 3, 3, 1.2, 30, 1, false},
      {"hanging (87 to 105)", 95, 3, 3, 1.2, 109, 1, false},
      {"unengaged: defeated", 0, 3, 3, 1.2, 162, 1, true},
      {"out of the strike's range", 118, 3, 3, 1.7, -1, 0, false},
      {"already down", 118, 0, 3, 1.2, -1, 0, false},
      {"leaving the level (186)", 186, 3, 3, 1.2, -1, 0, false},
      {"striking with 132", 132, 3, 3, 1.2, -1, 0, false},
      {"a special model being hit", 159, 3, 8, 1.2, -1, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reset(s, 134);
    s.x = U(1);
    s.BeginOpponentExchange(0x19999);
    o.x = U(1) + U(k.distance);
    o.y = 0;
    o.facing = -1;
    Reset(o, k.opponent_action);
    o.health = k.opponent_health;
    o.kind = k.opponent_kind;
    o.engageStep = -1;
    s.strikeHits = 0;
    s.LandStrike();
    EXPECT_EQ(Pending(o), k.requested);
    EXPECT_EQ(s.strikeHits, k.hits);
    // A point lost on a hit is the health routine's; a defeat takes all.
    if (k.defeated) {
      EXPECT_EQ(o.health, 0);
    } else if (k.opponent_health > 0) {
      EXPECT_GT(o.health, 0);
    }
  }

  // Knocked off the ground: onto the whole unit, then 0.4 back along its own facing.
  Reset(s, 134);
  s.BeginOpponentExchange(0x19999);
  Reset(o, 86);
  o.health = 3;
  o.kind = 3;
  o.x = U(2.1);
  o.y = U(0.2);
  o.facing = -1;
  s.LandStrike();
  EXPECT_EQ(o.x, U(2) + 26214);
  EXPECT_EQ(o.y, 0);

  // Not in the same cell row: nothing.
  Reset(o, 118);
  o.x = U(2.2);
  o.y = U(2);
  s.strikeHits = 0;
  s.LandStrike();
  EXPECT_EQ(Pending(o), -1);
  EXPECT_EQ(s.strikeHits, 0);
}

TEST_F(EngagementTest, ThePlayerIsHitUntilItsLastPointsAndShownTheStrikesHint) {
  Meet(4);
  Character& player = *a_;
  Character& foe = *b_;
  ASSERT_TRUE(foe.world->LoadHints());
  display_.hints.clear();
  Reset(foe, 148);
  foe.BeginOpponentExchange(0x19999);
  Reset(player, 0);
  player.health = 2;
  foe.LandStrike();
  EXPECT_EQ(Pending(player), 159) << "the player with the option survives a strike out of the duel";
  Reset(foe, 134);
  foe.BeginOpponentExchange(0x19999);
  Reset(player, 0);
  player.health = 1;
  foe.LandStrike();
  EXPECT_EQ(Pending(player), 162);
  EXPECT_EQ(player.health, 0);
  // Hint 5 after the engaging strike (148), hint 3 after any other; each shows once.
  EXPECT_EQ(display_.hints, (std::vector<int32_t>{0x0105, 0x0103}));
}

TEST_F(EngagementTest, TheButtonExchangeIsScoredByItsLeaderAndEndsWithTheWinnerIn151) {
  Meet();
  Character& leader = *a_;
  Character& other = *b_;
  Enter(leader, 150);
  Enter(other, 150);
  leader.ResetOpponentCounters(1);
  SoundSlot own_sound, other_sound;
  own_sound.keep_count = 1;
  other_sound.keep_count = 2;
  leader.exchangeSound = &own_sound;
  other.exchangeSound = &other_sound;

  // A press is the start of command 14; the follower counts its presses but decides nothing.
  other.LatchCommands();
  other.SetCommand(14);
  other.StepButtonExchange();
  EXPECT_EQ(other.opponentCounter, 1);
  EXPECT_EQ(other.exchangeSteps, 1);
  EXPECT_EQ(Pending(other), -1);
  other.LatchCommands();
  other.SetCommand(14);
  other.StepButtonExchange();
  EXPECT_EQ(other.opponentCounter, 1) << "a held command is one press";
  EXPECT_EQ(other.exchangeSteps, 2);

  // Without an AI party the winning count is 0: the leader's first step ends the exchange, the even
  // count going to the leader.
  leader.opponentCounter = 1;
  leader.StepButtonExchange();
  EXPECT_EQ(Pending(leader), 151);
  EXPECT_EQ(Pending(other), 152);
  EXPECT_EQ(leader.exchangeSteps, 1);
  EXPECT_EQ(leader.exchangeSound, nullptr);
  EXPECT_EQ(other.exchangeSound, nullptr);
  EXPECT_EQ(own_sound.keep_count, 0);
  EXPECT_EQ(other_sound.keep_count, 1);

  Reset(leader, 150);
  Reset(other, 150);
  leader.opponentCounter = 3;
  other.opponentCounter = 4;
  leader.StepButtonExchange();
  EXPECT_EQ(Pending(leader), 152) << "behind by one";
  EXPECT_EQ(Pending(other), 151);
}

TEST_F(EngagementTest, ADefeatCountsOnceAndTheDoubleTakesThePlayerWithIt) {
  Meet(4);
  Character& player = *a_;
  Character& foe = *b_;
  World& world = *player.world;
  world.player = &player;
  ASSERT_NE(world.stats, nullptr);

  // Defeat needs a health that can be lost.
  Reset(foe, 118);
  foe.Defeat();
  EXPECT_EQ(foe.health, 0);
  EXPECT_EQ(Pending(foe), 161);
  Reset(foe, 0);
  foe.health = 2;
  foe.Defeat();
  EXPECT_EQ(Pending(foe), 162);
  Reset(foe, 0);
  foe.maxHealth = 0;
  foe.health = 2;
  foe.Defeat();
  EXPECT_EQ(foe.health, 2);
  EXPECT_EQ(Pending(foe), -1);

  const int32_t others_before = world.stats->words[10];
  world.stepCount = 40;
  foe.HandleDefeat();
  EXPECT_EQ(foe.timedSoundStart, 40);
  EXPECT_EQ(world.stats->words[10], others_before + 1);
  world.stepCount = 41;
  foe.HandleDefeat();
  EXPECT_EQ(world.stats->words[10], others_before + 1) << "a defeat is handled once";
  EXPECT_EQ(foe.timedSoundStart, 40);

  const int32_t player_before = world.stats->words[2];
  player.HandleDefeat();
  EXPECT_EQ(world.stats->words[2], player_before + 1);

  // The double: no counter of its own, but the player falls with it, unless already falling.
  struct Case {
    int32_t player_action;
    int32_t requested;
  };
  for (const Case& k : {Case{118, 161}, Case{0, 162}, Case{161, -1}, Case{162, -1}, Case{178, -1}}) {
    Reset(player, k.player_action);
    player.health = 3;
    foe.kind = 6;
    foe.timedSoundStart = -1;
    const int32_t counters = world.stats->words[2] + world.stats->words[10];
    foe.HandleDefeat();
    EXPECT_EQ(Pending(player), k.requested) << k.player_action;
    EXPECT_EQ(world.stats->words[2] + world.stats->words[10], counters) << "the double counts no defeat";
  }
}

TEST_F(EngagementTest, DefeatingTheKind10CharacterOnItsLevelEarnsTheAchievement) {
  World& world = Begin([](archive_builder::ArchiveBuilder& b) {
    b.Add(guest_data::kKind10AchievementLevelName, archive_builder::Bytes{'x'}, archive_builder::kStored, 7);
  });
  Character& boss = Add(world, U(2), 0, PlainRecord(), 10);
  Character& other = Add(world, U(3), 0, PlainRecord(), 10);
  Finish(world, {{0, -1, 6}}, {});
  other.HandleDefeat();
  EXPECT_EQ(world.achievementMask & (1u << 4), 0u) << "not on another level";
  world.levelInfo->fileId = Id(guest_data::kKind10AchievementLevelName);
  boss.kind = 3;
  boss.HandleDefeat();
  EXPECT_EQ(world.achievementMask & (1u << 4), 0u) << "not for another kind";
  boss.kind = 10;
  boss.timedSoundStart = -1;
  boss.HandleDefeat();
  EXPECT_NE(world.achievementMask & (1u << 4), 0u);
}

TEST_F(EngagementTest, CaughtFromBehindTheCharacterVanishesAndThePlayerIsHealed) {
  Meet(4);
  Character& player = *a_;
  Character& thief = *b_;
  World& world = *player.world;
  world.player = &player;
  thief.recordOption = 1;
  thief.facing = -1;
  player.x = U(3);  // behind the thief, which faces left from 2.2
  player.health = 1;
  player.maxHealth = 3;
  Controller* link = thief.link();
  ASSERT_NE(link, nullptr);
  thief.CheckCaughtByPlayer();
  EXPECT_EQ(player.health, 3);
  EXPECT_EQ(Pending(player), 170);
  EXPECT_EQ(thief.health, 0);
  EXPECT_EQ(thief.shown, 0);
  EXPECT_EQ(thief.link(), nullptr) << "the vanished character loses its controller";
  EXPECT_EQ(Pending(thief), 189);
  EXPECT_NE(world.achievementMask & (1u << 10), 0u);

  // In front of it, or in a duel, nothing; a defeated player defeats it.
  struct Case {
    const char* what;
    double player_x;
    int32_t player_action, player_health;
    int32_t requested;  // of the thief
  };
  const Case cases[] = {
      {"in front", 1, 0, 3, -1},
      {"in a duel", 3, 118, 3, -1},
      {"the player is down", 1, 0, 0, 162},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reset(thief);
    thief.health = 2;
    thief.maxHealth = 2;
    thief.SetShown(1);
    Reset(player, k.player_action);
    player.x = U(k.player_x);
    player.health = k.player_health;
    thief.CheckCaughtByPlayer();
    EXPECT_EQ(Pending(thief), k.requested);
    EXPECT_EQ(Pending(player), -1);
  }
}

TEST_F(EngagementTest, ThePlayerLeavesTheDuelWhenItsOpponentIsDownOrGone) {
  Meet(4);
  Character& player = *a_;
  Character& foe = *b_;
  struct Case {
    int32_t action;
    int32_t foe_health;
    double foe_y;
    int32_t requested;
  };
  const Case cases[] = {{118, 0, 0, 163}, {143, 3, 2, 163}, {146, 0, 0, 163}, {118, 3, 0, -1},
                        {147, 0, 0, -1},  {142, 0, 0, -1}};
  for (const Case& k : cases) {
    Reset(player, k.action);
    foe.health = k.foe_health;
    foe.y = U(k.foe_y);
    player.CheckExchangePartner();
    EXPECT_EQ(Pending(player), k.requested) << k.action;
  }
  Reset(player, 118);
  foe.health = 0;
  player.kind = 3;
  player.CheckExchangePartner();
  EXPECT_EQ(Pending(player), -1) << "only the player";
}

// The check runs in the step of every player, whatever its model: a player of a plain model in the engaged
// stance lets go of an opponent struck down by anything but its own finishing blow. Another kind does not.
TEST_F(EngagementTest, APlainPlayersStepLetsGoOfADefeatedOpponent) {
  for (uint32_t kind : {4u, 3u}) {
    SCOPED_TRACE(kind);
    Meet(kind);
    Character& player = *a_;
    ASSERT_EQ(player.UsesSpecialModel(), 0);
    Reset(player, 118);
    b_->health = 0;
    player.Update();
    EXPECT_EQ(player.GetCurrentActionId(), 118);
    EXPECT_EQ(Pending(player) == 163, kind == 4) << Pending(player);
  }
}

TEST_F(EngagementTest, ASpecialModelFollowsUpWith132) {
  Meet();
  Character& c = *a_;
  struct Case {
    int32_t kind, health, requested;
  };
  for (const Case& k : {Case{9, 3, 132}, Case{9, 4, -1}, Case{8, 9, 132}, Case{3, 1, -1}}) {
    Reset(c);
    c.kind = k.kind;
    c.health = k.health;
    c.RequestSpecialModelAction();
    EXPECT_EQ(Pending(c), k.requested) << k.kind << " " << k.health;
  }
}

}  // namespace
}  // namespace character_test
