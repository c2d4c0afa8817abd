#pragma once
// A drawable that records its draws and answers the list, batch and sort questions as told, and a region
// table with a settable current region and special meshes.

#include <string>
#include <vector>

#include "game/render/level/level_mesh.h"
#include "game/render/light.h"
#include "game/render/model/drawable.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_region_table.h"
#include "platform/sdk/gfx/gfx.h"

namespace render_test {

struct DrawCall {
  std::string name;
  uint32_t pass;
  bool inEffectPass;  // a vertex shader of an effect pass was bound: drawn inside a batch
  uint8_t materialOverride;
};

class FakeDrawable : public Drawable {
 public:
  FakeDrawable(std::vector<DrawCall>* log, std::string name, bool batch = false, bool in_a = true, bool in_b = false,
               float depth = 0.0f, int* deleted = nullptr)
      : log_(log), name_(std::move(name)), batch_(batch), inA_(in_a), inB_(in_b), deleted_(deleted) {
    sortPosition = {0, 0, depth};
  }
  ~FakeDrawable() override {
    if (deleted_ != nullptr) ++*deleted_;
  }
  void Draw(Renderer* renderer) override {
    GfxDevice* d = renderer->mainDevice;
    if (log_ != nullptr)
      log_->push_back({name_, renderer->passKind, d != nullptr && Gfx_GetVertexShader(d) != nullptr,
                       renderer->materialOverride});
    if (d == nullptr) return;
    const float vertices[3][4] = {};
    Gfx_DrawVerticesUP(d, kGfxTriangleList, 3, vertices, sizeof vertices[0]);
  }
  bool CanBatch() override { return batch_; }
  bool IsInListA() override { return inA_; }
  bool IsInListB() override { return inB_; }
  // The sort depth stays as given.
  void UpdateSortPosition(const GfxMatrix*) override {}

 private:
  std::vector<DrawCall>* log_;
  std::string name_;
  bool batch_, inA_, inB_;
  int* deleted_;
};

// A scene light that counts its per-step updates and its shadow-parameter applications.
class CountingLight : public Light {
 public:
  void Update(float dt) override {
    ++updates;
    Light::Update(dt);
  }
  void ApplyShadowParameters(Renderer* renderer) override {
    ++applied;
    Light::ApplyShadowParameters(renderer);
  }
  int updates = 0;
  int applied = 0;
};

// Puts counting lights in the scene's two light slots.
template <typename Scene>
void UseCountingLights(Scene& scene, CountingLight* (&lights)[2]) {
  for (int i = 0; i < 2; ++i) {
    lights[i] = new CountingLight;
    lights[i]->shadowSlot = i;
    delete scene.shadowLights[i];
    scene.shadowLights[i] = lights[i];
  }
}

class FakeRegionTable : public SceneRegionTable {
 public:
  int32_t CurrentRegionIndex() const override { return current; }
  void FillDrawLists(Drawable** list_a, int32_t* count_a, int32_t capacity_a, Drawable**, int32_t*, int32_t) override {
    if (current == -1) return;
    for (Drawable* d : regionMeshes)
      if (*count_a < capacity_a) list_a[(*count_a)++] = d;
  }
  void GetCurrentRegionData(LevelMesh* const** list, int32_t* count) override {
    if (current == -1) return;
    *list = special.data();
    *count = static_cast<int32_t>(special.size());
  }
  void Update(float dt) override { updated += dt; }
  void PrepareRegions(Renderer*) override { ++prepared; }

  int32_t current = 0;
  std::vector<Drawable*> regionMeshes;
  std::vector<LevelMesh*> special;
  float updated = 0;
  int prepared = 0;
};

}  // namespace render_test
