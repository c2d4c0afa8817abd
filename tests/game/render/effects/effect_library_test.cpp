/*
 * Reads effect libraries and effect sets from bytes built in memory, runs screen passes on a
 * device, and checks them by the events the device records. The reader tests need only a
 * FileStream and look at counts and reported data faults. The engine tests call Start first, after
 * which renderer_ holds a loaded library. The frame log grows with each pass, so a test that
 * counts draws notes its size beforehand and looks only at what was added. Several tests use set
 * 1, "Bloom": Downsample at half size, then Combine at twice that.
 */
#include "game/render/effects/effect_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"
#include "platform/quor/log_control.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/data/game_folder.h"
#include "tests/game/render/device_renderer.h"
#include "tests/game/render/model_engine.h"
#include "tests/support/particle_files.h"

namespace {

using gfx::control::DrawRecord;
using gfx::control::Event;
using gfx::control::EventKind;
using particle_files::Entry;
using particle_files::Set;

// A stream over a file's bytes, named as the file.
struct FileStream : MemoryStream {
  FileStream(const archive_builder::Bytes& bytes, const char* name)
      : MemoryStream(kStreamRead, static_cast<int>(bytes.size()), bytes.data()) {
    set_source_name(name);
  }
};

// Gives -12345, which no test expects, when the draw has no constants, the name is not among them
// or the index is past its floats, so a missing constant fails the comparison instead of reading
// outside.
float Constant(const DrawRecord& draw, const char* name, size_t index = 0) {
  const GfxConstantValue* v = draw.constants != nullptr ? draw.constants->Find(name) : nullptr;
  return v != nullptr && index < v->floats.size() ? v->floats[index] : -12345.0f;
}

// The pointers lead into the caller's vector, so it must stay alive and unchanged while they are
// used.
std::vector<const Event*> Kind(const std::vector<Event>& frame, EventKind kind) {
  std::vector<const Event*> out;
  for (const Event& e : frame)
    if (e.kind == kind) out.push_back(&e);
  return out;
}

class EffectLibraryFileTest : public data_test::GameFolderTest {};

TEST_F(EffectLibraryFileTest, StoredCountsAreTwiceTheRecords) {
  const Entry one{"A", "a.fx", 1, {{"P", 3}}};
  struct Case {
    int64_t stored;
    size_t written;
    size_t read;
  };
  // Stored counts are halved, dropping the remainder: 5 and 4 both give 2, and 1 gives 0.
  // 0xFFFFFFFF also gives 0, as -1 halved towards zero does, and not some two thousand million
  // entries.
  for (const Case& c : {Case{5, 2, 2}, Case{4, 2, 2}, Case{1, 0, 0}, Case{0xFFFFFFFF, 0, 0}}) {
    const auto bytes = particle_files::LibraryFileBytes(std::vector<Entry>(c.written, one), {"x.set"}, c.stored);
    FileStream s(bytes, "effects.lst");
    EffectLibraryFile file;
    ASSERT_TRUE(ReadEffectLibraryFile(s, &file)) << c.stored;
    ASSERT_EQ(file.entries.size(), c.read) << c.stored;
    ASSERT_EQ(file.setFiles, std::vector<std::string>{"x.set"});
    if (c.read > 0) {
      EXPECT_EQ(file.entries[1].effectFile, "a.fx");
      ASSERT_EQ(file.entries[1].params.size(), 1u);
      // Parameter values are 16.16 in the file.
      EXPECT_EQ(file.entries[1].params[0].value, 3.0f);
    }
  }
  EXPECT_EQ(data_fault_control::FaultCount(), 0);

  Set set{"S", {{"A", {{"P", 0.5f}, {"Q", -2}}}, {"B", {}}, {"C", {}}}};
  auto bytes = particle_files::SetFileBytes(set);
  // The one-letter name takes two bytes, so index 2 is where the item count starts. With 5 there,
  // half of it is 2 and the third item, C, stays unread.
  bytes[1 + 1] = 5;  // five stored: two items
  FileStream s(bytes, "s.set");
  EffectSetRecord record;
  ASSERT_TRUE(ReadEffectSetFile(s, &record));
  ASSERT_EQ(record.items.size(), 2u);
  ASSERT_EQ(record.items[0].params.size(), 2u);
  EXPECT_EQ(record.items[0].params[1].value, -2.0f);
}

TEST_F(EffectLibraryFileTest, CountsTheFileCannotHoldAreDataFaults) {
  {
    const auto bytes = particle_files::LibraryFileBytes({{"A", "a.fx", 1, {}}}, {}, 200);
    FileStream s(bytes, "effects.lst");
    EffectLibraryFile file;
    EXPECT_FALSE(ReadEffectLibraryFile(s, &file));
    ExpectFault("effects.lst", "effect entries");
  }
  // Clears the fault just checked, so that the next ExpectFault can only be met by the next read.
  data_fault_control::ResetFaults();
  {
    // All 21 names are really present here, so it is the number of sets that is refused and not a
    // file that ends early.
    const auto bytes = particle_files::LibraryFileBytes({}, std::vector<std::string>(21, "s.set"));
    FileStream s(bytes, "effects.lst");
    EffectLibraryFile file;
    EXPECT_FALSE(ReadEffectLibraryFile(s, &file));
    ExpectFault("effects.lst", "21 effect-set files");
  }
  data_fault_control::ResetFaults();
  {
    auto bytes = particle_files::SetFileBytes({"S", {{"A", {{"P", 1}}}}});
    bytes.resize(bytes.size() - 1);  // cut inside the last value
    FileStream s(bytes, "s.set");
    EffectSetRecord record;
    EXPECT_FALSE(ReadEffectSetFile(s, &record));
    ExpectFault("s.set", "ends inside a number");
  }
}

class EffectLibraryEngineTest : public render_test::ModelEngineTest {
 protected:
  // Follows the renderer's pointer without a check, so it may be used only after Start.
  EffectLibrary& Library() { return *renderer_->effectLibrary; }
  GfxDevice* Device() { return renderer_->mainDevice; }
};

TEST_F(EffectLibraryEngineTest, RendererLoadsTheLibraryAndFindsSetsByExactName) {
  Start();
  ASSERT_NE(renderer_->effectLibrary, nullptr);
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
  ASSERT_EQ(Library().entryCount, 3);
  ASSERT_EQ(Library().setCount, 2);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Library().entries[i].IsLoaded()) << i;
  // Set 0 is the default pass and set 1 the Bloom chain; later tests pass the 1 directly.
  EXPECT_EQ(renderer_->libraryScreenPassIndex, 0);
  EXPECT_EQ(renderer_->FindEffectIndex("Bloom"), 1);
  // Case and full length both count. The -1 for no match can go straight to DrawScreenPass, which
  // then draws nothing.
  EXPECT_EQ(renderer_->FindEffectIndex("bloom"), -1);
  EXPECT_EQ(renderer_->FindEffectIndex("Bloo"), -1);
  // The result is an address inside the library's own array. Set items keep such addresses too, as
  // the last check shows, so entries must not move once a set has been read.
  EXPECT_EQ(Library().FindEntry("Combine"), &Library().entries[2]);
  EXPECT_EQ(Library().FindEntry("combine"), nullptr);
  // The entry's initial floats are on its effect.
  EffectEntry& down = Library().entries[1];
  EXPECT_NE(down.sourceHandle, 0u);
  EXPECT_NE(down.sizeHandle, 0u);
  float threshold = 0;
  ASSERT_EQ(down.effect->Get()->GetFloatArray(down.params[0].handle, &threshold, 1), kGfxOk);
  EXPECT_EQ(threshold, 0.75f);
  ASSERT_EQ(Library().sets[1].items.size(), 2u);
  EXPECT_EQ(Library().sets[1].items[1].entry, &Library().entries[2]);
}

TEST_F(EffectLibraryEngineTest, ChainDrawsIntoSharedTargetsOfCumulativeSizeAndTheFrame) {
  Start();
  GfxDevice* d = Device();
  GfxTexture* source = renderer_->tilingTexture;
  GfxSurface* frame_target = Gfx_GetRenderTarget(d, 0);
  // The getter adds a reference. It is given back at once because the pointer serves only for
  // comparison while the device keeps the surface bound.
  Gfx_Resource_Release(frame_target);
  const size_t before = gfx::control::CurrentFrame(d).size();
  Renderer::DrawScreenPass(renderer_->effectLibrary, renderer_, 0x18280186, renderer_->FindEffectIndex("Bloom"),
                           source);
  std::vector<Event> frame = gfx::control::CurrentFrame(d);
  // Cuts the earlier events off before Kind takes pointers, because erasing shifts the elements
  // that remain.
  frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(before));

  // 640 x 360 for Downsample (0.5), then 1280 x 720 for Combine (2 times the previous size, not the source's).
  ASSERT_EQ(Library().targetCount, 2);
  RenderTarget& half = Library().targets[0];
  EXPECT_EQ(half.width, 640);
  EXPECT_EQ(half.height, 360);
  EXPECT_EQ(Library().targets[1].width, 1280);
  EXPECT_EQ(Library().targets[1].height, 720);

  const auto draws = Kind(frame, EventKind::kDraw);
  ASSERT_EQ(draws.size(), 2u);
  const DrawRecord& first = draws[0]->draw;
  EXPECT_EQ(first.primitive, static_cast<uint32_t>(kGfxRectList));
  EXPECT_EQ(first.vertex_count, 3u);
  EXPECT_EQ(first.stride, 8u);
  EXPECT_EQ(first.render_targets[0], half.surface);
  EXPECT_EQ(first.textures[0], source);
  EXPECT_EQ(first.depth_stencil, nullptr);
  // TexelSize follows the target and not the source: this draw reads a 1280 wide texture into a
  // 640 wide target and gets 1/640, the next reads 640 into 1280 and gets 1/1280.
  EXPECT_FLOAT_EQ(Constant(first, "TexelSize", 0), 1.0f / 640.0f);
  EXPECT_EQ(Constant(first, "Threshold"), 0.75f);
  const DrawRecord& second = draws[1]->draw;
  // The last step draws straight into the frame's target, although a 1280 x 720 target was also
  // made for its size.
  EXPECT_EQ(second.render_targets[0], frame_target);
  EXPECT_EQ(second.textures[0], half.texture);
  // The chain's first source reaches sampler 1 through the effect's sampler.
  EXPECT_EQ(second.textures[1], source);
  EXPECT_FLOAT_EQ(Constant(second, "TexelSize", 0), 1.0f / 1280.0f);
  // The item's override beats the entry's own value (0.25).
  EXPECT_EQ(Constant(second, "Intensity"), 0.5f);

  const auto clears = Kind(frame, EventKind::kClear);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0]->clear.flags, kGfxClearAllTargets);
  // Two draws but one resolve: only the step drawn into a shared target has to be copied to its
  // texture for the next step to sample.
  const auto resolves = Kind(frame, EventKind::kResolve);
  ASSERT_EQ(resolves.size(), 1u);
  EXPECT_EQ(resolves[0]->resolve.destination, half.texture);
  EXPECT_EQ(resolves[0]->resolve.flags, 0x100u);
  // The pass leaves no texture bound and the frame target in place.
  EXPECT_EQ(Gfx_GetTexture(d, 0), nullptr);
  EXPECT_EQ(Gfx_GetTexture(d, 1), nullptr);
  GfxSurface* after = Gfx_GetRenderTarget(d, 0);
  EXPECT_EQ(after, frame_target);
  Gfx_Resource_Release(after);

  // The one-item default pass over a frame-sized source shares Combine's 1280 x 720 target.
  Renderer::DrawScreenPass(renderer_->effectLibrary, renderer_, 0x18280186, renderer_->libraryScreenPassIndex, source);
  EXPECT_EQ(Library().targetCount, 2);
  // The message is built only when the check fails, so element 0 is read only when there is an
  // error.
  EXPECT_TRUE(gfx::control::Errors(d).empty()) << gfx::control::Errors(d)[0].what;
}

TEST_F(EffectLibraryEngineTest, ScreenPassRestoresEveryStateItChanges) {
  Start();
  GfxDevice* d = Device();
  // Alpha test, blending, depth test and culling are turned on here, the pass draws with them off,
  // and each must read back as set.
  Gfx_SetAlphaTestEnable(d, 1);
  Gfx_SetAlphaBlendEnable(d, 1);  // as the last blended material leaves it
  Gfx_SetHiZEnable(d, 2);
  Gfx_SetHiZWriteEnable(d, 1);
  Gfx_SetZWriteEnable(d, 1);
  Gfx_SetZEnable(d, 1);
  Gfx_SetCullMode(d, 2);
  GfxSurface* depth = Gfx_GetDepthStencilSurface(d);
  ASSERT_NE(depth, nullptr);
  // Taken while the test holds its own reference. The later count is read after the second
  // getter's reference is released and before this one is, so equal counts mean that the pass
  // neither kept nor dropped one.
  const uint32_t references = depth->references.load();

  Renderer::DrawScreenPass(renderer_->effectLibrary, renderer_, 0x18280186, 1, renderer_->tilingTexture);
  const std::vector<Event> frame = gfx::control::CurrentFrame(d);
  const DrawRecord* draw = render_test::LastDraw(frame);
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->render_states[kGfxRsAlphaTestEnable], 0u);
  EXPECT_EQ(draw->render_states[kGfxRsAlphaBlendEnable], 0u);
  EXPECT_EQ(draw->render_states[kGfxRsZEnable], 0u);
  EXPECT_EQ(draw->render_states[kGfxRsCullMode], 0u);

  EXPECT_EQ(Gfx_GetAlphaTestEnable(d), 1u);
  EXPECT_EQ(Gfx_GetAlphaBlendEnable(d), 1u);
  EXPECT_EQ(Gfx_GetHiZEnable(d), 2u);
  EXPECT_EQ(Gfx_GetHiZWriteEnable(d), 1u);
  EXPECT_EQ(Gfx_GetZWriteEnable(d), 1u);
  EXPECT_EQ(Gfx_GetZEnable(d), 1u);
  EXPECT_EQ(Gfx_GetCullMode(d), 2u);
  GfxSurface* bound = Gfx_GetDepthStencilSurface(d);
  EXPECT_EQ(bound, depth);
  Gfx_Resource_Release(bound);
  EXPECT_EQ(depth->references.load(), references);
  Gfx_Resource_Release(depth);
}

TEST_F(EffectLibraryEngineTest, AnEntryWhoseTechniqueHasNoPassesIsEndedAfterItsPass) {
  Start();
  // Downsample, the first item of "Bloom", gets an effect whose technique has no passes: Begin succeeds
  // with nothing to draw, and the effect must still be ended or it refuses every later Begin.
  const char source[] = "technique Empty { }\n";
  GfxEffect* empty = nullptr;
  ASSERT_EQ(GfxUtil_CreateEffect(Device(), source, sizeof source - 1, nullptr, nullptr, 0, nullptr, &empty, nullptr),
            kGfxOk);
  EffectEntry& down = Library().entries[1];
  // Kept so that it can go back into the entry before empty is released; otherwise the entry would
  // hold a released effect.
  GfxEffect* original = down.effect->Get();
  *down.effect->Out() = empty;
  Renderer::DrawScreenPass(renderer_->effectLibrary, renderer_, 0x18280186, renderer_->FindEffectIndex("Bloom"),
                           renderer_->tilingTexture);
  uint32_t passes = 7;
  EXPECT_EQ(empty->Begin(&passes, 7), kGfxOk);
  EXPECT_EQ(passes, 0u);
  empty->End();
  *down.effect->Out() = original;
  empty->Release();
}

TEST_F(EffectLibraryEngineTest, StepOverrideReachesTheNextPassAndIndicesOutsideAreIgnored) {
  Start();
  Library().SetStepOverride(1, 1, 0, 0.125f);
  // Each of these four calls has one index outside: parameter 5, item 7, set -1 and the set just
  // past the capacity. Had one landed on Intensity, the draw would show 9 and not 0.125.
  Library().SetItemParam(1, 1, 5, 9.0f);
  Library().SetItemParam(1, 7, 0, 9.0f);
  Library().SetItemParam(-1, 0, 0, 9.0f);
  Library().SetItemParam(kEffectSetCapacity, 0, 0, 9.0f);
  Renderer::DrawScreenPass(renderer_->effectLibrary, renderer_, 0x18280186, 1, renderer_->tilingTexture);
  const std::vector<Event> frame = gfx::control::CurrentFrame(Device());
  const DrawRecord* draw = render_test::LastDraw(frame);
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(Constant(*draw, "Intensity"), 0.125f);
  // An index with no set draws nothing.
  const size_t events = gfx::control::CurrentFrame(Device()).size();
  Renderer::DrawScreenPass(renderer_->effectLibrary, renderer_, 0x18280186, -1, renderer_->tilingTexture);
  Renderer::DrawScreenPass(renderer_->effectLibrary, renderer_, 0x18280186, 2, renderer_->tilingTexture);
  EXPECT_EQ(gfx::control::CurrentFrame(Device()).size(), events);
}

TEST_F(EffectLibraryEngineTest, MissingEffectsAndEntriesAreReportedNotDrawn) {
  Start();
  EffectLibrary library;
  const auto bytes = particle_files::LibraryFileBytes({{"Lost", "missing.fx", 1, {}}, {"Copy", "screen_copy.fx", 1, {}}},
                                                       {"missing.set"});
  FileStream s(bytes, "effects.lst");
  // Neither the effect nor the set file that cannot be found fails the load: 0 comes back, both
  // entries keep their places and no set is added.
  EXPECT_EQ(library.Load(s, renderer_), 0);
  ASSERT_EQ(library.entryCount, 2);
  EXPECT_FALSE(library.entries[0].IsLoaded());
  EXPECT_TRUE(library.entries[1].IsLoaded());
  EXPECT_EQ(library.setCount, 0);

  const auto set_bytes = particle_files::SetFileBytes({"Chain", {{"Nope", {}}, {"Lost", {}}, {"Copy", {}}}});
  FileStream set(set_bytes, "chain.set");
  // ReadSet gives the index of the new set, so 0 means the first set here and is not a success
  // code.
  ASSERT_EQ(library.ReadSet(set), 0);
  // The unknown name keeps its place without an entry; the entry whose effect failed stays; neither draws.
  ASSERT_EQ(library.sets[0].items.size(), 3u);
  EXPECT_EQ(library.sets[0].items[0].entry, nullptr);
  EXPECT_EQ(library.sets[0].items[2].entry, &library.entries[1]);
  const size_t events = gfx::control::CurrentFrame(Device()).size();
  library.DrawScreenPass(renderer_, 0x18280186, 0, renderer_->tilingTexture);
  const auto frame = gfx::control::CurrentFrame(Device());
  int draws = 0;
  for (size_t i = events; i < frame.size(); ++i) draws += frame[i].kind == EventKind::kDraw;
  EXPECT_EQ(draws, 1);
  // Names that lead nowhere are not data faults, unlike counts the file cannot hold.
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST(ScreenTargetFormatTest, TextureFormatsMapToTheirSurfaceFormats) {
  const std::pair<uint32_t, uint32_t> cases[] = {{0x2D200199, 0x2D20AB8D}, {0x1A20015A, 0x1A20AB55},
                                                 {0x2DA2AB5B, 0x2DA2AB5E}, {0x2D22AB9C, 0x2D22AB9F},
                                                 {0x1A22AB5D, 0x1A22AB60}, {0x18280186, 0x18280186}};
  for (const auto& [texture, surface] : cases) EXPECT_EQ(ScreenTargetSurfaceFormat(texture), surface) << std::hex << texture;
}

// The draws of one screen pass.
std::vector<DrawRecord> PassDraws(Renderer* renderer, int32_t set, GfxTexture* source) {
  const size_t before = gfx::control::CurrentFrame(renderer->mainDevice).size();
  Renderer::DrawScreenPass(renderer->effectLibrary, renderer, 0x18280186, set, source);
  const std::vector<Event> frame = gfx::control::CurrentFrame(renderer->mainDevice);
  std::vector<DrawRecord> draws;
  for (size_t i = before; i < frame.size(); ++i)
    if (frame[i].kind == EventKind::kDraw) draws.push_back(frame[i].draw);
  return draws;
}

// Counts matching lines instead of only finding one, so a message repeated every frame shows up.
// The lines can still be read after EndCapture.
int LinesWith(const std::string& text) {
  int n = 0;
  for (const auto& line : quor::log::control::CapturedLines()) n += line.text.find(text) != std::string::npos;
  return n;
}

TEST_F(EffectLibraryEngineTest, AStepWithoutATargetIsSkippedAndTheChainStillReachesTheFrame) {
  Start();
  GfxDevice* d = Device();
  GfxSurface* frame_target = Gfx_GetRenderTarget(d, 0);
  Gfx_Resource_Release(frame_target);
  const int32_t bloom = renderer_->FindEffectIndex("Bloom");
  struct Case {
    const char* what;
    uint32_t width, height;
    const char* logged;
  } cases[] = {
      // Downsample's half of this source is more than the chip holds.
      {"too big for the device", 8192, 4096, "no 4096x2048 target"},
      // Downsample's half of one pixel is none.
      {"a size of 0", 1, 1, "no 0x0 target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GfxTexture* source = Gfx_CreateTexture(c.width, c.height, 1, 1, 0, 0x18280186, 0, 3);
    ASSERT_NE(source, nullptr);
    quor::log::control::BeginCapture();
    // The second pass fails in the same way, so a message said for each failure would be counted
    // twice.
    for (int frame = 0; frame < 2; ++frame) {
      const std::vector<DrawRecord> draws = PassDraws(renderer_, bloom, source);
      // Combine alone, from the source, into the frame.
      ASSERT_EQ(draws.size(), 1u);
      EXPECT_EQ(draws[0].render_targets[0], frame_target);
      // With Downsample skipped there is no half-size texture, so Combine gets the chain's first
      // source at sampler 0 instead.
      EXPECT_EQ(draws[0].textures[0], source);
    }
    quor::log::control::EndCapture();
    EXPECT_EQ(LinesWith(c.logged), 1) << "the failure is said once";
    Gfx_Resource_Release(source);
  }
}

TEST_F(EffectLibraryEngineTest, AnEleventhTargetSizeIsRefusedOnceAndTheChainGoesOn) {
  Start();
  EffectLibrary& library = Library();
  // Ten widths, 8 to 17, at one height fill the table, since a target is shared only when its size
  // matches.
  for (int32_t i = 0; i < kRenderTargetCapacity; ++i)
    ASSERT_NE(library.AcquireTarget(renderer_, 0x18280186, 8 + i, 8), nullptr) << i;
  ASSERT_EQ(library.targetCount, kRenderTargetCapacity);
  quor::log::control::BeginCapture();
  EXPECT_EQ(library.AcquireTarget(renderer_, 0x18280186, 100, 100), nullptr);
  GfxTexture* source = renderer_->tilingTexture;
  for (int frame = 0; frame < 2; ++frame) {
    const std::vector<DrawRecord> draws = PassDraws(renderer_, renderer_->FindEffectIndex("Bloom"), source);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].textures[0], source);
  }
  quor::log::control::EndCapture();
  EXPECT_EQ(library.targetCount, kRenderTargetCapacity);
  // The 100 x 100 request and both passes are refused, yet one line is logged: the message belongs
  // to the full table and not to each size.
  EXPECT_EQ(LinesWith("more than 10 target sizes"), 1);
}

TEST_F(EffectLibraryEngineTest, ASizeTheChipCannotHoldMakesNoTextureEither) {
  Start();
  // Counted beforehand, so that a texture or surface made and then lost would show, which the two
  // null pointers alone would not tell.
  const int live = gfx::control::LiveResources();
  RenderTarget target;
  EXPECT_FALSE(target.Create(renderer_, 0x18280186, 8192, 8192));
  EXPECT_EQ(target.surface, nullptr);
  EXPECT_EQ(target.texture, nullptr);
  EXPECT_EQ(gfx::control::LiveResources(), live);
}

TEST_F(EffectLibraryEngineTest, AnItemWithAnUnknownEntryKeepsTheIndicesOfTheItemsAfterIt) {
  Start();
  EffectLibrary& library = Library();
  const auto bytes = particle_files::SetFileBytes({"Gap", {{"Nope", {}}, {"Combine", {{"Intensity", 0.5f}}}}});
  FileStream s(bytes, "gap.set");
  const int32_t gap = library.ReadSet(s);
  ASSERT_GE(gap, 0);
  // Item 1 is Combine only while the unknown item 0 keeps its place. Were it dropped, Combine
  // would be item 0, this call would be ignored as out of range and Intensity would stay 0.5.
  library.SetItemParam(gap, 1, 0, 0.125f);
  const std::vector<DrawRecord> draws = PassDraws(renderer_, gap, renderer_->tilingTexture);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Constant(draws[0], "Intensity"), 0.125f);
  // An unknown entry at the end: the item before it is the one that draws into the frame.
  const auto tail_bytes = particle_files::SetFileBytes({"Tail", {{"Downsample", {}}, {"Nope", {}}}});
  FileStream tail_stream(tail_bytes, "tail.set");
  const int32_t tail = library.ReadSet(tail_stream);
  ASSERT_GE(tail, 0);
  GfxSurface* frame_target = Gfx_GetRenderTarget(Device(), 0);
  Gfx_Resource_Release(frame_target);
  // In Bloom, Downsample draws into a shared target. Here it is the last step that can draw, so it
  // must take the frame; going by the item count would leave the frame without a picture.
  const std::vector<DrawRecord> tail_draws = PassDraws(renderer_, tail, renderer_->tilingTexture);
  ASSERT_EQ(tail_draws.size(), 1u);
  EXPECT_EQ(tail_draws[0].render_targets[0], frame_target);
}

TEST_F(EffectLibraryEngineTest, EachStepSetsItsEntrysValuesBeforeItsOwn) {
  Start();
  EffectLibrary& library = Library();
  // Combine on its own, after Bloom's Combine has set its override of 0.5.
  const auto bytes = particle_files::SetFileBytes({"Plain", {{"Combine", {}}}});
  FileStream s(bytes, "plain.set");
  const int32_t plain = library.ReadSet(s);
  ASSERT_GE(plain, 0);
  // The last of Bloom's draws is Combine's. It leaves 0.5 on the effect, which the Plain set uses
  // through the same entry.
  ASSERT_EQ(Constant(PassDraws(renderer_, renderer_->FindEffectIndex("Bloom"), renderer_->tilingTexture).back(),
                     "Intensity"),
            0.5f);
  const std::vector<DrawRecord> draws = PassDraws(renderer_, plain, renderer_->tilingTexture);
  ASSERT_EQ(draws.size(), 1u);
  // Plain has no override, so the entry's own 0.25 has to be set again, or Bloom's 0.5 would show
  // through.
  EXPECT_EQ(Constant(draws[0], "Intensity"), 0.25f);
}

}  // namespace
