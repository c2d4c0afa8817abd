// The world's operations over the level's characters: the player, the controllers, detaching them.
#include <gtest/gtest.h>

#include "game/data/input_binding.h"
#include "tests/game/character/character_fixture.h"

namespace character_test {
namespace {

// Checks how the world chooses its player among the level's characters and how it hands out and
// removes their controllers. Characters are added to a finished level with a chosen side index and
// sometimes a kind, and the world is queried again as the cast grows or changes. Controllers are
// first looked up per character, then linked in one pass and finally detached.
class WorldCharactersTest : public CharacterTest {};

// A plain record with only the side index changed; its sign gives the character's side, so -3
// means side -1 and 5 means side +1.
CharacterRecord Sided(int32_t side) {
  CharacterRecord r = PlainRecord();
  r.side = side;
  return r;
}

TEST_F(WorldCharactersTest, ThePlayerIsTheLastKindFourElseTheGreatestSideIndexOfSidesZeroAndMinusOne) {
  World& world = StartCharacters();
  FinishLevel(world);
  EXPECT_EQ(world.FindPlayerCharacter(), nullptr) << "a level without characters has no player";
  Character* ally = AddCharacterAt(world, kUnit, 0, Sided(0));     // side 0, index 0
  Character* a = AddCharacterAt(world, kUnit, 0, Sided(-3));       // side -1, index -3
  Character* b = AddCharacterAt(world, kUnit, 0, Sided(-3));
  Character* opponent = AddCharacterAt(world, kUnit, 0, Sided(5));  // side +1: never the player
  (void)a;
  (void)b;
  (void)opponent;
  EXPECT_EQ(world.FindPlayerCharacter(), ally);
  // Dropping ally from 0 to -4 puts it below the two at -3. The opponent's 5 is still the highest
  // index but does not count.
  ally->sideIndex = -4;
  EXPECT_EQ(world.FindPlayerCharacter(), a) << "the first of equals";
  Character* first = AddCharacterAt(world, kUnit, 0, PlainRecord(), 4);
  EXPECT_EQ(world.FindPlayerCharacter(), first);
  // Among characters of kind 4 the later one wins, the reverse of the tie between equal side
  // indices, where the first is kept.
  Character* last = AddCharacterAt(world, kUnit, 0, PlainRecord(), 4);
  EXPECT_EQ(world.FindPlayerCharacter(), last);
}

TEST_F(WorldCharactersTest, ControllersFollowTheKindAndOnlyUnlinkedCharactersGetOne) {
  World& world = StartCharacters();
  FinishLevel(world);
  // The world owns its controllers.
  InputEventSet events;
  auto* binding = new InputBinding(&events);
  auto* ai = new CommandScript({});
  auto* special = new CommandScript({});
  CommandScript own({});
  world.inputBinding = binding;
  world.aiController = ai;
  world.specialAiController = special;
  Character* player = AddCharacterAt(world, kUnit, 0, Sided(2), 4);
  Character* double_of_player = AddCharacterAt(world, kUnit, 0, Sided(0), 6);
  Character* side = AddCharacterAt(world, kUnit, 0, Sided(0));
  Character* none = AddCharacterAt(world, kUnit, 0, Sided(-1));
  Character* linked = AddCharacterAt(world, kUnit, 0, Sided(0));
  // This link is made before the linking pass, which must leave it alone even though side index 0
  // would otherwise earn the shared ai controller.
  linked->SetTimeOrLink(&own);
  EXPECT_EQ(world.GetValueForCharacterMode(player), binding) << "kind 4 before its side index";
  EXPECT_EQ(world.GetValueForCharacterMode(double_of_player), special);
  EXPECT_EQ(world.GetValueForCharacterMode(side), ai);
  EXPECT_EQ(world.GetValueForCharacterMode(none), nullptr);
  world.LinkCharactersToControllers();
  EXPECT_EQ(player->link(), binding);
  EXPECT_EQ(double_of_player->link(), special);
  EXPECT_EQ(side->link(), ai);
  EXPECT_EQ(none->link(), nullptr);
  EXPECT_EQ(linked->link(), &own);
  // Detaching clears every link, including the one set by hand. That script is a local, while the
  // world belongs to the fixture and outlives it.
  world.DetachType3Characters();
  for (Character* c : {player, double_of_player, side, linked}) EXPECT_EQ(c->link(), nullptr);
  world.timeScale = 0.25f;
  world.ResetTimeScale();
  EXPECT_EQ(world.actionTimeScale(), 1.0f);
}

}  // namespace
}  // namespace character_test
