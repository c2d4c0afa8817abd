/*
 * Checks how a level is built from a part file and how the passes over its entities behave
 * afterwards. Records are put together in memory, packed into an archive as "test.obj" and loaded
 * one object index at a time, and FinishLoading then sets up indexes, links and type lists.
 * Recording entities stand in for real classes and log the calls they get, so the order of calls
 * can be compared as text. Tests that run several load cases in one body reset the fixture by hand
 * between them.
 */
#include "game/world/level.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/world/camera.h"
#include "game/world/solid_block.h"
#include "tests/game/world/world_fixture.h"

namespace {

using level_files::Object;
using level_files::PartFileBytes;
using level_files::Record;
using level_files::RecordBytes;
using level_files::RegionRecordBytes;
using world_test::RecordingEntity;

// One world unit in 16.16 fixed point, so -U / 2 is minus half a unit.
constexpr int32_t U = 0x10000;

// The defaults give a box of one unit a side with no link; the depth is one unit for every box,
// and fields not set here keep the record's own defaults.
Record Box(const std::string& name, int32_t x, int32_t y, int32_t w = U, int32_t h = U, const std::string& link = "") {
  Record r;
  r.name = name;
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  r.d = U;
  r.link = link;
  return r;
}

class LevelTest : public world_test::WorldTest {
 protected:
  // The engine with the part file "test.obj" holding these objects, and an empty level in a world.
  Level& StartWith(const std::vector<Object>& objects) {
    return StartWithBytes(PartFileBytes(objects));
  }
  // Takes raw bytes so that a test can damage a file that PartFileBytes built correctly. The world
  // must exist before the level, which is built with a pointer to it.
  Level& StartWithBytes(const archive_builder::Bytes& part) {
    StartWorld([&](archive_builder::ArchiveBuilder& b) { b.Add("test.obj", part, archive_builder::kStored, 7); });
    World& world = MakeWorld();
    world.level = new Level(&world);
    return *world.level;
  }
  // Every object of "test.obj"; false at the first fault.
  bool LoadAll(Level& level) {
    // The part file opens with its object count. Indexes go up from 0 without gaps because the
    // level holds its object stream open from one call to the next.
    const int32_t file = Id("test.obj");
    const int32_t count = static_cast<int32_t>(ReadFirstU32OfFile(file));
    for (int32_t i = 0; i < count; ++i) {
      if (!LoadLevelEntities(&level, file, i)) return false;
    }
    return true;
  }
  // The cast is unchecked: use it only for an index whose type code was registered with
  // RecordingEntity.
  static RecordingEntity& At(Level& level, int i) { return *static_cast<RecordingEntity*>(level.entities[i]); }
};

TEST_F(LevelTest, EntitiesAreMadeByTypeCodeInFileOrderWithTheirRecords) {
  RegisterEntityType(5, &MakeEntity<RecordingEntity>);
  Level& level = StartWith({{0, RecordBytes(Box("marker", 3 * U, -U / 2))},
                            {1, RegionRecordBytes(Box("room", 2 * U, 2 * U, 4 * U, 2 * U))},
                            {5, RecordBytes(Box("guard", -U, 0, U, 2 * U, "room"))}});
  ASSERT_TRUE(LoadAll(level));
  ASSERT_EQ(level.entityCount, 3);
  EXPECT_EQ(level.objectStream, nullptr);  // the last object closed the file
  EXPECT_EQ(level.objectCount, 0);
  EXPECT_STREQ(level.entities[0]->name, "marker");
  EXPECT_EQ(level.entities[0]->typeCode, 0);
  EXPECT_EQ(level.entities[0]->y, -U / 2);
  // The region's record gives its centre; it is registered in the collision map, with its two walls.
  auto* room = dynamic_cast<SolidBlock*>(level.entities[1]);
  ASSERT_NE(room, nullptr);
  // The centre and size become a lower corner: x is 2 * U - 4 * U / 2 = 0 and y is 2 * U - 2 * U /
  // 2 = U. The walls then stand at 0 and 0 + 4 * U.
  EXPECT_EQ(room->x, 0);
  EXPECT_EQ(room->y, U);
  EXPECT_EQ(room->solidIndex, 0);
  EXPECT_EQ(world_->collisionMap->solids[0], room);
  EXPECT_EQ(world_->collisionMap->blocks[room->leftWall].key, 0);
  EXPECT_EQ(world_->collisionMap->blocks[room->rightWall].key, 4 * U);
  EXPECT_EQ(world_->collisionMap->IsBlockEnabled(room->leftWall), 0);
  room->SetLeftWallEnabled(1);
  EXPECT_EQ(world_->collisionMap->IsBlockEnabled(room->leftWall), 1);
  EXPECT_STREQ(At(level, 2).linkName, "room");
  EXPECT_EQ(level.typeCounts[0] + level.typeCounts[1] + level.typeCounts[5], 3);

  // The type lists are checked only after this call, while the type counts are already right
  // during loading. A code without entities keeps a null list, so its count has to be looked at
  // before its list.
  level.FinishLoading();
  // Each entity's index, then its link resolution, in level order; the guard's region is found at once.
  EXPECT_EQ(At(level, 2).calls, (std::vector<std::string>{"resolve 2"}));
  EXPECT_EQ(At(level, 2).linkedEntity, room);
  EXPECT_EQ(level.entities[0]->levelIndex, 0);
  EXPECT_EQ(level.entities[2]->region, room);
  EXPECT_EQ(level.entities[0]->flags, kEntityRenderChanged | kEntityTrackRegion);
  ASSERT_EQ(level.typeCounts[5], 1);
  EXPECT_EQ(level.typeLists[5][0], level.entities[2]);
  EXPECT_EQ(level.typeLists[2], nullptr);
}

// One object of code 4 makes two entities, of codes 4 and 14, from the same record. Equal read_at
// values show that the second starts reading where the first did, and "after" at index 2 shows
// that the next object is still found correctly.
TEST_F(LevelTest, ThePlayersRecordAlsoYieldsItsCompanion) {
  RegisterEntityType(4, &MakeEntity<RecordingEntity>);
  RegisterEntityType(14, &MakeEntity<RecordingEntity>);
  Level& level = StartWith({{4, RecordBytes(Box("hero", U, U))}, {0, RecordBytes(Box("after", 0, 0))}});
  ASSERT_TRUE(LoadAll(level));
  ASSERT_EQ(level.entityCount, 3);
  EXPECT_EQ(level.entities[0]->typeCode, 4);
  EXPECT_EQ(level.entities[1]->typeCode, 14);
  EXPECT_STREQ(level.entities[1]->name, "hero");
  EXPECT_EQ(At(level, 0).read_at, At(level, 1).read_at);
  EXPECT_STREQ(level.entities[2]->name, "after");
}

// Codes 5 to 13 are checked for their class name only, in the loop after the table; the rows also
// check whether a factory is registered.
TEST_F(LevelTest, EveryTypeCodeOfTheTableMapsToItsClassOrIsRefused) {
  struct Case {
    int32_t code;
    const char* class_name;  // null: the table has none
    bool built;
  };
  const Case cases[] = {{0, "Entity", true},
                        {1, "SolidBlock", true},
                        {2, nullptr, false},
                        {3, "Character", true},
                        {4, "Character", true},
                        {14, "Character", true},
                        {15, "SwitchableBlockObject", true},
                        {16, "TriggerSwitch", true},
                        {17, "TrapDoor", true},
                        {18, "FallingBlock", true},
                        {19, "SwitchedFallingBlock", true},
                        {20, "HiddenFallingBlock", true},
                        {21, "StrikeTrap", true},
                        {22, "PickupItem", true},
                        {23, "AttachmentPickup", true},
                        {24, "RisingBarrier", true},
                        {25, "LevelObject25", true},
                        {26, "LevelObject26", true},
                        {27, "LevelObject27", true},
                        {28, "LevelObject28", true},
                        {29, "ShowLink", true},
                        {30, "FrameEffectObject", true},
                        {31, "ReflectionGate", true},
                        {32, "FrameEffectObject", true},
                        {33, nullptr, false},
                        {34, nullptr, false},
                        {35, "AmbientSoundSource", true},
                        {36, "AmbientSoundSource", true},
                        {37, "LevelObject37", true},
                        {38, "Waypoint", true},
                        {39, "CameraShotObject", true},
                        {40, nullptr, false},
                        {63, nullptr, false},
                        {64, nullptr, false},
                        {-1, nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    if (c.class_name == nullptr) {
      EXPECT_EQ(EntityTypeClassName(c.code), nullptr);
    } else {
      EXPECT_STREQ(EntityTypeClassName(c.code), c.class_name);
    }
    EXPECT_EQ(FindEntityType(c.code) != nullptr, c.built);
  }
  for (int32_t code = 3; code <= 13; ++code) EXPECT_STREQ(EntityTypeClassName(code), "Character");

  // The loader refuses what it cannot make, naming the file and the code.
  struct Refusal {
    // Unsigned, as the fault text prints it: the code that the table above holds as -1 appears
    // here as 4294967295.
    uint32_t code;
    const char* fault;
  };
  const Refusal refusals[] = {{2, "type code 2, which names no class"},
                              {25, "type code 25 (LevelObject25), whose class is not built"},
                              {40, "type code 40, which names no class"},
                              {0xFFFFFFFF, "type code 4294967295, which names no class"}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.code);
    // Four loads share this test body, so each gets a fresh world and an empty level. The
    // registration for code 25 has to follow SetUp to hold for its case.
    TearDown();
    SetUp();
    // A class that is built elsewhere meanwhile is taken out again for the case.
    if (r.code == 25) RegisterEntityType(25, nullptr);
    // The bad object stands between two good ones: the first stays in the level, so the count is
    // 1, and the third must not be reached.
    Level& level = StartWith({{0, RecordBytes(Box("first", 0, 0))}, {r.code, RecordBytes(Box("x", 0, 0))},
                              {0, RecordBytes(Box("never", 0, 0))}});
    EXPECT_FALSE(LoadAll(level));
    ExpectFault("test.obj", std::string("object 1 has ") + r.fault);
    EXPECT_EQ(level.entityCount, 1);
    EXPECT_EQ(level.objectStream, nullptr);
    // Object 2 is well formed, yet it is refused: a failed load cannot be picked up again at a
    // later index.
    EXPECT_FALSE(LoadLevelEntities(&level, Id("test.obj"), 2));
  }
  // A code registered later is made like the others; the companion's class is needed for code 4.
  TearDown();
  SetUp();
  RegisterEntityType(4, &MakeEntity<RecordingEntity>);
  // Registering null takes the factory away. The fault names code 4, the code in the file,
  // although the class that is lacking is that of code 14.
  RegisterEntityType(14, nullptr);
  Level& level = StartWith({{4, RecordBytes(Box("hero", 0, 0))}});
  EXPECT_FALSE(LoadAll(level));
  ExpectFault("test.obj", "type code 4 (Character), whose class is not built");
}

TEST_F(LevelTest, MalformedPartFilesAreDataFaultsNamingTheFile) {
  const archive_builder::Bytes good = PartFileBytes({{0, RecordBytes(Box("a_long_name", 0, 0))}});
  archive_builder::Bytes long_name = good;
  // The count takes bytes 0 to 3 and the type code bytes 4 to 7, so the first object's name length
  // is at byte 8.
  long_name[8] = 200;  // the name length
  Record bad_link = Box("two", 0, 0, U, U, "abc");
  archive_builder::Bytes cut_link = PartFileBytes({{0, RecordBytes(bad_link)}});
  // The link closes the record, so the two lost bytes come out of it while its stored length still
  // says 3.
  cut_link.resize(cut_link.size() - 2);
  // One object of 56 bytes: a second needs at least 30 more.
  archive_builder::Bytes too_many = PartFileBytes({{0, RecordBytes(Box(std::string(26, 'n'), 0, 0))}});
  // Byte 0 is the low byte of the count. Without its 26 letters of name the object takes 30 bytes,
  // so two objects need at least 60, and only 56 are there.
  too_many[0] = 2;
  struct Case {
    const char* what;
    archive_builder::Bytes bytes;
    const char* fault;
  };
  // The 513 objects are all present, so that case fails on the level's limit of 512 and not for
  // lack of data.
  const Case cases[] = {
      {"no count", {1, 0}, "no object count"},
      {"a count beyond the data", too_many, "2 objects"},
      {"a count beyond the level", PartFileBytes(std::vector<Object>(513, {0, RecordBytes(Box("m", 0, 0))})),
       "513 objects"},
      {"a record cut in its box", archive_builder::Bytes(good.begin(), good.end() - 6), "ends inside its box"},
      {"a name of 128 or more", long_name, "a name length of 128 or more"},
      {"a link cut short", cut_link, "link name of object \"two\" runs past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Level& level = StartWithBytes(c.bytes);
    const int32_t file = Id("test.obj");
    // Both count cases hold a sound object 0. An entity count of 0 at the end therefore shows that
    // the count is judged before the first object is made.
    bool ok = LoadLevelEntities(&level, file, 0);
    if (ok) ok = LoadLevelEntities(&level, file, 1);
    EXPECT_FALSE(ok);
    ExpectFault("test.obj", c.fault);
    EXPECT_EQ(level.objectStream, nullptr);
    EXPECT_EQ(level.entityCount, 0);
  }
}

TEST_F(LevelTest, TheLevelAndTheCollisionMapRefuseWhatTheyCannotHold) {
  // 512 entities in two files, then one more; 50 regions, then one more.
  std::vector<Object> markers(kLevelEntityCapacity, {0, RecordBytes(Box("m", 0, 0))});
  Level& level = StartWith(markers);
  ASSERT_TRUE(LoadAll(level));
  ASSERT_EQ(level.entityCount, kLevelEntityCapacity);
  // It lives on the stack, which works only because the level refuses it: an entity that was taken
  // in would be destroyed by DestroyEntities.
  Entity extra(0, world_.get());
  EXPECT_FALSE(level.AddEntity(&extra));
  EXPECT_EQ(level.entityCount, kLevelEntityCapacity);
  level.DestroyEntities();
  // A type code outside the 64 lists is refused too.
  for (int32_t code : {-1, kEntityTypeCodeCount}) {
    Entity odd(code, world_.get());
    EXPECT_FALSE(level.AddEntity(&odd)) << code;
  }
  EXPECT_EQ(level.entityCount, 0);
  // DestroyEntities leaves the level empty but usable, so the same file fills it a second time.
  ASSERT_TRUE(LoadAll(level));
  EXPECT_FALSE(LoadLevelEntities(&level, Id("test.obj"), 0));
  ExpectFault("test.obj", "object 0 (type code 0) would be past the 512 entities");

  TearDown();
  SetUp();
  // The level has room for 512 entities, so the limit met here is the collision map's. Objects 0
  // to 49 fill it, and object 50 must be left in neither the map nor the level.
  std::vector<Object> regions(kCollisionSolidCapacity + 1, {1, RegionRecordBytes(Box("r", 0, 0))});
  Level& regioned = StartWith(regions);
  EXPECT_FALSE(LoadAll(regioned));
  ExpectFault("test.obj", "object 50 (\"r\", type code 1) finds no room");
  EXPECT_EQ(regioned.entityCount, kCollisionSolidCapacity);
  EXPECT_EQ(world_->collisionMap->solidCount, kCollisionSolidCapacity);
}

class LevelPassTest : public LevelTest {
 protected:
  // Three recording entities a, b, c (a and c initiators, b a target) and a camera whose region holds a.
  void SetUp() override {
    LevelTest::SetUp();
    RegisterEntityType(5, &MakeEntity<RecordingEntity>);
    // The regions span -2 * U to 2 * U and 38 * U to 42 * U, so a is in the first and b and c are
    // in the second. They take indexes 0 and 1, which puts the recording entities at 2 to 4.
    Level& level = StartWith({{1, RegionRecordBytes(Box("near", 0, 0, 4 * U, 4 * U))},
                              {1, RegionRecordBytes(Box("far", 40 * U, 0, 4 * U, 4 * U))},
                              {5, RecordBytes(Box("a", 0, 0))},
                              {5, RecordBytes(Box("b", 40 * U, 0))},
                              {5, RecordBytes(Box("c", 40 * U, 0))}});
    ASSERT_TRUE(LoadAll(level));
    level.FinishLoading();
    a_ = &At(level, 2);
    b_ = &At(level, 3);
    c_ = &At(level, 4);
    world_->camera = new Camera(world_.get());
    world_->camera->region = level.entities[0];
    // FinishLoading has already logged a link resolution on each, which would spoil the exact
    // comparisons in the tests.
    for (RecordingEntity* e : {a_, b_, c_}) e->calls.clear();
  }
  RecordingEntity* a_ = nullptr;
  RecordingEntity* b_ = nullptr;
  RecordingEntity* c_ = nullptr;
};

TEST_F(LevelPassTest, UpdatesSkipNearCameraEntitiesOutsideTheCameraRegion) {
  // The assignment replaces all flags. c keeps those from loading, without this bit, and so is
  // updated although it stands as far from the camera as b.
  a_->flags = kEntityNearCameraOnly;
  b_->flags = kEntityNearCameraOnly;
  world_->level->UpdateEntities();
  EXPECT_EQ(a_->calls, (std::vector<std::string>{"update"}));
  EXPECT_TRUE(b_->calls.empty());
  EXPECT_EQ(c_->calls, (std::vector<std::string>{"update"}));
  // No camera region: nothing is near it.
  world_->camera->region = nullptr;
  world_->level->UpdateEntities();
  EXPECT_EQ(a_->calls.size(), 1u);
}

TEST_F(LevelPassTest, EachInitiatorIsHandedToEveryOtherTarget) {
  constexpr uint32_t kInitiator = kEntityInteractionTarget | kEntityInteractionInitiator;
  a_->flags = kInitiator;
  b_->flags = kEntityInteractionTarget;
  c_->flags = kEntityInteractionInitiator;  // without the target bit it neither acts nor is acted on
  world_->level->InteractEntities();
  EXPECT_TRUE(a_->calls.empty());
  EXPECT_EQ(b_->calls, (std::vector<std::string>{"interact a"}));
  EXPECT_TRUE(c_->calls.empty());
  // With two initiators and three targets there are four calls: a to b, a to c, c to a and c to b.
  // None is handed to itself, and b hears from a first because a comes first in the level.
  c_->flags = kInitiator;
  b_->calls.clear();
  world_->level->InteractEntities();
  EXPECT_EQ(a_->calls, (std::vector<std::string>{"interact c"}));
  EXPECT_EQ(b_->calls, (std::vector<std::string>{"interact a", "interact c"}));
  EXPECT_EQ(c_->calls, (std::vector<std::string>{"interact a"}));
}

TEST_F(LevelPassTest, TheRenderPassUpdatesVisibilityOnceAfterAChange) {
  // Loading leaves the render-changed flag set, so the first pass updates visibility before it
  // syncs; the pass clears the flag, and the next one only syncs.
  world_->level->DrawEntities(renderer_);
  EXPECT_EQ(a_->calls, (std::vector<std::string>{"visibility", "sync"}));
  world_->level->DrawEntities(renderer_);
  EXPECT_EQ(a_->calls, (std::vector<std::string>{"visibility", "sync", "sync"}));
  a_->SetOn(1);
  a_->SetOn(1);
  // Three calls were logged before. Two switches in a row add one visibility update and one sync,
  // which makes five.
  world_->level->SyncRenderObjects(renderer_);
  EXPECT_EQ(a_->calls.back(), "sync");
  EXPECT_EQ(a_->calls.size(), 5u);
  EXPECT_EQ(a_->flags & kEntityRenderChanged, 0u);

  world_->level->StopEntities();
  EXPECT_EQ(b_->calls.back(), "halt");
}

TEST_F(LevelPassTest, NamesAreFoundInLevelOrderAndStatesFollowOneAnother) {
  delete[] c_->name;  // an unnamed entity is skipped
  c_->name = nullptr;
  EXPECT_EQ(world_->level->FindEntityByName("c"), nullptr);
  delete[] b_->name;  // two of one name: the earlier is found
  // Names are arrays from new[], so the replacement has to be allocated the same way as the one
  // deleted.
  b_->name = new char[2]{'a', '\0'};
  EXPECT_EQ(world_->FindEntityByName("a"), a_);
  EXPECT_EQ(world_->FindEntityByName("A"), nullptr);
  EXPECT_EQ(world_->GetEntityByIndex(4), c_);
  EXPECT_EQ(world_->GetEntityByIndex(5), nullptr);
  EXPECT_EQ(world_->GetEntityByIndex(-1), nullptr);

  MemoryStream saved(kStreamReadWrite, 0, nullptr);
  world_->level->SaveEntityStates(saved);
  // Five entities of 26 bytes give 130, which leaves no room for a count or names: states can only
  // be read back into the same entities in the same order.
  EXPECT_EQ(saved.size(), 5 * 26);
  a_->x = 7 * U;
  c_->h = 9;
  // Saving left the position at the end. The checks below use the third and the last entity, so a
  // state read from the wrong offset would show.
  saved.Seek(0, kSeekSet);
  world_->level->LoadEntityStates(saved);
  EXPECT_EQ(a_->x, 0);
  EXPECT_EQ(c_->h, U);
}

}  // namespace
