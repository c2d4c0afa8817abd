#include "game/render/particles/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/particles/particle_kind.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/particle_files.h"

namespace {

constexpr float kS = guest_data::kParticlePositionScale;

struct FileStream : MemoryStream {
  FileStream(const archive_builder::Bytes& bytes, const char* name)
      : MemoryStream(kStreamRead, static_cast<int>(bytes.size()), bytes.data()) {
    set_source_name(name);
  }
};

// Five spawn buffers with room for `n` records each.
struct Buffers {
  explicit Buffers(size_t n) : records(kSpawnBufferCount, std::vector<SpawnRecord>(n)) {
    for (int i = 0; i < kSpawnBufferCount; ++i) at[i] = records[static_cast<size_t>(i)].data();
  }
  const SpawnRecord& Get(int buffer, size_t i) const { return records[static_cast<size_t>(buffer)][i]; }
  std::vector<std::vector<SpawnRecord>> records;
  SpawnRecord* at[kSpawnBufferCount];
};

class ParticleSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kind_.rate = 1;
    kind_.lifetime = 2;
    kind_.spread = 0;
    system_.kind = &kind_;
    system_.axes[0] = {0, 1, 0};
    system_.axes[1] = {1, 0, 0};
    system_.axes[2] = {0, 0, 1};
  }
  ParticleKind kind_;
  ParticleSystem system_;
};

TEST_F(ParticleSystemTest, FractionalRateEmitsEveryThirdStep) {
  kind_.rate = 0.4f;
  system_.SetSlots(0, 256, 8);
  Buffers b(4);
  std::vector<int32_t> counts;
  for (int step = 0; step < 6; ++step) counts.push_back(system_.Emit(1.0f, 0, 4, b.at));
  EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 1, 0, 1, 0}));
  EXPECT_NEAR(system_.emissionFraction, 0.4f, 1e-5f);
}

TEST_F(ParticleSystemTest, FourSlotRingWrapsOntoTheOldest) {
  system_.SetSlots(300, 304, 8);
  Buffers b(1);
  std::vector<float> columns;
  std::vector<int32_t> tails;
  for (int step = 0; step < 6; ++step) {
    ASSERT_EQ(system_.Emit(1.0f, 0, 1, b.at), 1);
    const SpawnRecord& a = b.Get(0, 0);
    EXPECT_EQ(a.v[1], 1.0f);  // slot 300 and on lie in row 1
    columns.push_back(a.v[0]);
    tails.push_back(system_.tail);
  }
  EXPECT_EQ(columns, (std::vector<float>{44, 45, 46, 47, 44, 45}));
  EXPECT_EQ(tails, (std::vector<int32_t>{0, 0, 0, 1, 2, 3}));
}

TEST_F(ParticleSystemTest, ParticlesOfOneStepSpreadAlongThePathWithTheirAges) {
  kind_.rate = 6;  // three in a step of 0.5
  for (float& p : kind_.params) p = 0;
  kind_.params[0] = 7;
  kind_.params[5] = 9;
  kind_.ranges[1] = {5, 0.5f, 0};  // value 2 is its base
  system_.SetSlots(0, 256, 8);
  system_.velocity = {0, 0, 1};
  system_.SetPosition({3, 0, 1}, 0);
  system_.SetPosition({6, 3, 4}, 1);
  Buffers b(3);
  const float h = 0.5f;
  ASSERT_EQ(system_.Emit(h, 4, 3, b.at), 3);
  for (size_t i = 0; i < 3; ++i) {
    const float k = static_cast<float>(i + 1);
    const SpawnRecord& a = b.Get(0, i);
    // Slot i at column i of row 0, as a point vertex.
    EXPECT_EQ(a.v[0], static_cast<float>(i));
    EXPECT_EQ(a.v[1], 0.0f);
    EXPECT_EQ(a.v[2], 0.0f);
    EXPECT_EQ(a.v[3], 1.0f);
    // Speed 0: no direction, so the start is the path point itself.
    EXPECT_FLOAT_EQ(a.v[4], kS * (3 + k));
    EXPECT_FLOAT_EQ(a.v[5], kS * k);
    EXPECT_FLOAT_EQ(a.v[6], kS * (1 + k));
    EXPECT_EQ(a.v[7], 0.0f);
    // One step back along the system's velocity.
    EXPECT_FLOAT_EQ(b.Get(1, i).v[6], kS * k);
    const float age = 1.0f / (kind_.lifetime + static_cast<float>(i) * h / 3.0f);
    EXPECT_FLOAT_EQ(b.Get(2, i).v[7], age);
    EXPECT_EQ(b.Get(2, i).v[4], 7.0f);
    EXPECT_EQ(b.Get(3, i).v[6], 9.0f);
    EXPECT_EQ(b.Get(3, i).v[7], 1.0f);
    EXPECT_EQ(b.Get(4, i).v[4], 0.5f);
    EXPECT_EQ(b.Get(4, i).v[6], 4.0f);
    EXPECT_FLOAT_EQ(b.Get(4, i).v[7], age);
  }
  EXPECT_EQ(system_.previousPosition.x, 6.0f);
}

TEST_F(ParticleSystemTest, DirectionFollowsTheMainAxisAndTheSpreadOffset) {
  kind_.ranges[0] = {0, 2, 0};  // speed 2
  kind_.spread = 1;
  system_.SetSlots(0, 256, 8);
  system_.extents[0] = 0;
  system_.extents[1] = 0;
  Buffers b(1);
  system_.Emit(1.0f, 0, 1, b.at);
  // Still and without an area: the normalised main axis times the speed, one step before the start.
  EXPECT_FLOAT_EQ(b.Get(0, 0).v[5], 0.0f);
  EXPECT_FLOAT_EQ(b.Get(1, 0).v[5], -2.0f * kS);
}

TEST_F(ParticleSystemTest, TheAreaOffsetAndTheSpreadTakeTheSystemsTwoRandomNumbersInOrder) {
  kind_.ranges[0] = {0, 2, 0};  // speed 2
  kind_.spread = 2;
  system_.SetSlots(0, 256, 8);
  system_.extents[0] = 3;
  system_.extents[1] = 5;
  system_.velocity = {0.5f, 0, 0};
  system_.random.SetSeed(77);
  Random same;
  same.SetSeed(77);
  const float r1 = same.NextFloat(), r2 = same.NextFloat();
  ASSERT_NE(r1, r2);
  Buffers b(1);
  ASSERT_EQ(system_.Emit(1.0f, 0, 1, b.at), 1);
  // Offset r1 x 3 along the second axis (x) and r2 x 5 along the third (z), from the still emitter.
  const GfxVector3 o{3 * r1, 0, 5 * r2};
  const SpawnRecord& a = b.Get(0, 0);
  EXPECT_FLOAT_EQ(a.v[4], kS * o.x);
  EXPECT_FLOAT_EQ(a.v[5], kS * o.y);
  EXPECT_FLOAT_EQ(a.v[6], kS * o.z);
  // Aimed along the main axis (y) plus the spread times the offset; one step back, less the velocity.
  GfxVector3 aim{2 * o.x, 1, 2 * o.z};
  GfxVector3 u;
  GfxUtil_Vec3Normalize(&u, &aim);
  const SpawnRecord& back = b.Get(1, 0);
  EXPECT_NEAR(back.v[4], kS * (o.x - 2 * u.x - 0.5f), 1e-5f);
  EXPECT_NEAR(back.v[5], kS * (o.y - 2 * u.y), 1e-5f);
  EXPECT_NEAR(back.v[6], kS * (o.z - 2 * u.z), 1e-5f);
}

TEST_F(ParticleSystemTest, CapacityStopsEmissionWithoutTakingSlots) {
  kind_.rate = 3;
  system_.SetSlots(0, 4, 8);
  Buffers b(3);
  EXPECT_EQ(system_.Emit(1.0f, 0, 2, b.at), 2);
  EXPECT_EQ(system_.head, 2);
  EXPECT_EQ(system_.tail, 0);
  EXPECT_EQ(system_.Emit(1.0f, 0, 0, b.at), 0);
  EXPECT_EQ(system_.head, 2);
  // A full ring: a particle that is not written does not move its tail either.
  EXPECT_EQ(system_.Emit(1.0f, 0, 2, b.at), 2);
  EXPECT_EQ(system_.head, 0);
  EXPECT_EQ(system_.tail, 1);
  EXPECT_EQ(system_.Emit(1.0f, 0, 0, b.at), 0);
  EXPECT_EQ(system_.head, 0);
  EXPECT_EQ(system_.tail, 1);
}

TEST_F(ParticleSystemTest, WithoutSlotsOrKindNothingIsEmitted) {
  kind_.rate = 10;
  Buffers b(8);
  EXPECT_EQ(system_.Emit(1.0f, 0, 8, b.at), 0);
  system_.kind = nullptr;
  system_.SetSlots(0, 256, 8);
  EXPECT_EQ(system_.Emit(1.0f, 0, 8, b.at), 0);
}

TEST_F(ParticleSystemTest, ScaleEmissionOnlyRaisesTheCountAboveTheLifetime) {
  kind_.rate = 10;
  kind_.lifetime = 2;
  system_.emissionCount = 20;
  struct Case {
    float factor;
    int32_t count;
  };
  for (const Case& c : {Case{2, 7}, Case{1, 7}, Case{2.55f, 25}, Case{4, 40}}) {
    system_.emissionCount = 7;
    system_.ScaleEmission(c.factor);
    EXPECT_EQ(system_.emissionCount, c.count) << c.factor;
  }
}

TEST(ParticleSystemConstructionTest, ANewSystemIsLeftOutOfTheLightPasses) {
  ParticleSystem system;
  EXPECT_EQ(system.renderFlags, kDrawableDefaultFlags & ~0x20u);
}

TEST_F(ParticleSystemTest, SetPositionKeepsThePreviousOnlyWhenAsked) {
  system_.SetPosition({1, 2, 3}, 0);
  EXPECT_EQ(system_.previousPosition.z, 3.0f);
  system_.SetPosition({4, 5, 6}, 1);
  EXPECT_EQ(system_.emitterPosition.x, 4.0f);
  EXPECT_EQ(system_.previousPosition.x, 1.0f);
}

class ParticleReadTest : public data_test::GameFolderTest {};

TEST_F(ParticleReadTest, KindsTakeTheirSeedsFromTheStreamPosition) {
  const auto kinds = particle_files::SampleKinds();
  const auto bytes = particle_files::KindFileBytes(kinds);
  FileStream s(bytes, "particles.bin");
  std::vector<ParticleKind> read;
  ASSERT_TRUE(ReadParticleKinds(s, &read));
  ASSERT_EQ(read.size(), 2u);
  const ParticleKind& smoke = read[0];
  EXPECT_EQ(smoke.name, "smoke");
  EXPECT_EQ(smoke.texture, -1);  // no archives here
  EXPECT_EQ(smoke.rate, 30.0f);
  EXPECT_EQ(smoke.lifetime, 2.0f);
  // Name "smoke", texture "smoke.dds", three values, then each range's two values.
  const uint32_t first = 4 + 6 + 10 + 12 + 8;
  EXPECT_EQ(smoke.ranges[0].seed, first);
  EXPECT_EQ(smoke.ranges[1].seed, first + 8);
  EXPECT_EQ(smoke.ranges[2].seed, first + 16);
  EXPECT_EQ(smoke.ranges[2].base, 0.25f);
  EXPECT_EQ(smoke.flag, 1u);
  EXPECT_EQ(read[1].blendMode, 1u);
  EXPECT_NE(read[1].ranges[0].seed, smoke.ranges[0].seed);

  // The draw advances the seed: two draws of one range differ, and the same seed repeats.
  RandomRange r{1234, 1, 2};
  const float x = r.Draw();
  RandomRange again{1234, 1, 2};
  EXPECT_EQ(again.Draw(), x);
  EXPECT_NE(r.seed, 1234u);
  EXPECT_GE(x, 1.0f);
  EXPECT_LE(x, 3.0f);
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(ParticleReadTest, KindCountsTheFileCannotHoldAreDataFaults) {
  const auto bytes = particle_files::KindFileBytes(particle_files::SampleKinds(), 3);
  FileStream s(bytes, "particles.bin");
  std::vector<ParticleKind> read;
  EXPECT_FALSE(ReadParticleKinds(s, &read));
  ExpectFault("particles.bin", "particle kinds");
  data_fault_control::ResetFaults();
  auto cut = particle_files::KindFileBytes(particle_files::SampleKinds());
  cut.resize(cut.size() - 3);
  FileStream t(cut, "particles.bin");
  read.clear();
  EXPECT_FALSE(ReadParticleKinds(t, &read));
  EXPECT_EQ(read.size(), 2u);
  ExpectFault("particles.bin", "ends inside a number");

  // Cut inside the last kind's six values: that kind is not read whole, so the file is refused.
  data_fault_control::ResetFaults();
  auto in_values = particle_files::KindFileBytes(particle_files::SampleKinds());
  in_values.resize(in_values.size() - 8 - 10);
  FileStream u(in_values, "particles.bin");
  read.clear();
  EXPECT_FALSE(ReadParticleKinds(u, &read));
  ExpectFault("particles.bin", "ends inside a number");

  // Kinds without names take their fewest bytes: a file of them only is read whole.
  std::vector<particle_files::Kind> bare(3);
  for (particle_files::Kind& k : bare) k.name = k.texture = "";
  const auto fewest = particle_files::KindFileBytes(bare);
  FileStream v(fewest, "particles.bin");
  read.clear();
  data_fault_control::ResetFaults();
  EXPECT_TRUE(ReadParticleKinds(v, &read));
  EXPECT_EQ(read.size(), 3u);
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(ParticleReadTest, SystemRecordSwapsTheLastTwoAxesAndFindsItsKind) {
  ParticleEngine engine;
  engine.kinds.resize(1);
  engine.kinds[0].name = "smoke";
  engine.kinds[0].rate = 30;
  engine.kinds[0].lifetime = 2.5f;
  particle_files::SystemRecord record;
  record.name = "chimney";
  // Stored x, z, y: the record's numbers read 1, 2, 3.
  record.position[0] = 1;
  record.position[1] = 3;
  record.position[2] = 2;
  record.angles[1] = static_cast<float>(M_PI / 2);  // about y
  record.a = 0.5f;
  record.b = 0.25f;
  const auto bytes = particle_files::SystemRecordBytes(record);
  ASSERT_EQ(bytes[1 + 7 + 4 + 2], 2);  // the second number's integer part
  FileStream s(bytes, "level.obj");
  ParticleSystem system;
  ASSERT_TRUE(system.Read(nullptr, s, &engine));
  EXPECT_EQ(system.name, "chimney");
  EXPECT_EQ(system.emitterPosition.x, 1.0f);
  EXPECT_EQ(system.emitterPosition.y, 3.0f);
  EXPECT_EQ(system.emitterPosition.z, 2.0f);
  EXPECT_EQ(system.previousPosition.y, 3.0f);
  // A quarter turn about y takes the x axis to -z.
  EXPECT_NEAR(system.axes[0].x, 0.0f, 1e-4f);
  EXPECT_NEAR(system.axes[0].z, -guest_data::kParticleAxisLength, 1e-4f);
  EXPECT_NEAR(system.axes[1].y, guest_data::kParticleAxisLength, 1e-4f);
  EXPECT_EQ(system.extents[0], 0.5f);
  EXPECT_EQ(system.extents[1], 0.25f);
  EXPECT_EQ(system.kind, &engine.kinds[0]);
  EXPECT_EQ(system.emissionCount, 75);
  EXPECT_EQ(system.random.seed(), 0u);  // the stream position before the record
  EXPECT_EQ(system.engine, &engine);

  // Turned about all three axes: rotation x, then y, then z, applied to the unit axes.
  record.angles[0] = 0.25f;
  record.angles[1] = 0.5f;
  record.angles[2] = 0.75f;
  const auto turned = particle_files::SystemRecordBytes(record);
  FileStream u(turned, "level.obj");
  ParticleSystem tilted;
  ASSERT_TRUE(tilted.Read(nullptr, u, &engine));
  GfxMatrix rx, ry, rz, m;
  GfxUtil_MatrixRotationX(&rx, 0.25f);
  GfxUtil_MatrixRotationY(&ry, 0.5f);
  GfxUtil_MatrixRotationZ(&rz, 0.75f);
  GfxUtil_MatrixMultiply(&m, &rx, &ry);
  GfxUtil_MatrixMultiply(&m, &m, &rz);
  const float c = guest_data::kParticleAxisLength;
  const GfxVector3 units[3] = {{c, 0, 0}, {0, c, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    GfxVector3 expected;
    GfxUtil_Vec3TransformNormal(&expected, &units[i], &m);
    EXPECT_NEAR(tilted.axes[i].x, expected.x, 1e-5f) << i;
    EXPECT_NEAR(tilted.axes[i].y, expected.y, 1e-5f) << i;
    EXPECT_NEAR(tilted.axes[i].z, expected.z, 1e-5f) << i;
  }

  record.kind = "Smoke";
  const auto unknown = particle_files::SystemRecordBytes(record);
  FileStream t(unknown, "level.obj");
  ParticleSystem lost;
  ASSERT_TRUE(lost.Read(nullptr, t, &engine));
  EXPECT_EQ(lost.kind, nullptr);
  EXPECT_EQ(lost.emissionCount, 0);
  lost.Draw(nullptr);  // no kind: nothing to draw, nothing touched
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

}  // namespace
