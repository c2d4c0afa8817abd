// A level's region file through the region table's load, for its light records: every input is the region
// file (its mesh entries, particle-system records and light records), loaded with no level geometry over
// four regions, the lights placed in each region their range reaches. The regions are then selected in
// turn, asked for their lights, and given lights added in play beyond their room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "game/data/archive_manager.h"
#include "game/data/level_geometry_record.h"
#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/render/effect.h"
#include "game/render/level/level_mesh.h"
#include "game/render/light.h"
#include "game/render/material.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/render/texture_record.h"
#include "platform/quor/log.h"
#include "tests/support/archive_builder.h"

// No engine, no renderer and no level geometry: the table holds no meshes and its particle systems find
// no particle engine (so no kind and no texture); what draws is never reached.
Engine* GetEngineOrNull() { return nullptr; }
void* GameOperatorNew(size_t size) { return std::malloc(size); }
void GameOperatorDelete(void* block) { std::free(block); }
void RendererLog(const char*, ...) {}
LevelGeometryRecord* LevelGeometryCache::Acquire(ArchiveManager*, int32_t, const char*, int, Renderer*) {
  return nullptr;
}
// Without level geometry no frame carries a mesh a reflective entry could mirror.
LevelMesh::LevelMesh() { std::abort(); }
LevelMesh::~LevelMesh() { std::abort(); }
void LevelMesh::Draw(Renderer*) { std::abort(); }
bool LevelMesh::IsTranslucent() const { std::abort(); }
bool LevelMesh::InitFromMesh(Renderer*, GfxMesh*, const GfxMatrix&, int, int, float) { std::abort(); }
void LevelMesh::PrepareGeometry(Renderer*) { std::abort(); }
void LevelMesh::CreateRenderResources(Renderer*) { std::abort(); }
const Material& LevelMeshContainer::MaterialFor(uint32_t) const { std::abort(); }
int32_t Material::Apply(Renderer*, const TextureSubstitutionList*, uint8_t) const { std::abort(); }
TextureRecord* AcquireTexture(ArchiveManager*, int32_t, const char*, int, Renderer*) { std::abort(); }
void ReleaseTexture(TextureRecord*, uint8_t) { std::abort(); }
ParticleKind* ParticleEngine::FindKind(const char*) { std::abort(); }
bool ParticleEngine::RegisterSystem(ParticleSystem*) { std::abort(); }
void ParticleEngine::Restart() { std::abort(); }
void ParticleEngine::BeginDraw(Renderer*) { std::abort(); }
void ParticleEngine::EndDraw(Renderer*) { std::abort(); }
void SetSamplerStates(GfxDevice*, uint32_t, uint32_t) { std::abort(); }
void Renderer::AddClipPlane(float, int32_t) { std::abort(); }
void Renderer::ClearClipPlanes() { std::abort(); }
void Renderer::SetClipPlanes() { std::abort(); }
void Renderer::ApplyMaterial(uint32_t) { std::abort(); }
uint32_t Renderer::GetPassVariant(uint32_t) const { std::abort(); }
void Renderer::SetMaterialParameters(uint32_t, uint8_t) { std::abort(); }
void Renderer::SetObjectParameters(float, float, float) { std::abort(); }
void Renderer::SetProjectionMatrix(const GfxMatrix*) { std::abort(); }
void Renderer::SetViewMatrix(const GfxMatrix*) { std::abort(); }
void Renderer::SetWorldMatrix(const GfxMatrix*) { std::abort(); }
void Effect::Release() { std::abort(); }
int32_t Effect::SetBool(uint32_t, uint32_t) { std::abort(); }
int32_t Effect::SetFloat(uint32_t, float) { std::abort(); }
int32_t Effect::SetFloatArray(uint32_t, const float*, uint32_t) { std::abort(); }
int32_t Effect::SetMatrix(uint32_t, const GfxMatrix*) { std::abort(); }
int32_t Effect::SetTexture(uint32_t, GfxTexture*) { std::abort(); }
int32_t Effect::Begin(uint32_t*, uint32_t) { std::abort(); }
int32_t Effect::BeginPass(uint32_t) { std::abort(); }
int32_t Effect::EndPass() { std::abort(); }
int32_t Effect::End() { std::abort(); }

namespace {

constexpr int32_t kUnit = 0x10000;

// A region's box in 16.16 units, as the collision map's solids answer for theirs.
class BoxSolid : public RegionSolid {
 public:
  BoxSolid(int32_t index, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
      : index_(index), x0_(x0), x1_(x1), y0_(y0), y1_(y1) {}
  bool ContainsPoint2D(int32_t x, int32_t y) override { return x >= x0_ && x < x1_ && y >= y0_ && y < y1_; }
  bool OverlapsRange(int32_t x0, int32_t x1, int32_t y1, int32_t y0, int32_t margin) override {
    return int64_t{x0} - margin < x1_ && int64_t{x1} + margin > x0_ && int64_t{y0} - margin < y1_ &&
           int64_t{y1} + margin > y0_;
  }
  void GetPosition2D(int32_t* x, int32_t* y) override {
    *x = x0_;
    *y = y0_;
  }
  int32_t RegionIndex() const override { return index_; }

 private:
  int32_t index_, x0_, x1_, y0_, y1_;
};

// Every light a region holds is one of the table's, or one of those added in play.
void CheckRegionLights(const RegionTable& table, const RegionRecord& region, const Light* added, int32_t added_count) {
  if (region.lightCount < 0 || region.lightCount > region.lightCapacity) std::abort();
  for (int32_t i = 0; i < region.lightCount; ++i) {
    const Light* light = region.lights[i];
    const bool read = light >= table.lights && light < table.lights + table.lightCount;
    if (!read && !(light >= added && light < added + added_count)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    quor::log::Category("game").SetMaxLevel(quor::log::kError);
    return true;
  }();
  (void)quiet;
  archive_builder::ArchiveBuilder files;
  const int32_t region_file = files.Add("level.reg", archive_builder::Bytes(data, data + size));
  if (!files.Write(fuzz::Folder())) std::abort();
  ArchiveManager archives;
  archives.LoadIndex();
  fuzz::SetArchiveManager(&archives);

  BoxSolid rooms[] = {{0, 0, 8 * kUnit, 0, 5 * kUnit},
                      {1, 8 * kUnit, 16 * kUnit, 0, 5 * kUnit},
                      {2, -1000 * kUnit, 1000 * kUnit, -1000 * kUnit, 1000 * kUnit},
                      {3, 3 * kUnit, 3 * kUnit + 1, 2 * kUnit, 2 * kUnit + 1}};
  RegionSolid* solids[] = {&rooms[0], &rooms[1], &rooms[2], &rooms[3]};
  const CollisionSolidList list{4, solids};
  {
    RegionTable table(-1);
    table.collisionMap = &list;
    table.Load(region_file, nullptr);
    if (table.regionCount != 4 || table.lightCount < 0) std::abort();
    for (int32_t r = 0; r < table.regionCount; ++r) {
      // Both placement passes ran the same tests: every light the counting pass found a place for is there.
      const RegionRecord& region = table.regions[r];
      if (region.lightCount != region.lightCapacity - kRegionPlayLightRoom) std::abort();
      CheckRegionLights(table, region, nullptr, 0);
    }
    for (int32_t r = -1; r < table.regionCount; ++r) {
      table.SelectRegion(nullptr, r, -1);
      Light* out[8] = {};
      int32_t count = 0;
      if (table.GetCurrentRegionLights(&count, out, 8) != r) std::abort();
      table.Update(1.0f / 60);
    }
    // Lights added in play fill each region's room and no further.
    constexpr int32_t kAdded = kRegionPlayLightRoom + 2;
    Light added[kAdded];
    for (Light& light : added) {
      light.SetPosition({0.5f, 0.5f, 0.0f});
      table.AddLight(&light);
    }
    for (int32_t r = 0; r < table.regionCount; ++r) CheckRegionLights(table, table.regions[r], added, kAdded);
  }
  fuzz::SetArchiveManager(nullptr);
  return 0;
}
