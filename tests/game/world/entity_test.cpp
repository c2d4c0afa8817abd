/*
 * Entity is driven here at two levels: on its own with no world, and inside a loaded sample world.
 * The first part feeds built record bytes through Read and checks fields, destruction, box
 * arithmetic, flags, saved state and the sine curve. The second starts a world with two regions,
 * room_a and room_b, and a camera, then checks how entities find regions, fire links, pass
 * feedback on and drive their drawables. Region-dependent steps need ResolveLink,
 * ApplyPendingFlags or an assigned region first, because an entity starts with none. Several tests
 * build on state left by their own earlier lines, so the order of statements matters.
 */
#include "game/world/entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/framework/input_manager.h"
#include "game/render/model/animated_model.h"
#include "game/render/model/drawable.h"
#include "game/render/scene/scene_renderer.h"
#include "game/world/camera.h"
#include "game/world/mesh_entity.h"
#include "game/world/model_entity.h"
#include "game/world/solid_block.h"
#include "tests/game/data/game_folder.h"
#include "tests/game/world/world_fixture.h"

namespace {

using level_files::Record;
using world_test::RecordingEntity;

// 1.0 in 16.16 fixed point; U + U / 2 is 0x18000, or 1.5. A bare 1 is the smallest step, 1/65536,
// which the edge cases below use.
constexpr int32_t U = 0x10000;

// Fields other than the name keep the defaults of Record, for tests where the box and link do not
// matter.
Record Named(const char* name) {
  Record r;
  r.name = name;
  return r;
}

// An entity with this box (16.16) and no world.
struct BoxEntity : Entity {
  // z and d are left at the 0 the Entity constructor gives them; tests that need depth set them
  // afterwards.
  BoxEntity(int32_t bx, int32_t by, int32_t bw, int32_t bh) : Entity(0, nullptr) {
    x = bx;
    y = by;
    w = bw;
    h = bh;
  }
};

class EntityRecordTest : public data_test::GameFolderTest {
 protected:
  // The bytes are copied to a member so the buffer outlives the call and stream_ can still be
  // asked for its position afterwards. The source name is the one ExpectFault later looks for.
  bool ReadInto(Entity& entity, const archive_builder::Bytes& bytes) {
    bytes_ = bytes;
    stream_.Open(kStreamRead, static_cast<int>(bytes_.size()), bytes_.data());
    stream_.set_source_name("objects.obj");
    return entity.Read(stream_);
  }
  archive_builder::Bytes bytes_;
  MemoryStream stream_;
};

TEST_F(EntityRecordTest, TheCommonRecordGivesNameBoxAndLink) {
  struct Case {
    Record record;
    const char* link;  // null: no link
  };
  // Two different records end with no link: a last field of 0 drops the text "ignored", and an
  // empty text gives none even when that field is 200. The box values include negatives and the
  // largest 32-bit number, which must come back exactly despite the scaling.
  const Case cases[] = {{{"crate", 3 * U, -U, 5, U, 2 * U, 3, "door"}, "door"},
                        {{"", 0, 0, 0, 0, 0, 0, "ignored", 0}, nullptr},
                        {{"far", -3, 0x7FFFFFFF, 0, 0, 0, 0, "", 200}, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record.name);
    Entity entity(0, nullptr);
    ASSERT_TRUE(ReadInto(entity, level_files::RecordBytes(c.record)));
    ASSERT_NE(entity.name, nullptr);
    EXPECT_EQ(std::string(entity.name), c.record.name);
    // The file stores x, z, y; positions and extents through the record's scales.
    EXPECT_EQ(entity.x, c.record.x);
    EXPECT_EQ(entity.y, c.record.y);
    EXPECT_EQ(entity.z, c.record.z);
    EXPECT_EQ(entity.w, c.record.w);
    EXPECT_EQ(entity.h, c.record.h);
    EXPECT_EQ(entity.d, c.record.d);
    if (c.link == nullptr) {
      EXPECT_EQ(entity.linkName, nullptr);
    } else {
      EXPECT_STREQ(entity.linkName, c.link);
    }
    // The whole record must be consumed, with or without a link, or the next record in a file
    // would start at the wrong byte.
    EXPECT_EQ(stream_.Tell(), stream_.size());
  }
  // The constructor's values.
  Entity fresh(7, nullptr);
  EXPECT_EQ(fresh.typeCode, 7);
  EXPECT_EQ(fresh.levelIndex, -1);
  EXPECT_EQ(fresh.visible, 0);
  EXPECT_EQ(fresh.shown, 1);
  EXPECT_EQ(fresh.flags, 0u);
  EXPECT_EQ(fresh.link(), nullptr);
  for (int32_t v : {fresh.x, fresh.y, fresh.z, fresh.w, fresh.h, fresh.d}) EXPECT_EQ(v, 0);
  EXPECT_EQ(fresh.renderObjectCount, 0);
  EXPECT_EQ(fresh.region, nullptr);
}

// Counts its destructions and the frees of its memory.
struct Counted : Entity {
  using Entity::Entity;
  ~Counted() override { ++destroyed; }
  // An operator new declared in a class hides the global ones, so both the ordinary and the
  // placement form have to be declared for the two kinds of new expression below.
  static void* operator new(size_t size) { return ::operator new(size); }
  static void* operator new(size_t, void* place) { return place; }
  // Found through the virtual destructor when the object is deleted, so it counts real frees only;
  // a plain destructor call does not come here.
  static void operator delete(void* p) {
    ++freed;
    ::operator delete(p);
  }
  // The counters are shared by all objects and are not reset, so the expected values in the test
  // add up: one destruction, then two.
  static inline int destroyed = 0;
  static inline int freed = 0;
};

TEST(EntityDestroy, BitZeroFreesTheObject) {
  (new Counted(0, nullptr))->Destroy(1);
  EXPECT_EQ(Counted::destroyed, 1);
  EXPECT_EQ(Counted::freed, 1);
  // Stack storage must not reach operator delete. Destroy(0) therefore runs only the destructor:
  // destroyed rises to 2 while freed stays at 1.
  alignas(Counted) unsigned char place[sizeof(Counted)];
  (new (place) Counted(0, nullptr))->Destroy(0);
  EXPECT_EQ(Counted::destroyed, 2);
  EXPECT_EQ(Counted::freed, 1);
}

TEST_F(EntityRecordTest, TheDrawableWordsGoToTheFirstRenderObject) {
  Drawable drawable;
  drawable.renderFlags = 0xF0F;
  MeshEntity entity(0, nullptr);
  entity.AttachRenderObject(&drawable);
  // The flag word has all bits set to show which ones are accepted: only 0x2F0 gets through, and
  // it is added to the 0xF0F already there, giving 0xFFF. The scale word is 16.16, so 0x18000
  // becomes 1.5.
  archive_builder::Bytes bytes = level_files::DrawableRecordBytes(Named("lamp"), -1, 0xFFFFFFFF, 0x18000);
  ASSERT_TRUE(ReadInto(entity, bytes));
  EXPECT_EQ(entity.mesh, nullptr);  // id -1 makes nothing
  EXPECT_EQ(drawable.renderFlags, 0xF0Fu | 0x2F0u);
  EXPECT_FLOAT_EQ(drawable.colourScale, 1.5f);
  // Without a render object the words are read and dropped; a record cut before them is a fault.
  ModelEntity model(0, nullptr);
  ASSERT_TRUE(ReadInto(model, level_files::DrawableRecordBytes(Named("statue"), -1, 0x2F0, 0)));
  EXPECT_EQ(model.modelFileId, -1);
  // A mesh id without a world to make it makes nothing either.
  MeshEntity orphan(0, nullptr);
  ASSERT_TRUE(ReadInto(orphan, level_files::DrawableRecordBytes(Named("orphan"), 5)));
  EXPECT_EQ(orphan.mesh, nullptr);
  EXPECT_EQ(orphan.renderObjectCount, 0);
  bytes.resize(bytes.size() - 1);
  ModelEntity cut(0, nullptr);
  EXPECT_FALSE(ReadInto(cut, bytes));
  ExpectFault("objects.obj", "ends inside a number");
  // Cut inside the model id.
  data_fault_control::ResetFaults();
  // Ten bytes are now gone in all: the two 32-bit words after the id and two bytes of the id
  // itself.
  bytes.resize(bytes.size() - 9);
  ModelEntity no_id(0, nullptr);
  EXPECT_FALSE(ReadInto(no_id, bytes));
  ExpectFault("objects.obj", "ends inside a number");
}

TEST(EntityGeometry, CentresBoxesAndRows) {
  // Halves truncate toward zero.
  int32_t cx = 0, cy = 0, cz = 0;
  BoxEntity odd(-U, 0, U + U / 2, 3);
  odd.GetCenter(&cx, &cy);
  // The width is 1.5, so the half is 0.75 and the centre lies at -0.25.
  EXPECT_EQ(cx, -U + 3 * U / 4);
  EXPECT_EQ(cy, 1);
  odd.z = -3;
  odd.d = -3;
  odd.GetCenter3D(&cx, &cy, &cz);
  // -3 / 2 truncates to -1, and -3 - 1 is -4; rounding down would have given -5.
  EXPECT_EQ(cz, -4);
  int32_t x0, x1, y0, y1;
  odd.GetBox(&x0, &x1, &y0, &y1);
  EXPECT_EQ(x1, U / 2);
  EXPECT_EQ(y1, 3);

  // Row offsets: half the difference of the rounded rows, truncated.
  struct Row {
    int32_t entity_y, point_y, offset;
  };
  // The row 3.5 rounds up to 4, so 5 - 4 = 1 halves to 0; rounding down to 3 would have given 1.
  // The last row has -3 / 2, which truncates to -1 and not -2.
  for (const Row& r : {Row{5 * U, 4 * U, 0}, Row{5 * U, 3 * U, 1}, Row{3 * U, 5 * U, -1},
                       Row{5 * U, 3 * U + U / 2, 0}, Row{-3 * U, 0, -1}}) {
    BoxEntity e(0, r.entity_y, U, U);
    EXPECT_EQ(e.CellOffsetTo(99 * U, r.point_y), r.offset) << r.entity_y / U << " " << r.point_y;
    EXPECT_EQ(e.IsAlignedWithPoint(0, r.point_y), r.offset == 0);
  }
  // Columns round to the nearest whole, halves upward: 2.5 and just under 3 both give column 3,
  // while one step below 2.5 gives 2. The rows differ by 9, which IsInSameColumnAs ignores and
  // IsAlignedWith does not.
  BoxEntity a(2 * U + U / 2, 0, U, U), b(3 * U - 1, 9 * U, U, U), c(2 * U + U / 2 - 1, 0, U, U);
  EXPECT_TRUE(a.IsInSameColumnAs(b));
  EXPECT_FALSE(a.IsInSameColumnAs(c));
  EXPECT_FALSE(a.IsAlignedWith(b));

  // Half-open boxes, and the range test with its margin.
  BoxEntity box(0, 0, 2 * U, U);
  box.z = 0;
  box.d = U;
  EXPECT_TRUE(box.ContainsPoint2D(0, 0));
  EXPECT_FALSE(box.ContainsPoint2D(2 * U, 0));
  EXPECT_FALSE(box.ContainsPoint2D(0, U));
  EXPECT_FALSE(box.ContainsPoint2D(-1, 0));
  EXPECT_TRUE(box.ContainsPoint3D(U, 0, U - 1));
  EXPECT_FALSE(box.ContainsPoint3D(U, 0, U));
  // The y range is passed top first, then bottom, and the last argument is the margin. The box
  // ends at x = 2, so with a margin of 1 a range starting at exactly 3 still overlaps; one step
  // further, in the next line, does not.
  EXPECT_TRUE(box.OverlapsRange(3 * U, 4 * U, 2 * U, U / 2, U));
  EXPECT_FALSE(box.OverlapsRange(3 * U + 1, 4 * U, 2 * U, U / 2, U));
  EXPECT_FALSE(box.OverlapsRange(0, U, -U - 1, -2 * U, U));
  // The right edge is 0x80010000, beyond a signed 32-bit number. Wrapped to a negative it would
  // lie left of the range and the overlap would be lost.
  EXPECT_TRUE(BoxEntity(0x7FFF0000, 0, 0x20000, U).OverlapsRange(0x7FFFFFF0, 0x7FFFFFFF, U, 0, 0));
}

TEST(EntityGeometry, EdgesTouchAndRegionsAreNearWithinTwoUnits) {
  struct Toucher : BoxEntity {
    using BoxEntity::BoxEntity;
    void OnTouch(Entity* other) override { touched.push_back(other); }
    std::vector<Entity*> touched;
  };
  // b meets a only in the corner (1, 1), and that counts as a touch, although ContainsPoint2D
  // treats the same edge as outside. c begins one step past a's right edge and misses.
  Toucher a(0, 0, U, U), b(U, U, U, U), c(U + 1, 0, U, U);
  Entity::TouchIfOverlapping(&a, &b);
  EXPECT_EQ(a.touched, std::vector<Entity*>{&b});
  EXPECT_EQ(b.touched, std::vector<Entity*>{&a});
  Entity::TouchIfOverlapping(&a, &c);
  EXPECT_EQ(a.touched.size(), 1u);

  BoxEntity region(0, 0, 10 * U, 4 * U);
  const int32_t two_point_one = 2 * U + U / 10;
  BoxEntity right(10 * U + 2 * U - U / 10, U, U, U);    // 1.9 to the right
  // Vertically the far edge is what counts: this box's bottom at 5.1 is only 1.1 above the region,
  // but its top at 6.1 is 2.1 above. Sideways the near edge counts, since the box called right is
  // near although it reaches 12.9.
  BoxEntity above(U, 4 * U - U + two_point_one, U, U);  // its top 2.1 above the region's
  BoxEntity inside(U, -2 * U, U, 6 * U);                // reaching 2.0 below and above
  EXPECT_TRUE(right.IsNearRegion(&region));
  EXPECT_FALSE(above.IsNearRegion(&region));
  EXPECT_TRUE(inside.IsNearRegion(&region));
  EXPECT_FALSE(inside.IsNearRegion(nullptr));
  // A region without a camera is never the camera's.
  EXPECT_FALSE(inside.IsInCameraRegion());
  EXPECT_FALSE(inside.OverlapsCameraRegion());
  // Against: level with it one width to the side, or one height above, within 0.01 (655).
  BoxEntity next(10 * U, 654, U, U), lower(10 * U, 655, U, U), on_top(654, 4 * U - 654, U, U);
  EXPECT_TRUE(IsNearPosition(region, next));
  // The tolerance is exclusive: 654 is still level, 655 is not.
  EXPECT_FALSE(IsNearPosition(region, lower));
  EXPECT_TRUE(IsNearPosition(region, on_top));
  EXPECT_FALSE(IsNearPosition(region, region));
  // Both boxes start at the same x, but the first is only 600 wide. One width to the side is then
  // 600 away from the second box, under the tolerance of 655, so they count as against each other.
  EXPECT_TRUE(IsNearPosition(BoxEntity(0, 0, 600, U), BoxEntity(0, 0, U, U)));
}

TEST(EntityState, VisibilityShowingAndTheSavedState) {
  Drawable drawable;
  RecordingEntity entity(0, nullptr);
  entity.AttachRenderObject(&drawable);
  // The entity is already off, so nothing changes and no flag is raised; only the real change
  // below asks for a render update.
  entity.SetOn(0);
  EXPECT_EQ(entity.flags, 0u);
  entity.SetOn(1);
  EXPECT_EQ(entity.flags, kEntityRenderChanged);
  EXPECT_EQ(entity.IsEngaged(1), 0);
  EXPECT_EQ(entity.IsEngaged(0), 1);
  entity.SetShown(0);
  EXPECT_EQ(drawable.visible, 0);
  entity.SetFade(0.25f);
  EXPECT_FLOAT_EQ(drawable.targetOpacity, 0.25f);

  // Initiators ask for their region and render flags again at every step.
  entity.flags = kEntityInteractionInitiator;
  entity.ApplyPendingFlags();
  EXPECT_EQ(entity.flags, kEntityInteractionInitiator | kEntityRenderChanged | kEntityTrackRegion);

  entity.flags = 0x13;
  entity.x = -5;
  entity.y = 6;
  entity.z = 7;
  entity.w = 8;
  entity.h = 9;
  entity.d = 10;
  MemoryStream saved(kStreamReadWrite, 0, nullptr);
  entity.SaveState(saved);
  // The size adds up as 4 bytes of flags, five 4-byte box values (x, y, z, w, h) and one byte each
  // for visible and shown. A change here breaks existing saved states.
  EXPECT_EQ(saved.size(), 26);
  RecordingEntity restored(0, nullptr);
  Drawable other;
  // The drawable is attached before loading because LoadState also passes the restored shown value
  // on to it, as the check on other.visible shows.
  restored.AttachRenderObject(&other);
  restored.d = 44;
  // Writing left the position at the end of the stream, so it must go back before the state can be
  // read.
  saved.Seek(0, kSeekSet);
  restored.LoadState(saved);
  // Loading adds kEntityRenderChanged to the saved flags, so the restored position reaches the
  // drawables at the next update.
  EXPECT_EQ(restored.flags, 0x13u | kEntityRenderChanged);
  EXPECT_EQ(restored.visible, 1);
  EXPECT_EQ(restored.shown, 0);
  EXPECT_EQ(other.visible, 0);
  EXPECT_EQ(restored.x, -5);
  EXPECT_EQ(restored.h, 9);
  EXPECT_EQ(restored.d, 44);  // the depth extent is not saved
}

TEST(EntityState, SixRenderObjectsDoNotFit) {
  Drawable objects[6];
  Entity entity(0, nullptr);
  // There are five slots. The sixth call returns false and leaves the count and the stored
  // pointers as they were.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(entity.AttachRenderObject(&objects[i]), i < 5);
  EXPECT_EQ(entity.renderObjectCount, 5);
  EXPECT_EQ(entity.firstRenderObject, &objects[0]);
  EXPECT_EQ(entity.renderObjects[4], &objects[4]);
  EXPECT_FALSE(entity.AttachRenderObject(nullptr));
}

TEST(EntitySine, TheCurveStartsLowAndReachesHighHalfWay) {
  const int32_t speed = 100;
  const int32_t period = Entity::GetSinePeriod(speed);
  EXPECT_EQ(period, 62);  // 2 pi / (100 x 0.001)
  EXPECT_NEAR(EvaluateSineCurve(U, 3 * U, speed, 0), 1.0f, 1e-6);
  // Step 31 of 62 has the phase 31 x 0.1 = 3.1, just short of pi, so the curve reaches about
  // 2.9991 and not 3; hence the wider tolerance.
  EXPECT_NEAR(EvaluateSineCurve(U, 3 * U, speed, 31), 3.0f, 2e-3);
  EXPECT_NEAR(EvaluateSineCurve(3 * U, U, speed, 0), 3.0f, 1e-6);
  // A speed of 0 never turns; a speed too fast for a whole step keeps t at 0.
  EXPECT_EQ(Entity::GetSinePeriod(0), 0x7FFFFFFF);
  // 100000 x 0.001 is 100 radians a step, and 6.28 / 100 truncates to 0. A period of 0 cannot
  // serve as a divisor for the step count.
  EXPECT_EQ(Entity::GetSinePeriod(100000), 0);
  Entity entity(0, nullptr);
  EXPECT_NEAR(entity.EvaluateSineMotion(U, 3 * U, 100000), 1.0f, 1e-6);
  // The product of speed and step wraps as 32-bit integers do.
  EXPECT_EQ(EvaluateSineCurve(0, U, 0x10000, 0x10000), EvaluateSineCurve(0, U, 0, 0));
}

class EntityWorldTest : public world_test::WorldTest {
 protected:
  // The order is fixed: the world must exist before its parts load, and the rooms can be looked up
  // by name only after that.
  void SetUp() override {
    WorldTest::SetUp();
    StartWorld();
    MakeWorld();
    ASSERT_TRUE(LoadParts(*world_));
    room_a_ = world_->FindEntityByName("room_a");
    room_b_ = world_->FindEntityByName("room_b");
    ASSERT_NE(room_a_, nullptr);
    ASSERT_NE(room_b_, nullptr);
    world_->camera = new Camera(world_.get());
  }
  // A recording entity of the level's world (not in the level) at this box.
  std::unique_ptr<RecordingEntity> Make(int32_t bx, int32_t by, int32_t bw = U, int32_t bh = U) {
    // The caller owns the entity, and its region stays unset until the test resolves or assigns
    // one.
    auto e = std::make_unique<RecordingEntity>(0, world_.get());
    e->x = bx;
    e->y = by;
    e->w = bw;
    e->h = bh;
    return e;
  }
  Entity* room_a_ = nullptr;
  Entity* room_b_ = nullptr;
};

TEST_F(EntityWorldTest, RegionsAreFoundAtLinkResolutionAndChangesReportedAfterwards) {
  // room_a spans [0, 5) and room_b [8, 16), both [0, 5) high.
  auto e = Make(4 * U, U, U, U);  // centre 4.5
  e->ResolveLink();
  EXPECT_EQ(e->region, room_a_);
  // Finding the first region is not reported as a change; only a later move from one region to
  // another is.
  EXPECT_TRUE(e->calls.empty());
  EXPECT_EQ(e->flags, kEntityRenderChanged | kEntityTrackRegion);
  // Outside every region the nearest centre decides: room_a's (2.5) is nearer 6.5 than room_b's (12).
  e->x = 6 * U;
  e->ApplyPendingFlags();
  EXPECT_EQ(e->region, room_a_);
  EXPECT_TRUE(e->calls.empty());
  // A centre exactly on room_a's right edge leaves it, here for room_b moved against it.
  room_b_->x = 5 * U;
  // The centre is now exactly 5.0, which belongs to room_b's [5, 13) and no longer to room_a's [0,
  // 5). The recorded call names the region that was left.
  e->x = 4 * U + U / 2;
  e->ApplyPendingFlags();
  EXPECT_EQ(e->region, room_b_);
  EXPECT_EQ(e->calls, (std::vector<std::string>{"region from room_a"}));
  EXPECT_TRUE(e->IsXInRegion(5 * U));
  EXPECT_FALSE(e->IsXInRegion(13 * U));
  // Without regions nothing is found.
  world_->collisionMap->solidCount = 0;
  // With no solids there is no nearest region to fall back on either, so the region stays null,
  // and IsXInRegion must answer false without one.
  auto lost = Make(50 * U, 0);
  lost->ResolveLink();
  EXPECT_EQ(lost->region, nullptr);
  EXPECT_FALSE(lost->IsXInRegion(50 * U));
}

TEST_F(EntityWorldTest, ALinkFiresOnceWhenItsTargetIsOn) {
  Entity* start = world_->FindEntityByName("start");
  ASSERT_NE(start, nullptr);
  auto target = Make(0, 0);
  start->linkedEntity = target.get();
  start->RemoveFromPlay();  // off: nothing, and the link is kept
  EXPECT_TRUE(target->calls.empty());
  EXPECT_EQ(start->linkedEntity, target.get());
  target->SetOn(1);
  start->RemoveFromPlay();
  EXPECT_EQ(target->calls, (std::vector<std::string>{"activate 1 0 0"}));
  // Firing clears the link, which is why the second removal does nothing. It also means start no
  // longer points at target when target is destroyed at the end of the test.
  EXPECT_EQ(start->linkedEntity, nullptr);
  start->RemoveFromPlay();
  EXPECT_EQ(target->calls.size(), 1u);
  // A link to a name no entity has stays empty.
  Entity* exit = world_->FindEntityByName("exit");
  EXPECT_EQ(exit->linkName, nullptr);
  delete[] exit->linkName;
  // Allocated with new[] to match the delete[] used for link names in the line above.
  exit->linkName = new char[5]{'g', 'o', 'n', 'e', '\0'};
  exit->ResolveLinks();
  EXPECT_EQ(exit->linkedEntity, nullptr);
}

TEST_F(EntityWorldTest, EntityReferencesAreLevelIndexes) {
  Entity* exit = world_->FindEntityByName("exit");
  MemoryStream stream(kStreamReadWrite, 0, nullptr);
  WriteEntityRef(stream, exit);
  WriteEntityRef(stream, nullptr);
  WriteU32(stream, 99);
  stream.Seek(0, kSeekSet);
  // Read as a plain number first to show what is stored, the entity's index in the level; the
  // stream is then rewound so the references can be read in the order they were written.
  EXPECT_EQ(ReadU32(stream), 3u);
  stream.Seek(0, kSeekSet);
  EXPECT_EQ(ReadEntityRef(exit, stream), exit);
  EXPECT_EQ(ReadEntityRef(exit, stream), nullptr);
  EXPECT_EQ(ReadEntityRef(exit, stream), nullptr);  // no such index
}

TEST_F(EntityWorldTest, FeedbackReachesOnlyTheFollowedEntityAndTheCameraRegion) {
  InputManager* input = GetEngine()->input_manager();
  auto followed = Make(U, U);
  auto other = Make(U, U);
  followed->ResolveLink();
  other->ResolveLink();
  world_->camera->SetTarget(followed.get(), 0);
  world_->camera->region = room_a_;
  // Leftovers of an earlier shake, which a new shake must reset to 0.
  world_->camera->shakeStep = 9;
  world_->camera->swayOffset = 4;

  other->VibrateIfFollowed(100, 200, 1000);
  EXPECT_EQ(input->vibration_time(), 0);
  other->ShakeCameraIfFollowed(1, 2, 3, 4, 1000);
  EXPECT_EQ(world_->camera->shakeLength, 0);
  followed->ShakeCameraIfFollowed(1, 2, 3, 4, 1000);
  // 1000 ms become 60 steps, at 60 steps a second; the vibration time below is converted the same
  // way.
  EXPECT_EQ(world_->camera->shakeLength, 60);
  EXPECT_EQ(world_->camera->pushFrequency, 4);
  EXPECT_EQ(world_->camera->swayAmplitude, 1);
  EXPECT_EQ(world_->camera->shakeStep, 0);
  EXPECT_EQ(world_->camera->swayOffset, 0);
  followed->VibrateIfFollowed(100, 0x12345, 1000);
  EXPECT_EQ(input->vibration_time(), 60);
  EXPECT_EQ(input->wanted_speeds().left_motor_speed, 100);
  // The speed is held to the 16-bit maximum; cutting off the upper bits would have left 0x2345.
  EXPECT_EQ(input->wanted_speeds().right_motor_speed, 0xFFFF);
  input->StopVibration();

  // Off the camera's region: full strength near it, scaled in an adjacent region, nothing otherwise.
  world_->camera->region = room_b_;
  auto far = Make(30 * U, 30 * U);
  // Assigned by hand, since the box at (30, 30) lies far from both rooms. The feedback then
  // depends on how room_a lies to the camera's room_b: with a gap of 3 between them nothing is
  // felt.
  far->region = room_a_;
  far->VibrateByCameraRegion(1000, 1000, 500, 0.5f);
  EXPECT_EQ(input->vibration_time(), 0);
  room_b_->x = room_a_->x + room_a_->w;  // now room_b lies against room_a
  room_b_->y = room_a_->y;
  far->VibrateByCameraRegion(1000, 999, 500, 0.5f);
  EXPECT_EQ(input->wanted_speeds().left_motor_speed, 500);
  // 999 x 0.5 is 499.5, truncated to 499.
  EXPECT_EQ(input->wanted_speeds().right_motor_speed, 499);
  input->StopVibration();
  // This entity's region is not resolved; its box standing in the camera's region is enough for
  // full strength.
  auto near = Make(room_b_->x, U);
  near->VibrateByCameraRegion(1000, 1000, 500, 0.5f);
  EXPECT_EQ(input->wanted_speeds().left_motor_speed, 1000);
  input->StopVibration();
  // The feedback switch stops all of it.
  world_->SetFeedbackEnabled(0);
  near->VibrateByCameraRegion(1000, 1000, 500, 0.5f);
  followed->VibrateIfFollowed(100, 100, 1000);
  EXPECT_EQ(input->vibration_time(), 0);
  EXPECT_EQ(followed->PlaySound(1), nullptr);
}

TEST_F(EntityWorldTest, RenderObjectsFollowTheEntityAndTheCameraRegion) {
  const int model = Id("sample.mdl");
  // Handed to the level by AddEntity and not deleted here.
  auto* entity = new ModelEntity(0, world_.get());
  MemoryStream stream;
  const archive_builder::Bytes bytes = level_files::DrawableRecordBytes(
      {"statue", 9 * U, U, -U, U, U, U, ""}, model, 0x1220, 0x8000);
  stream.Open(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
  ASSERT_TRUE(entity->Read(stream));
  ASSERT_TRUE(world_->level->AddEntity(entity));
  ASSERT_NE(entity->model, nullptr);
  EXPECT_EQ(entity->modelFileId, model);
  EXPECT_EQ(entity->firstRenderObject, entity->model);
  EXPECT_EQ(world_->scene->drawableCount, 1);  // the scene owns it
  // Of 0x1220 only the bits within 0x2F0 are taken, which leaves 0x220.
  EXPECT_EQ(entity->model->renderFlags, 0x220u);
  EXPECT_FLOAT_EQ(entity->model->colourScale, 0.5f);

  entity->ResolveLinks();
  world_->camera->region = room_a_;
  world_->level->DrawEntities(renderer_);
  EXPECT_EQ(entity->region, room_b_);
  EXPECT_EQ(entity->model->region, 1);
  EXPECT_EQ(entity->model->enabled, 0);  // room_b lies beyond 2.0 of room_a
  EXPECT_FLOAT_EQ(entity->model->position.x, 9.0f);
  EXPECT_FLOAT_EQ(entity->model->position.z, -1.0f);
  // The new position makes the cached matrix stale, so it has to be rebuilt before it is used.
  EXPECT_EQ(entity->model->matrixValid, 0);
  world_->camera->region = room_b_;
  entity->SetOn(1);
  world_->level->DrawEntities(renderer_);
  EXPECT_EQ(entity->model->enabled, 1);

  // A mesh entity makes its static mesh only for an id.
  for (int32_t id : {-1, model}) {
    auto* mesh = new MeshEntity(0, world_.get());
    const archive_builder::Bytes record = level_files::DrawableRecordBytes(Named("plinth"), id);
    stream.Open(kStreamRead, static_cast<int>(record.size()), record.data());
    ASSERT_TRUE(mesh->Read(stream));
    ASSERT_TRUE(world_->level->AddEntity(mesh));
    EXPECT_EQ(mesh->mesh != nullptr, id != -1);
    EXPECT_EQ(mesh->firstRenderObject, mesh->mesh);
  }
  // The statue's model and the one mesh with an id; the record with -1 added nothing to the scene.
  EXPECT_EQ(world_->scene->drawableCount, 2);
}

}  // namespace
