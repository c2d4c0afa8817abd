/*
 * Exercises the particle engine against a recording device: the tests drive registration,
 * stepping, spawning and drawing, then read the logged draws and resolves to check what reached
 * the device. Time enters through Update, which first rebuilds pending state, then simulates a row
 * range per system and writes new particles as points; RenderSystems later draws the reserved
 * slots from the resulting textures. Most tests start the renderer's engines, mark the length of
 * the event log, act, and examine only the events past that mark. Drawing depends on an earlier
 * step with a system registered, because a fresh or restarted engine has a reset pending. The
 * closing tests build engines lacking point buffers or effects and expect them to stay silent.
 */
#include "game/render/particles/particle_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/framework/framework_control.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"
#include "game/render/texture_record.h"
#include "game/data/memory_stream.h"
#include "game/render/particles/particle_kind.h"
#include "platform/quor/log_control.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/render/device_renderer.h"
#include "tests/game/render/model_engine.h"
#include "tests/support/particle_files.h"

namespace {

using gfx::control::DrawRecord;
using gfx::control::Event;
using gfx::control::EventKind;

// Tests pass time as multiples of this interval, so the number of steps due is known exactly. At
// 30 particles a unit of time one step yields half a particle, as the drawing test below relies
// on.
constexpr float kStep = guest_data::kParticleStepInterval;

// Fixture around the renderer's first particle engine. StartEngine has to run before the other
// helpers, since engine_ is null until then and Register goes straight through it.
class ParticleEngineTest : public render_test::ModelEngineTest {
 protected:
  void StartEngine() {
    Start();
    // The renderer owns the engine; the fixture only borrows the pointer, so it must not be used
    // once the application is gone.
    engine_ = renderer_->particleEngines[0];
    ASSERT_NE(engine_, nullptr);
    // CanDraw may be false at this point merely because the first reset has not run, so a pending
    // reset is accepted too. A fatal failure here leaves only this helper, not the test that
    // called it.
    ASSERT_TRUE(engine_->CanDraw() || engine_->resetPending);
  }
  // A system of `kind` asking for `count` slots, registered with the first engine.
  ParticleSystem* Register(int32_t count, const char* kind = "smoke") {
    // The engine keeps the raw pointer it is given, so each system lives in its own heap object
    // and its address stays the same when the vector grows.
    systems_.push_back(std::make_unique<ParticleSystem>());
    ParticleSystem* s = systems_.back().get();
    s->kind = engine_->FindKind(kind);
    s->engine = engine_;
    s->emissionCount = count;
    // A refusal is recorded but does not stop the test, and the system is returned either way.
    // Tests that expect a refusal therefore call RegisterSystem themselves.
    EXPECT_TRUE(engine_->RegisterSystem(s));
    return s;
  }
  // The events logged from `from` on.
  std::vector<Event> Since(size_t from) const {
    std::vector<Event> frame = gfx::control::CurrentFrame(renderer_->mainDevice);
    // Clamping the mark to the log's length keeps the erase in range if the log is now shorter
    // than when the mark was taken; the result is then empty.
    frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(std::min(from, frame.size())));
    return frame;
  }
  // Gives the mark to take before an action and hand to Since afterwards.
  size_t Logged() const { return gfx::control::CurrentFrame(renderer_->mainDevice).size(); }
  // Lists resolve targets in log order and keeps repeats, so a test can check both which textures
  // were written and in what sequence.
  static std::vector<GfxTexture*> Resolves(const std::vector<Event>& events) {
    std::vector<GfxTexture*> out;
    for (const Event& e : events)
      if (e.kind == EventKind::kResolve) out.push_back(e.resolve.destination);
    return out;
  }

  ParticleEngine* engine_ = nullptr;
  std::vector<std::unique_ptr<ParticleSystem>> systems_;
};

TEST_F(ParticleEngineTest, RendererStartsTwoEnginesFromTheDefinitionFile) {
  // Counted before anything starts, so that the closing comparison covers all device resources
  // created by the application and its engines.
  const int live = gfx::control::LiveResources();
  StartEngine();
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
  for (ParticleEngine* e : renderer_->particleEngines) {
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->kinds.size(), 2u);
    EXPECT_EQ(e->kinds[0].texture, Id("smoke.dds"));
    EXPECT_EQ(e->resetPending, 1);
    EXPECT_EQ(e->usedSlots, 0);
    for (GfxTexture* t : e->positionTextures) ASSERT_NE(t, nullptr);
    EXPECT_EQ(e->positionTextures[0]->width, 256u);
    EXPECT_EQ(e->slotCoordTexture->format, 0x2D200199u);
    EXPECT_NE(e->drawHandles[9], 0u);
    EXPECT_NE(e->updateHandles[6], 0u);
  }
  EXPECT_NE(renderer_->particleEngines[0], renderer_->particleEngines[1]);
  // FindKind matches the name and yields a pointer into the engine's own kinds vector, while an
  // unknown emitter type yields null.
  EXPECT_EQ(engine_->FindKind("sparks"), &engine_->kinds[1]);
  EXPECT_EQ(engine_->FindEmitterType("Sparks"), nullptr);
  // Every slot has its draw vertex: the slot's texel in texture coordinates.
  const auto& bytes = engine_->vertexBuffer->bytes;
  float last[4];
  // Vertices are 16 bytes, four floats each. Slot 65535 is 255 * 256 + 255, that is column 255 of
  // row 255, so both coordinates are 255 times the row scale.
  std::memcpy(last, bytes.data() + 65535 * 16, sizeof last);
  EXPECT_FLOAT_EQ(last[0], 255 * guest_data::kParticleRowScale);
  EXPECT_FLOAT_EQ(last[1], 255 * guest_data::kParticleRowScale);
  EXPECT_EQ(last[3], 1.0f);
  // Tearing down the application destroys the engines as well, so engine_ and the vertex bytes
  // above may not be touched after this.
  application_.reset();
  EXPECT_EQ(gfx::control::LiveResources(), live);
}

// Slots are handed out in rows of 256, one after the other. The expected ranges fit max(count, 0)
// / 256 + 1 rows: 10 takes one row, 300 takes two, and 0 or a negative count still takes one. An
// exact 256 takes two.
TEST_F(ParticleEngineTest, RegistrationReservesWholeRowsWithinTheCapacities) {
  StartEngine();
  struct Case {
    int32_t count, first, end;
  };
  int32_t used = 0;
  for (const Case& c : {Case{10, 0, 256}, Case{300, 256, 768}, Case{0, 768, 1024}, Case{256, 1024, 1536},
                        Case{-5, 1536, 1792}}) {
    ParticleSystem* s = Register(c.count);
    EXPECT_EQ(s->firstSlot, c.first) << c.count;
    EXPECT_EQ(s->endSlot, c.end) << c.count;
    EXPECT_EQ(s->slotCount, c.end - c.first);
    EXPECT_EQ(s->rowMask, 255u);
    used = c.end;
  }
  EXPECT_EQ(engine_->usedSlots, used);
  // A system takes the engine's origin at registration, so the value has to be set before Register
  // is called.
  engine_->origin = {1, 2, 3};
  EXPECT_EQ(Register(0)->origin.y, 2.0f);

  // More slots than are left, or a 129th system, are refused and change nothing.
  ParticleSystem big;
  // With `used` at 1792 this asks for 63743, which rounds up to 249 rows or 63744 slots. The
  // Register(0) just above took one more row after `used` was set, so only 248 rows are left and
  // the request is one row too large.
  big.emissionCount = 65535 - used;
  EXPECT_FALSE(engine_->RegisterSystem(&big));
  engine_->Restart();
  EXPECT_EQ(engine_->usedSlots, 0);
  EXPECT_EQ(engine_->registeredCount, 0);
  // The largest 32-bit value would overflow if it were rounded up to whole rows in the same type.
  // The engine is empty here, so the refusal comes from the request alone.
  big.emissionCount = 2147483647;
  EXPECT_FALSE(engine_->RegisterSystem(&big));
  // 128 systems of one row each fill 32768 slots, half of the total, so the next refusal is caused
  // by the number of systems and not by a lack of slots.
  for (int i = 0; i < kParticleSystemCapacity; ++i) Register(0);
  ParticleSystem extra;
  EXPECT_FALSE(engine_->RegisterSystem(&extra));
  EXPECT_EQ(engine_->registeredCount, kParticleSystemCapacity);
  engine_->Restart();
  EXPECT_FALSE(engine_->RegisterSystem(nullptr));
  EXPECT_EQ(engine_->registeredCount, 0);
  // A system may take every slot there is.
  ParticleSystem* all = Register(kParticleSlotCapacity - 256);
  EXPECT_EQ(all->endSlot, kParticleSlotCapacity);
  EXPECT_EQ(engine_->usedSlots, kParticleSlotCapacity);
}

// A kind whose texture is not in the game files is read (it draws untextured) and said in the log.
TEST_F(ParticleEngineTest, AKindWhoseTextureIsNotInTheGameFilesIsSaidInTheLog) {
  StartEngine();
  std::vector<particle_files::Kind> kinds = particle_files::SampleKinds();
  kinds[1].texture = "missing.dds";
  const archive_builder::Bytes bytes = particle_files::KindFileBytes(kinds);
  MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
  std::vector<ParticleKind> read;
  // Capture has to be on before the kinds are read, since the message is logged during the read.
  quor::log::control::BeginCapture();
  ASSERT_TRUE(ReadParticleKinds(stream, &read));
  // Both answers are stored before capture ends, so the checks that follow run with it already
  // switched off.
  const bool said = quor::log::control::Captured("texture \"missing.dds\" is not in the game files");
  const bool said_of_found = quor::log::control::Captured("\"smoke.dds\" is not in the game files");
  quor::log::control::EndCapture();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].texture, Id("smoke.dds"));
  // The id -1 marks a texture that was not found; the kind itself is kept in the list.
  EXPECT_EQ(read[1].texture, -1);
  EXPECT_TRUE(said);
  EXPECT_FALSE(said_of_found);
}

// A released engine leaves the device without its shaders, stream, layout and the four samplers it uses,
// and keeps the samplers it does not use as they were.
TEST_F(ParticleEngineTest, AReleasedEngineLeavesNothingOfItsOwnBound) {
  StartEngine();
  GfxDevice* d = renderer_->mainDevice;
  GfxTexture* texture = Gfx_CreateTexture(4, 4, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  // Samplers 0 and 3 are the ends of the range the engine clears, and 4 is the first one past it,
  // so a clear that goes one too far or stops one short would show.
  for (uint32_t sampler : {0u, 3u, 4u}) Gfx_SetTexture(d, sampler, texture);
  engine_->Release();
  EXPECT_EQ(Gfx_GetTexture(d, 0), nullptr);
  EXPECT_EQ(Gfx_GetTexture(d, 3), nullptr);
  EXPECT_EQ(Gfx_GetTexture(d, 4), texture);
  EXPECT_EQ(Gfx_GetVertexDeclaration(d), nullptr);
  Gfx_SetTexture(d, 4, nullptr);
  Gfx_Resource_Release(texture);
}

// A draw effect that cannot begin draws nothing and is not ended by the system.
TEST_F(ParticleEngineTest, ASystemWhoseDrawEffectCannotBeginDrawsNothing) {
  StartEngine();
  Register(60);
  // The first update runs the pending reset. Without it RenderSystems would draw nothing for that
  // reason, and the refused Begin would not be tested.
  engine_->Update(kStep);
  engine_->Update(kStep);
  GfxEffect* effect = engine_->drawEffect->Get();
  ASSERT_NE(effect, nullptr);
  uint32_t passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 7), kGfxOk);  // begun already: the system's own Begin is refused
  const size_t from = Logged();
  engine_->RenderSystems(renderer_);
  for (const Event& e : Since(from)) EXPECT_NE(e.kind, EventKind::kDraw);
  // End succeeds only if the effect is still begun, so this shows that the system did not end an
  // effect it had failed to begin.
  EXPECT_EQ(effect->End(), kGfxOk) << "still begun from before";
}

TEST_F(ParticleEngineTest, UpdateRunsAtMostOneStepPerCallAndKeepsTheRest) {
  StartEngine();
  Register(10);
  size_t from = Logged();
  // Half an interval is only accumulated; the second half completes it, and the one step then uses
  // up the whole amount.
  engine_->Update(kStep * 0.5f);
  EXPECT_TRUE(Since(from).empty());
  engine_->Update(kStep * 0.5f);
  EXPECT_FALSE(Since(from).empty());
  EXPECT_EQ(engine_->resetPending, 0);
  EXPECT_NEAR(engine_->stepAccumulator, 0.0f, 1e-6f);

  // Three intervals arrive at once, but one step runs and two intervals stay in the accumulator.
  // The clock takes all the time passed in: 0.5 + 0.5 + 3 gives 4 intervals, although only two
  // steps have run.
  engine_->Update(kStep * 3);
  EXPECT_NEAR(engine_->stepAccumulator, kStep * 2, 1e-6f);
  EXPECT_NEAR(engine_->clock, kStep * 4, 1e-6f);
}

// Follows one update that does a reset, a step and a spawn. The three position textures rotate:
// the step writes into `next`, which becomes current, the old current becomes previous, and the
// old previous is the next target.
TEST_F(ParticleEngineTest, PendingResetRebuildsTheStateBeforeTheStepInOrder) {
  StartEngine();
  // Smoke would give only half a particle in the first step, so no spawn writes would appear;
  // sparks gives a whole one at once.
  Register(10, "sparks");  // one particle a step
  const ParticleEngine& e = *engine_;
  GfxTexture* const slot = e.slotCoordTexture;
  GfxTexture* const p0 = e.positionTextures[0];
  GfxTexture* const p1 = e.positionTextures[1];
  GfxTexture* const p2 = e.positionTextures[2];
  const size_t from = Logged();
  engine_->Update(kStep);
  const std::vector<GfxTexture*> resolves = Resolves(Since(from));
  // Slot coordinates, the three positions, system indices; the step into `next`; then the five spawn
  // writes into the new current, the new previous, two attributes and the system indices.
  const std::vector<GfxTexture*> expected = {slot, p0, p1, p2, e.systemIndexTexture, p2, p2, p0,
                                             e.attributeTextures[0], e.attributeTextures[1], e.systemIndexTexture};
  // p2 appears three times: filled by the reset, written by the step, then given the new
  // particles. The spawn must follow the step, or the step's resolve would overwrite the particles
  // just written.
  EXPECT_EQ(resolves, expected);
  EXPECT_EQ(e.current, 2);
  EXPECT_EQ(e.previous, 0);
  EXPECT_EQ(e.next, 1);
  EXPECT_TRUE(gfx::control::Errors(renderer_->mainDevice).empty()) << gfx::control::Errors(renderer_->mainDevice)[0].what;
}

TEST_F(ParticleEngineTest, StepWithoutSystemsTouchesNothing) {
  StartEngine();
  // Set to a known value so that a state change made by an idle update would be noticed.
  Gfx_SetAlphaTestEnable(renderer_->mainDevice, 1);
  const size_t from = Logged();
  engine_->Update(kStep);
  EXPECT_TRUE(Since(from).empty());
  EXPECT_EQ(Gfx_GetAlphaTestEnable(renderer_->mainDevice), 1u);
  // The reset is put off until there is a system to simulate, so it is still pending after this
  // call.
  EXPECT_EQ(engine_->resetPending, 1);
}

TEST_F(ParticleEngineTest, SimulationReadsEachRowItWrites) {
  StartEngine();
  Register(300);  // two rows
  // This update absorbs the reset, so the range examined below starts after the state has been
  // built.
  engine_->Update(kStep);
  const size_t from = Logged();
  // The getter hands back a reference that the caller owns, hence the two releases at the end. The
  // surface may be null, so each is guarded.
  GfxSurface* depth = Gfx_GetDepthStencilSurface(renderer_->mainDevice);
  engine_->Update(kStep);
  const std::vector<Event> events = Since(from);
  const DrawRecord* rows = nullptr;
  for (const Event& e : events)
    if (e.kind == EventKind::kDraw && e.draw.primitive == kGfxRectList && e.draw.constants != nullptr &&
        e.draw.constants->technique == "Update")
      rows = &e.draw;
  ASSERT_NE(rows, nullptr);
  // Three corners of six floats: a position in the first four, then the texture coordinates. The
  // rectangle list primitive needs only three corners.
  float v[3][6];
  ASSERT_EQ(rows->vertices.size(), sizeof v);
  std::memcpy(v, rows->vertices.data(), sizeof v);
  const float k = guest_data::kParticleRowScale;
  // The system holds slots 0 to 511, so the rectangle spans rows 0 to 2. Its positions are shifted
  // by the row offset, while the texture coordinates run from 0 to 2 * k without the shift.
  EXPECT_EQ(v[0][1], 0.0f - guest_data::kParticleRowOffset);
  EXPECT_EQ(v[0][5], 0.0f);
  EXPECT_EQ(v[2][1], 2.0f - guest_data::kParticleRowOffset);
  EXPECT_EQ(v[2][5], 2.0f * k);
  EXPECT_EQ(rows->render_targets[0], engine_->stateSurface);
  // The update effect's samplers bind the current and previous positions and the system indices.
  EXPECT_EQ(rows->textures[0], engine_->positionTextures[engine_->previous]);
  EXPECT_EQ(rows->textures[2], engine_->systemIndexTexture);
  // The pass runs without a depth surface, and the earlier one has to be bound again afterwards,
  // as the end of the test checks.
  EXPECT_EQ(rows->depth_stencil, nullptr);
  EXPECT_EQ(rows->render_states[kGfxRsViewportEnable], 0u);
  // The step's constants: the fixed interval (not the clock, two steps on now) and gravity along y.
  const GfxConstantValue* interval = rows->constants->Find("StepInterval");
  ASSERT_NE(interval, nullptr);
  EXPECT_EQ(interval->floats[0], kStep);
  EXPECT_FLOAT_EQ(rows->constants->Find("Clock")->floats[0], 2 * kStep);
  const GfxConstantValue* gravity = rows->constants->Find("Gravity");
  ASSERT_NE(gravity, nullptr);
  ASSERT_GE(gravity->floats.size(), 3u);
  EXPECT_EQ(gravity->floats[0], 0.0f);
  EXPECT_EQ(gravity->floats[1], guest_data::kParticleGravity);
  EXPECT_EQ(gravity->floats[2], 0.0f);
  // Slot coordinates: column then row, each in texture units (slot 300 is column 44 of row 1).
  const SpawnRecord& slot = engine_->pointBuffers[5][300];
  EXPECT_EQ(slot.v[0], 44.0f);
  EXPECT_EQ(slot.v[1], 1.0f);
  EXPECT_FLOAT_EQ(slot.v[4], 44 * k);
  EXPECT_FLOAT_EQ(slot.v[5], 1 * k);
  GfxSurface* after = Gfx_GetDepthStencilSurface(renderer_->mainDevice);
  EXPECT_EQ(after, depth);
  if (after != nullptr) Gfx_Resource_Release(after);
  if (depth != nullptr) Gfx_Resource_Release(depth);
}

TEST_F(ParticleEngineTest, PointListsAreDrawnInBatchesFromCallerMemory) {
  StartEngine();
  // A quarter of this limit, 16384, is the batch size, so 40000 points split into 16384, 16384 and
  // 7232.
  renderer_->maxPrimitiveCount = 65536;
  std::vector<SpawnRecord> points(40000);
  // The last float holds the point's index, which lets the first vertex of each batch show where
  // in the caller's array that batch began.
  for (size_t i = 0; i < points.size(); ++i) points[i] = {{static_cast<float>(i & 255), static_cast<float>(i >> 8), 0, 1, 1, 2, 3, static_cast<float>(i)}};
  GfxDevice* d = renderer_->mainDevice;
  // These differ from the values the passes need, so the checks below hold only if WritePoints
  // sets the sampler states itself.
  Gfx_SetSamplerMinFilter(d, 0, 1);
  Gfx_SetSamplerAddressU(d, 0, 0);
  Gfx_SetSamplerState(d, 0, kGfxSsAddressW, 0);
  const size_t from = Logged();
  engine_->WritePoints(renderer_, points.data(), 40000, engine_->stateSurface, engine_->attributeTextures[2]);
  // First the texture's own content, copied over the whole target the right way up.
  const std::vector<Event> written = Since(from);
  // Points cover only some texels, and the resolve replaces the texture's content, so the old
  // content has to be drawn into the surface before them.
  const DrawRecord* copy = nullptr;
  for (const Event& e : written)
    if (e.kind == EventKind::kDraw) {
      copy = &e.draw;
      break;
    }
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->primitive, static_cast<uint32_t>(kGfxRectList));
  EXPECT_EQ(copy->textures[0], engine_->attributeTextures[2]);
  const float a = guest_data::kParticleRectA, b = guest_data::kParticleRectB;
  const float rect[3][6] = {{a, a, 0, 1, 0, 0}, {b, a, 0, 1, 1, 0}, {a, b, 0, 1, 0, 1}};
  ASSERT_EQ(copy->vertices.size(), sizeof rect);
  EXPECT_EQ(std::memcmp(copy->vertices.data(), rect, sizeof rect), 0);
  std::vector<uint32_t> batches;
  std::vector<float> firsts;
  for (const Event& e : written) {
    if (e.kind != EventKind::kDraw) continue;
    // Every pass samples point-filtered and clamped on all three axes.
    EXPECT_EQ(e.draw.sampler_states[0][kGfxSsMinFilter], 0u);
    EXPECT_EQ(e.draw.sampler_states[0][kGfxSsAddressU], 1u);
    EXPECT_EQ(e.draw.sampler_states[0][kGfxSsAddressW], 1u);
    if (e.draw.primitive != kGfxPointList) continue;
    ASSERT_NE(e.draw.constants, nullptr);
    EXPECT_EQ(e.draw.constants->Find(guest_data::kParticlePointParameterName)->floats[0],
              guest_data::kParticlePointScale);
    EXPECT_TRUE(e.draw.user_vertices);
    EXPECT_EQ(e.draw.stride, 32u);
    ASSERT_EQ(e.draw.vertices.size(), e.draw.vertex_count * 32u);
    float f[8];
    std::memcpy(f, e.draw.vertices.data(), sizeof f);
    firsts.push_back(f[7]);
    batches.push_back(e.draw.vertex_count);
  }
  EXPECT_EQ(batches, (std::vector<uint32_t>{16384, 16384, 7232}));
  EXPECT_EQ(firsts, (std::vector<float>{0, 16384, 32768}));
  const std::vector<GfxTexture*> resolves = Resolves(Since(from));
  // The target is resolved once, after the last batch, and not once per batch.
  EXPECT_EQ(resolves, std::vector<GfxTexture*>{engine_->attributeTextures[2]});

  // A quarter of a small limit sets the batch; none left still copies and resolves.
  renderer_->maxPrimitiveCount = 400;
  const size_t again = Logged();
  engine_->WritePoints(renderer_, points.data(), 250, engine_->stateSurface, engine_->attributeTextures[2]);
  int point_draws = 0;
  for (const Event& e : Since(again)) point_draws += e.kind == EventKind::kDraw && e.draw.primitive == kGfxPointList;
  EXPECT_EQ(point_draws, 3);
  const size_t empty = Logged();
  engine_->WritePoints(renderer_, points.data(), 0, engine_->stateSurface, engine_->attributeTextures[2]);
  EXPECT_EQ(Resolves(Since(empty)).size(), 1u);
  // A device that gives no limit (a quarter of it is 0) still draws, one point at a time.
  renderer_->maxPrimitiveCount = 0;
  const size_t none = Logged();
  engine_->WritePoints(renderer_, points.data(), 5, engine_->stateSurface, engine_->attributeTextures[2]);
  point_draws = 0;
  for (const Event& e : Since(none)) point_draws += e.kind == EventKind::kDraw && e.draw.primitive == kGfxPointList;
  EXPECT_EQ(point_draws, 5);
}

// The seventh float of a slot's record holds the index of the system that owns the slot, counted
// in order of registration.
TEST_F(ParticleEngineTest, SystemIndicesMarkEachSystemsSlots) {
  StartEngine();
  Register(200);
  Register(400);
  // The reset goes first because it puts idle values in all the slots; the index write then
  // replaces those of registered systems. In the opposite order the indices would be lost.
  engine_->ResetStates(renderer_);
  engine_->WriteSystemIndices(renderer_);
  const SpawnRecord* p = engine_->pointBuffers[0];
  for (int n : {0, 255}) EXPECT_EQ(p[n].v[6], 0.0f) << n;
  for (int n : {256, 767}) EXPECT_EQ(p[n].v[6], 1.0f) << n;
  // Slot 767 is 2 * 256 + 255, so it lies in column 255 of row 2, the last slot of the second
  // system.
  EXPECT_EQ(p[767].v[0], 255.0f);
  EXPECT_EQ(p[767].v[1], 2.0f);
  // Beyond the systems: the idle state of the reset.
  EXPECT_EQ(p[768].v[7], guest_data::kParticleIdleQ);
  EXPECT_EQ(p[65535].v[6], guest_data::kParticleIdleP);
}

TEST_F(ParticleEngineTest, EffectsWhoseTechniqueHasNoPassesAreEndedAfterEachPass) {
  StartEngine();
  Register(60);
  // Begin succeeds on a technique without passes; an effect left begun refuses every later Begin.
  const char source[] = "technique Empty { }\n";
  // Remembers the engine's own effect for each holder so that it can be put back, leaving the
  // engine to release what it created.
  struct Swap {
    Effect* holder;
    GfxEffect* original;
    GfxEffect* empty;
  };
  std::vector<Swap> swaps;
  for (Effect* e : {engine_->updateEffect, engine_->drawEffect}) {
    GfxEffect* empty = nullptr;
    ASSERT_EQ(GfxUtil_CreateEffect(renderer_->mainDevice, source, sizeof source - 1, nullptr, nullptr, 0, nullptr,
                                   &empty, nullptr),
              kGfxOk);
    swaps.push_back({e, e->Get(), empty});
    *e->Out() = empty;
  }
  engine_->Update(kStep);  // the simulation rows through the update effect
  engine_->RenderSystems(renderer_);  // the system's draw through the draw effect
  for (const Swap& s : swaps) {
    uint32_t passes = 7;
    // Begin is refused on an effect that is still begun, so success here shows that the engine
    // called End even though there was no pass to run.
    EXPECT_EQ(s.empty->Begin(&passes, 7), kGfxOk) << (s.holder == engine_->drawEffect ? "draw" : "update");
    // The effect is ended and taken out of its holder before it is released, so the holder never
    // points at a freed effect.
    s.empty->End();
    *s.holder->Out() = s.original;
    s.empty->Release();
  }
}

TEST_F(ParticleEngineTest, RegisteredSystemEmitsAndDrawsItsSlotsThenRestoresTheStates) {
  StartEngine();
  GfxDevice* d = renderer_->mainDevice;
  // Smoke gets slots 0 to 255 and sparks 256 to 511, which are the draw ranges expected below.
  ParticleSystem* smoke = Register(60);
  ParticleSystem* sparks = Register(30, "sparks");
  // Only smoke gets a texture; sparks stays without one, so its draw must not inherit the one
  // bound for smoke.
  smoke->texture = AcquireTexture(manager_, Id("smoke.dds"), "test", 1, renderer_);
  ASSERT_NE(smoke->texture, nullptr);
  // Drawing waits for the pending reset.
  size_t from = Logged();
  engine_->RenderSystems(renderer_);
  EXPECT_TRUE(Since(from).empty());

  engine_->Update(kStep);
  EXPECT_EQ(smoke->head, 0);  // 30 a unit of time: half a particle in one step
  engine_->Update(kStep);
  EXPECT_EQ(smoke->head, 1);
  // Values the draw is known to change are given different ones first, so that a state left
  // unrestored would show afterwards.
  Gfx_SetZWriteEnable(d, 1);
  Gfx_SetAlphaBlendEnable(d, 0);
  Gfx_SetBlendOp(d, 2);
  Gfx_SetSrcBlend(d, 1);
  Gfx_SetDestBlend(d, 0);
  Gfx_SetHiZEnable(d, 2);
  Gfx_SetSamplerMinFilter(d, 0, 1);
  Gfx_SetSamplerMinFilter(d, 1, 0);  // the draw makes its own choice for sampler 1
  GfxMatrix view, projection, view_projection;
  GfxUtil_MatrixTranslation(&view, 1, 2, 3);
  GfxUtil_MatrixScaling(&projection, 2, 3, 4);
  renderer_->SetViewMatrix(&view);
  renderer_->SetProjectionMatrix(&projection);
  // Taken from the renderer after both matrices are set, as the reference for the bytes the effect
  // receives.
  renderer_->GetViewProjection(&view_projection);
  from = Logged();
  engine_->RenderSystems(renderer_);
  std::vector<const DrawRecord*> draws;
  const std::vector<Event> events = Since(from);
  for (const Event& e : events)
    if (e.kind == EventKind::kDraw) draws.push_back(&e.draw);
  ASSERT_EQ(draws.size(), 2u);
  const DrawRecord& a = *draws[0];
  EXPECT_EQ(a.primitive, static_cast<uint32_t>(kGfxPointList));
  EXPECT_EQ(a.start, 0u);
  // The draw covers the whole reserved row, not just the 60 slots asked for or the single particle
  // emitted so far.
  EXPECT_EQ(a.vertex_count, 256u);
  EXPECT_EQ(a.stream0, engine_->vertexBuffer);
  EXPECT_EQ(a.stride, 16u);
  EXPECT_EQ(a.declaration, engine_->drawDeclaration);
  EXPECT_EQ(a.textures[16], engine_->positionTextures[engine_->current]);
  EXPECT_EQ(a.textures[17], engine_->attributeTextures[0]);
  EXPECT_EQ(a.textures[18], engine_->slotCoordTexture);
  EXPECT_EQ(a.textures[19], engine_->positionTextures[engine_->previous]);
  EXPECT_EQ(a.textures[0], smoke->texture->texture);
  EXPECT_EQ(a.render_states[kGfxRsSrcBlend], 6u);
  EXPECT_EQ(a.render_states[kGfxRsDestBlend], 7u);
  EXPECT_EQ(a.render_states[kGfxRsAlphaBlendEnable], 1u);
  EXPECT_EQ(a.render_states[kGfxRsZWriteEnable], 0u);
  EXPECT_EQ(a.unmapped_states[1], 1u);
  EXPECT_EQ(a.sampler_states[16][kGfxSsMinFilter], 0u);
  EXPECT_EQ(a.sampler_states[0][kGfxSsMinFilter], 0u);
  EXPECT_EQ(a.sampler_states[1][kGfxSsMinFilter], 1u);
  const GfxConstantValue* matrix = a.constants->Find("ViewProjection");
  ASSERT_NE(matrix, nullptr);
  ASSERT_EQ(matrix->floats.size(), 16u);
  EXPECT_EQ(std::memcmp(matrix->floats.data(), &view_projection, sizeof view_projection), 0);
  const GfxConstantValue* additive = a.constants->Find("Additive");
  ASSERT_NE(additive, nullptr);
  EXPECT_EQ(additive->floats[0], 1.0f);
  const DrawRecord& b = *draws[1];
  EXPECT_EQ(b.start, 256u);
  // Smoke blends with destination factor 7 and sparks with 1, so the factor is chosen for each
  // system's kind and not once for the whole pass.
  EXPECT_EQ(b.render_states[kGfxRsDestBlend], 1u);
  EXPECT_EQ(b.textures[0], nullptr);  // no texture of its own here
  EXPECT_EQ(sparks->slotCount, 256);

  EXPECT_EQ(Gfx_GetZWriteEnable(d), 1u);
  EXPECT_EQ(Gfx_GetAlphaBlendEnable(d), 0u);
  EXPECT_EQ(Gfx_GetBlendOp(d), 2u);
  Gfx_SetBlendOp(d, 0);
  EXPECT_EQ(Gfx_GetSrcBlend(d), 1u);
  EXPECT_EQ(Gfx_GetDestBlend(d), 0u);
  EXPECT_EQ(Gfx_GetHiZEnable(d), 2u);
  EXPECT_EQ(Gfx_GetUnmappedRenderState(d, 1), 0u);
  // Samplers 16 to 19 held the state textures during the draw; they have to be cleared, as later
  // steps write to those same textures.
  for (uint32_t s = 16; s < 20; ++s) EXPECT_EQ(Gfx_GetTexture(d, s), nullptr) << s;
  // No other sampler was given a texture by the draw.
  for (uint32_t s = 2; s < 16; ++s) EXPECT_EQ(a.textures[s], nullptr) << s;
  EXPECT_EQ(Gfx_GetVertexDeclaration(d), nullptr);
  // The draw effect holds none of the state textures afterwards.
  for (int i = 2; i < 7; ++i) EXPECT_EQ(engine_->drawEffect->Get()->GetTexture(engine_->drawHandles[i]), nullptr) << i;

  Drawable* list[4];
  // The count is both input and output: with one entry already taken, the two systems go to places
  // 1 and 2, the count becomes 3, and entry 0 is left alone.
  int32_t count = 1;
  engine_->AppendEmitters(list, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(list[1], smoke);
  // A system without a kind, or without an engine, draws nothing even while the engine could.
  ParticleSystem no_kind;
  no_kind.engine = engine_;
  ParticleSystem no_engine;
  no_engine.kind = smoke->kind;
  from = Logged();
  no_kind.Draw(renderer_);
  no_engine.Draw(renderer_);
  EXPECT_TRUE(Since(from).empty());
  // After a restart nothing is drawn until the next step rebuilds the state.
  engine_->Restart();
  from = Logged();
  smoke->Draw(renderer_);
  EXPECT_TRUE(Since(from).empty());
  EXPECT_TRUE(gfx::control::Errors(d).empty()) << gfx::control::Errors(d)[0].what;
}

TEST_F(ParticleEngineTest, AnEngineWithoutItsBuffersNeitherSimulatesNorDraws) {
  StartEngine();
  // Its effects load, but its six point buffers find no memory.
  framework_control::FailGameAllocations(0, kParticlePointBufferCount);
  auto engine = std::make_unique<ParticleEngine>();
  // Allocation works again before Load, so the missing point buffers are the only thing wrong with
  // this engine.
  framework_control::FailGameAllocations(0, 0);
  engine->Load(Id(guest_data::kParticleDefinitionFileName), renderer_);
  ASSERT_NE(engine->drawEffect, nullptr);
  ASSERT_NE(engine->drawEffect->Get(), nullptr);
  EXPECT_FALSE(engine->CanDraw());
  ParticleSystem system;
  system.kind = engine->FindKind("sparks");
  system.engine = engine.get();
  ASSERT_TRUE(engine->RegisterSystem(&system));
  const size_t from = Logged();
  engine->Update(kStep);
  // Clearing the flag by hand takes away the other reason not to draw, leaving only the missing
  // buffers to stop it.
  engine->resetPending = 0;
  engine->RenderSystems(renderer_);
  EXPECT_TRUE(Since(from).empty());
  engine->Destroy(renderer_);
}

// Registration needs neither effects nor device state, so systems are accepted and listed here
// while stepping and drawing do nothing.
TEST(ParticleEngineWithoutEffectsTest, NeitherSimulatesNorDraws) {
  // A device without the game files: the engine's effects cannot be found.
  Renderer renderer;
  render_test::MakeDeviceRenderer(renderer);
  {
    ParticleEngine engine;
    engine.Load(-1, &renderer);
    EXPECT_FALSE(engine.CanDraw());
    Drawable* listed[2] = {};
    int32_t listed_count = 0;
    engine.AppendEmitters(listed, &listed_count);
    EXPECT_EQ(listed_count, 0) << "a new engine holds no systems";
    ParticleKind kind;
    // At this rate one step would give 600 / 60 = 10 particles, so a head that stays at 0 cannot
    // be explained by a fraction still building up.
    kind.rate = 600;
    kind.lifetime = 1;
    ParticleSystem system;
    system.kind = &kind;
    system.engine = &engine;
    ASSERT_TRUE(engine.RegisterSystem(&system));
    engine.AppendEmitters(listed, &listed_count);
    ASSERT_EQ(listed_count, 1);
    EXPECT_EQ(listed[0], &system);
    const size_t from = gfx::control::CurrentFrame(renderer.mainDevice).size();
    engine.Update(kStep);
    engine.resetPending = 0;  // even so
    engine.RenderSystems(&renderer);
    EXPECT_EQ(gfx::control::CurrentFrame(renderer.mainDevice).size(), from);
    EXPECT_EQ(system.head, 0) << "no step ran";
    // The engine gives up its resources while the device still exists, and it leaves scope before
    // the renderer releases its own.
    engine.Destroy(&renderer);
  }
  renderer.ReleaseResources();
}

}  // namespace
