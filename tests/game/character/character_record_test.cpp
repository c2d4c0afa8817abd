// A character made from its object record.
#include <gtest/gtest.h>

#include <cstring>

#include "game/data/data_fault_control.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/render/frame_tree.h"
#include "game/render/model/character_model.h"
#include "game/render/scene/scene_renderer.h"
#include "game/services/progress_data.h"
#include "platform/sdk/gfxutil/gfxutil_anim.h"
#include "tests/game/character/character_fixture.h"

namespace character_test {
namespace {

// Builds characters from in-memory records inside a test world and checks the fields, model state
// and actions that come out. Most tests start the world with StartCharacters, adjust the level,
// progress or archive data, and then add characters with AddCharacterAt, giving a record and a
// kind. Two tests take other ways in: one loads a packed part through the level loader, and one
// calls Read on a byte stream to see it refuse bad data. World inputs such as the setting words,
// the level index and the progress table have to be in place before the character is added,
// because its health and flags are worked out from them at that moment.
class CharacterRecordTest : public CharacterTest {};

// The name must belong to the model's frames, since the result of the search is dereferenced at
// once.
bool FrameShown(Character& c, const char* name) { return c.model->FindFrame(name)->visible != 0; }

// The world is null here, so the initial values may not depend on one.
TEST(CharacterConstructionTest, EveryFieldStartsAtItsInitialValue) {
  Character c(5, nullptr);
  EXPECT_EQ(c.typeCode, 5);
  EXPECT_EQ(c.flags, kEntityInteractionTarget | kEntityInteractionInitiator);
  EXPECT_EQ(c.health, 1);
  // In these fields -1 means nothing is set. For the action and command fields 0 could not say
  // that, because action 0 and command 0 are real.
  for (int32_t v : {c.markedAction, c.queuedAction, c.skipFrom, c.timedMoveSteps, c.loopSoundCountdown, c.engageStep,
                    c.bufferedCommand, c.timedCommand, c.skippedTransition, c.timedSoundNumber, c.timedSoundStart,
                    c.namedModelAnimation, c.flashFrame}) {
    EXPECT_EQ(v, -1);
  }
  EXPECT_EQ(c.edgeStepFlag, 1);
  EXPECT_EQ(c.freshFlag, 1);
  for (int32_t v : {c.kind, c.maxHealth, c.side, c.velocityX, c.timedMoveStartX, c.timedMoveStartY, c.referenceOffsetX,
                    c.bodyBoxLeft, c.bodyBoxTop, c.feetBoxRight, c.effectSteps, c.exchangeState, c.followUpEntries,
                    c.hitsTaken, c.strikeHits, c.obstacleX, c.surfaceY, c.contactPush}) {
    EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(c.displaySwitch, 0);
  EXPECT_EQ(c.supported, 0);
  // Exact comparison of floats is fine here, as the constant is stored and not computed.
  for (float v : c.attachmentSegment) EXPECT_EQ(v, guest_data::kRestValue);
  EXPECT_EQ(c.registry, nullptr);
  // Without a registry nothing is current.
  EXPECT_EQ(c.GetCurrentActionId(), -1);
  // The id and the variant answer -1, as 0 would be a real action, while the count and the state
  // flag answer 0.
  EXPECT_EQ(c.GetCurrentActionVariant(), -1);
  EXPECT_EQ(c.GetActionStepCount(), 0);
  EXPECT_EQ(c.HasAuxState(), 0);
}

TEST_F(CharacterRecordTest, TheRecordsWordsBecomeFacingHealthSideAndVisibility) {
  World& world = StartCharacters();
  // A nonzero setting makes its addition to the table value visible: without it, the side 3 case
  // would be short by 5.
  world.levelInfo->settingWords[0] = 5;  // the level's side-health value
  struct Case {
    const char* what;
    int32_t kind;
    CharacterRecord record;
    int32_t facing, max_health, health, side_index, side, visible, shown, start_hidden, kind_after;
  };
  // Sets four words and leaves the rest of the record at its defaults.
  auto record = [](uint32_t facing, int32_t health, int32_t side, int32_t visibility) {
    CharacterRecord r;
    r.facing = facing;
    r.health = health;
    r.side = side;
    r.visibility = visibility;
    return r;
  };
  // A positive side is one-based: side 3 gives index 3 - 1 = 2 and side +1, and the table entry
  // plus the setting replaces the record's health of 3. A side of 0 or below is kept as the index
  // and gives only its sign. A maximum of 0 or less still starts the character with 2 health
  // points. Visibility 0 clears visible but leaves shown at 1; only the negative value clears both
  // and sets startHidden.
  const Case cases[] = {
      {"facing word 0, no side", 3, record(0, 3, 0, 1), -1, 3, 3, 0, 0, 1, 1, 0, 3},
      {"side 3: index 2 on side +1, health from the table", 3, record(7, 3, 3, 1), 1, guest_data::kSideHealthTable[2] + 5,
       guest_data::kSideHealthTable[2] + 5, 2, 1, 1, 1, 0, 3},
      {"side 3 with a negative health value keeps it", 3, record(1, -4, 3, 0), 1, -4, 2, 2, 1, 0, 1, 0, 3},
      {"side -2", 3, record(1, 6, -2, 1), 1, 6, 6, -2, -1, 1, 1, 0, 3},
      {"health 0 gives 2 and never loses any", 3, record(1, 0, -1, 1), 1, 0, 2, -1, -1, 1, 1, 0, 3},
      {"a negative visibility hides it from the start", 3, record(1, 2, -1, -1), 1, 2, 2, -1, -1, 0, 0, 1, 3},
      {"kind 6 with a negative side becomes kind 3", 6, record(1, 2, -1, 1), 1, 2, 2, -1, -1, 1, 1, 0, 3},
      {"kind 6 with side 0 stays kind 6", 6, record(1, 2, 0, 1), 1, 2, 2, 0, 0, 1, 1, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Character* ch = AddCharacterAt(world, kUnit, 0, c.record, c.kind);
    EXPECT_EQ(ch->typeCode, kCharacterTypeCode);
    EXPECT_EQ(ch->kind, c.kind_after);
    EXPECT_EQ(ch->facing, c.facing);
    EXPECT_EQ(ch->maxHealth, c.max_health);
    EXPECT_EQ(ch->health, c.health);
    EXPECT_EQ(ch->sideIndex, c.side_index);
    EXPECT_EQ(ch->side, c.side);
    EXPECT_EQ(ch->visible, c.visible);
    EXPECT_EQ(ch->shown, c.shown);
    EXPECT_EQ(ch->startHidden, c.start_hidden);
    // The record's size is replaced by the character's own.
    EXPECT_EQ(ch->w, 0x28F);
    EXPECT_EQ(ch->h, 0x16666);
    // The constructor leaves this at 0, so the 1 comes from building the character from its
    // record.
    EXPECT_EQ(ch->supported, 1);
    // Action 0 is already current here, before the first Update.
    EXPECT_EQ(ch->GetCurrentActionId(), 0);
    EXPECT_EQ(ch->flags, kEntityInteractionTarget | kEntityInteractionInitiator);
  }
  // Covers the whole loop: no side used above, negative ones included, may be reported as lying
  // outside the health table.
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

// Textures are taken in the pairs (0,1), (2,3) and (4,5), with -1 for no file. One pair with both
// ids is enough for a texture set; ids spread over different pairs give none.
TEST_F(CharacterRecordTest, TexturesFramesAndTheSideMarkFollowTheRecord) {
  World& world = StartCharacters([](archive_builder::ArchiveBuilder& b) {
    for (const char* name : {"a.dds", "b.dds"}) b.Add(name, model_files::OpaqueDds(), archive_builder::kStored, 7);
  });
  const int32_t a = Id("a.dds");
  const int32_t b = Id("b.dds");
  CharacterRecord r = PlainRecord();
  r.textures[1] = a;  // (-1, a): no pair is complete
  // Slots 1 and 2 are neighbours but belong to different pairs, so two ids still make no set.
  r.textures[2] = b;
  Character* none = AddCharacterAt(world, kUnit, 0, r);
  EXPECT_EQ(none->recordTextureSet, nullptr);
  EXPECT_EQ(none->model->drawParam, nullptr);

  // Id 0 is a file id like any other: (0, a) is a complete pair.
  CharacterRecord first_file = PlainRecord();
  first_file.textures[0] = 0;
  first_file.textures[1] = a;
  EXPECT_NE(AddCharacterAt(world, kUnit, 0, first_file)->recordTextureSet, nullptr);

  // Slots 1 and 2 still hold a and b from above, so the first two pairs stay half filled and the
  // result depends on slots 4 and 5 alone.
  r.textures[0] = -1;
  r.textures[4] = a;
  r.textures[5] = b;  // the third pair is complete
  // The list is split at commas, and a trailing star matches by prefix: "He*" hides Head and Heel
  // but not Hand.
  r.hiddenFrames = "Foot,He*";
  r.side = 2;  // a side index, with the option set: every action gets the side mark
  r.option = 1;
  Character* some = AddCharacterAt(world, kUnit, 0, r);
  ASSERT_NE(some->recordTextureSet, nullptr);
  // The model draws with the record's set itself, not with another one; the casts compare plain
  // addresses.
  EXPECT_EQ(static_cast<const void*>(some->model->drawParam), static_cast<const void*>(some->recordTextureSet));
  EXPECT_NE(some->recordTextureSet->slots[4], nullptr);
  EXPECT_NE(some->recordTextureSet->slots[5], nullptr);
  EXPECT_FALSE(FrameShown(*some, "Foot"));
  EXPECT_FALSE(FrameShown(*some, "Head"));
  EXPECT_FALSE(FrameShown(*some, "Heel"));
  EXPECT_TRUE(FrameShown(*some, "Hand"));
  EXPECT_TRUE(FrameShown(*some, "Body"));
  for (int id = 0; id < kActionCount; ++id) EXPECT_NE(some->registry->GetAction(id)->flags & kActionSideMark, 0u) << id;
  // The mark on one character's actions does not reach another's, so the registries do not share
  // these flags.
  EXPECT_EQ(none->registry->GetAction(0)->flags & kActionSideMark, 0u);
  EXPECT_TRUE(FrameShown(*none, "Foot"));

  // The attachment is bound to its frame and shown with the option, while the character is shown.
  EXPECT_EQ(some->attachmentBound, 1);
  ASSERT_NE(some->attachment1, nullptr);
  EXPECT_EQ(some->attachment1->visible, 1);
  EXPECT_EQ(none->attachment1->visible, 0) << "no option";
  CharacterRecord hidden = r;
  // It has to be negative: a visibility of 0 would leave shown at 1 and so would not test this
  // case.
  hidden.visibility = -1;
  Character* unseen = AddCharacterAt(world, kUnit, 0, hidden);
  EXPECT_EQ(unseen->attachmentBound, 1);
  EXPECT_EQ(unseen->attachment1->visible, 0) << "not shown";

  // The trail model is the scene's, as are the render objects.
  SceneRenderer* scene = world.GetDrawList();
  bool listed = false;
  // The place in the draw list is not fixed, so the whole list is searched for the address.
  for (int32_t i = 0; i < scene->drawableCount; ++i) listed |= scene->drawables[i] == some->characterModel;
  EXPECT_TRUE(listed);
  EXPECT_EQ(some->firstRenderObject, some->model);
  EXPECT_EQ(some->handFrame, some->model->FindFrame(guest_data::kHandFrameName));
}

TEST_F(CharacterRecordTest, KindsSetUpTheirOwnParts) {
  World& world = StartCharacters();
  world.levelInfo->index = 1;
  ProgressData progress;
  // Column 5 of the rows that count is added to the player's maximum health.
  progress.table[0][5] = 2;
  progress.table[1][0] = 1;  // a row whose column 0 is 1 does not count
  progress.table[1][5] = 7;
  world.progress = &progress;

  CharacterRecord hidden = PlainRecord();
  // With 0 the character is not visible, which makes kind 7 begin in action 190 instead of 0.
  hidden.visibility = 0;
  EXPECT_EQ(AddCharacterAt(world, 0, 0, hidden, 7)->GetCurrentActionId(), 190);
  EXPECT_EQ(AddCharacterAt(world, 0, 0, PlainRecord(), 7)->GetCurrentActionId(), 0);

  Character* player = AddCharacterAt(world, 0, 0, PlainRecord(), 4);
  // The record's 3 plus 2 from row 0. Had row 1 counted as well, this would be 3 + 2 + 7 = 12.
  EXPECT_EQ(player->maxHealth, 3 + 2);
  EXPECT_EQ(player->health, 5);
  EXPECT_EQ(player->levelOneFlag, 1);
  // Read when a character is built, so this affects the ones added from here on.
  world.levelInfo->index = 2;
  EXPECT_EQ(AddCharacterAt(world, 0, 0, PlainRecord(), 4)->levelOneFlag, 0);
  EXPECT_EQ(AddCharacterAt(world, 0, 0, PlainRecord(), 3)->levelOneFlag, 0);
  // The table is a local of this test and the world holds just its address, so the pointer is
  // taken back.
  world.progress = nullptr;

  Character* big = AddCharacterAt(world, 0, 0, PlainRecord(), 10);
  EXPECT_FLOAT_EQ(big->model->scale.x, guest_data::kModelScaleKind10);
  EXPECT_FLOAT_EQ(big->model->scale.z, guest_data::kModelScaleKind10);
  // A new scale must leave the matrix marked as not valid, so that it is rebuilt with the scale in
  // it.
  EXPECT_EQ(big->model->matrixValid, 0);

  CharacterRecord sided = PlainRecord();
  // On another kind this would give index 3 and side +1; kind 14 has to discard it.
  sided.side = 4;
  Character* companion = AddCharacterAt(world, 0, 0, sided, 14);
  EXPECT_STREQ(companion->name, guest_data::kCompanionName);
  EXPECT_EQ(companion->sideIndex, 0);
  EXPECT_EQ(companion->side, 0);
  // The constructor sets both interaction flags; this kind gives up being a target and stays an
  // initiator.
  EXPECT_EQ(companion->flags, kEntityInteractionInitiator);
  // The mask checks two bits at once: 0x100 must be set and 0x20 clear.
  EXPECT_EQ(companion->model->renderFlags & 0x120u, 0x100u);
  EXPECT_FLOAT_EQ(companion->model->targetOpacity, guest_data::kRestValue);
  EXPECT_FLOAT_EQ(companion->model->tint.w, guest_data::kCompanionTint[3]);
  ASSERT_NE(companion->attachment1, nullptr);
  EXPECT_EQ(companion->attachment1->renderFlags & 0x2120u, 0x2100u);
}

TEST_F(CharacterRecordTest, ThePlayersRecordAlsoMakesItsCompanionThroughTheLoader) {
  // The callback uses runner_id_ while the archive is being filled, so the id must be known by
  // then.
  World& world = StartCharacters([this](archive_builder::ArchiveBuilder& b) {
    b.Add(character_files::kSampleCharacterPartName, character_files::SampleCharacterPart(runner_id_),
          archive_builder::kStored, 7);
  });
  // Entities already in the level do not matter, since the new ones are found relative to this
  // count: the player first, its companion right after.
  const int32_t before = world.level->entityCount;
  ASSERT_TRUE(LoadLevelEntities(world.level, Id(character_files::kSampleCharacterPartName), 0));
  ASSERT_EQ(world.level->entityCount, before + 2);
  auto* player = static_cast<Character*>(world.level->entities[before]);
  auto* companion = static_cast<Character*>(world.level->entities[before + 1]);
  EXPECT_STREQ(player->name, "hero");
  EXPECT_EQ(player->kind, 4);
  EXPECT_EQ(player->modelFileId, runner_id_);
  EXPECT_STREQ(companion->name, guest_data::kCompanionName);
  EXPECT_EQ(companion->kind, 14);
  EXPECT_EQ(companion->x, player->x);
  EXPECT_EQ(companion->typeCode, kCharacterTypeCode);
  FinishLevel(world);
  EXPECT_EQ(world.FindPlayerCharacter(), player);
  EXPECT_STREQ(player->region->name, "room_a");
}

TEST_F(CharacterRecordTest, ASideBeyondTheTableOrACutRecordIsADataFaultNamingTheFile) {
  World& world = StartCharacters();
  struct Case {
    const char* what;
    CharacterRecord record;
    size_t cut;  // bytes left off the end
    const char* fault;
  };
  CharacterRecord far_side = PlainRecord();
  // The index is the side less one, so this side gives an index equal to the table's size, the
  // first one past its end.
  far_side.side = static_cast<int32_t>(std::size(guest_data::kSideHealthTable)) + 1;
  CharacterRecord frames = PlainRecord();
  frames.hiddenFrames = "Head";
  // Cuts are counted from the end of the record. If a field is ever added after the frame list,
  // the cut of 14 must grow with it to still land inside the list.
  const Case cases[] = {
      {"side beyond the table", far_side, 0, "side-health table"},
      {"cut in the frame list", frames, 14, "hidden frames"},
      {"cut in the last word", PlainRecord(), 2, "ends inside a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case must see its own fault, not one left by the case before.
    data_fault_control::ResetFaults();
    character_files::Bytes bytes =
        character_files::CharacterRecordBytes({"bad", 0, 0, 0, kUnit, kUnit, kUnit, ""}, Id(character_files::kRunnerModelName), c.record);
    bytes.resize(bytes.size() - c.cut);
    MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    // The fault text has to contain this name, so that a bad record can be traced to its file.
    stream.set_source_name("level.obj");
    // Made directly rather than through AddCharacterAt, so that the result of Read can be checked.
    Character ch(3, &world);
    EXPECT_FALSE(ch.Read(stream));
    ExpectFault("level.obj", c.fault);
    EXPECT_EQ(ch.registry, nullptr) << "nothing is built from a record that did not read";
  }
  // A side value at the table's end is still inside it.
  CharacterRecord last = PlainRecord();
  last.side = static_cast<int32_t>(std::size(guest_data::kSideHealthTable));
  data_fault_control::ResetFaults();
  Character* c = AddCharacterAt(world, 0, 0, last);
  // The index is the last entry. No setting word was given in this test, so nothing is added to
  // it.
  EXPECT_EQ(c->maxHealth, guest_data::kSideHealthTable[std::size(guest_data::kSideHealthTable) - 1]);
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

}  // namespace
}  // namespace character_test
