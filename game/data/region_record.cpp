/*
 * Holds what a region draws and picks, for each mesh, the lights near it and the draw lists it
 * joins. Loading has a fixed order: the capacities are counted, AllocateLists makes the lists,
 * then AddMesh and AppendLight fill them. Later, GatherMeshLights and DrawB refresh the two halves
 * of each mesh's light set, Update moves the textures and DrawA hands out the meshes. Lights and
 * particle systems are only pointed to, whereas the special meshes are deleted with the record.
 */
#include "game/data/region_record.h"

#include <new>

#include "game/data/level_geometry_record.h"
#include "game/data/region_mesh.h"
#include "game/framework/guest_data.h"
#include "game/render/level/level_mesh.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/particles/particle_system.h"
#include "game/render/renderer.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

GfxVector3 RegionPoint() {
  const float c = guest_data::kVectorThirdComponent;
  return {c, c, c};
}

// Advances the caller's own count, so several regions can append to one list in turn.
void Append(Drawable* mesh, Drawable** list, int32_t* count, int32_t capacity) {
  if (*count >= capacity) {
    DbgPrint("RegionRecord: a draw list is full (%d entries); a region mesh is left out", capacity);
    return;
  }
  list[(*count)++] = mesh;
}

}  // namespace

RegionRecord::RegionRecord()
    : meshes(nullptr),
      meshCount(0),
      meshCapacity(0),
      lightCapacity(0),
      lightCount(0),
      lights(nullptr),
      extraLightCount(0),
      extraLights{},
      specialMeshCount(0),
      specialMeshes{},
      particleSystemCapacity(0),
      particleSystemCount(0),
      particleSystems(nullptr),
      position{} {
  lightSelection.Clear();
}

void RegionRecord::Apply(Renderer* renderer) {
  ParticleEngine* engine = renderer != nullptr ? renderer->particleEngines[0] : nullptr;
  if (engine == nullptr) return;
  // Set before the emitters are added, so the engine already has this region's position when they
  // arrive.
  engine->origin = position;
  for (int32_t i = 0; i < particleSystemCount; ++i) engine->AddEmitter(particleSystems[i]);
}

void RegionRecord::GatherMeshLights() {
  const GfxVector3 point = RegionPoint();
  const float radius = guest_data::kRegionLightRadius;
  lightSelection.GatherA(point, lights, lightCount, radius);
  // Emptied first, or the extra lights of an earlier call would remain when there are none now.
  lightSelection.countB = 0;
  if (extraLightCount != 0) lightSelection.GatherB(point, extraLights, extraLightCount, radius);
  for (int32_t i = 0; i < meshCount; ++i) {
    RegionMesh& m = meshes[i];
    GfxVector3 centre;
    m.GetCentre(&centre);
    // Only the A half of the mesh's set is rebuilt; the B half stays as DrawB left it.
    m.lights.GatherA(centre, lights, lightCount, m.boundingRadius);
  }
}

void RegionRecord::DrawA(Drawable** list1, int32_t* count1, int32_t capacity1, Drawable** list2, int32_t* count2,
                         int32_t capacity2) {
  for (int32_t i = 0; i < meshCount; ++i) {
    RegionMesh& m = meshes[i];
    // The two tests are independent: a container with an opaque and a translucent pass puts its
    // mesh in both lists.
    if (m.IsInListA()) Append(&m, list1, count1, capacity1);
    if (m.IsInListB()) Append(&m, list2, count2, capacity2);
  }
}

void RegionRecord::DrawB(Light* const* extra, int32_t count) {
  if (count < 0) count = 0;
  if (count > kRegionExtraLightCapacity) {
    DbgPrint("RegionRecord: %d extra lights, only %d are kept", count, kRegionExtraLightCapacity);
    count = kRegionExtraLightCapacity;
  }
  // The pointers are copied, so the caller's array may go away afterwards, but the lights must
  // live as long as these selections are used.
  for (int32_t i = 0; i < count; ++i) extraLights[i] = extra[i];
  extraLightCount = count;
  for (int32_t i = 0; i < meshCount; ++i) {
    RegionMesh& m = meshes[i];
    m.lights.countB = 0;
    GfxVector3 centre;
    m.GetCentre(&centre);
    m.lights.GatherB(centre, extraLights, count, m.boundingRadius);
  }
}

void RegionRecord::Update(float dt) {
  for (int32_t i = 0; i < meshCount; ++i) meshes[i].Advance(dt);
}

void RegionRecord::PrepareSpecialMeshes(Renderer* renderer) {
  // The count is also held to the array's size, and empty slots are skipped.
  for (int32_t i = 0; i < specialMeshCount && i < kRegionSpecialMeshCapacity; ++i) {
    if (specialMeshes[i] == nullptr) continue;
    specialMeshes[i]->PrepareGeometry(renderer);
    specialMeshes[i]->CreateRenderResources(renderer);
  }
}

// Frees the arrays of light and particle-system pointers, not the objects they point to. The
// pointers are nulled, so the destructor can run this again after an explicit Destroy.
void RegionRecord::ClearLists() {
  delete[] meshes;
  meshes = nullptr;
  delete[] lights;
  lights = nullptr;
  delete[] particleSystems;
  particleSystems = nullptr;
  meshCount = meshCapacity = 0;
  lightCount = lightCapacity = 0;
  particleSystemCount = particleSystemCapacity = 0;
}

void RegionRecord::Destroy() {
  ClearLists();
  // Goes over the whole array rather than specialMeshCount, so a mesh in a slot beyond the count
  // is freed too; deleting null does nothing.
  for (LevelMesh*& special : specialMeshes) {
    delete special;
    special = nullptr;
  }
  specialMeshCount = 0;
}

// Overwrites the list pointers without freeing them, so the lists must be empty on entry. Each
// list fails on its own: the others are still made, and a capacity of 0 makes later additions to
// the failed one be refused.
bool RegionRecord::AllocateLists() {
  bool complete = true;
  meshes = meshCapacity > 0 ? new (std::nothrow) RegionMesh[meshCapacity] : nullptr;
  if (meshCapacity > 0 && meshes == nullptr) {
    DbgPrint("RegionRecord: no memory for %d region meshes", meshCapacity);
    meshCapacity = 0;
    complete = false;
  }
  // Added to the counted number, so 5 placed lights give room for 37, and a region with none still
  // gets a list.
  lightCapacity += kRegionPlayLightRoom;
  lights = new (std::nothrow) Light*[lightCapacity];
  if (lights == nullptr) {
    DbgPrint("RegionRecord: no memory for %d light pointers", lightCapacity);
    lightCapacity = 0;
    complete = false;
  }
  particleSystems = particleSystemCapacity > 0 ? new (std::nothrow) ParticleSystem*[particleSystemCapacity] : nullptr;
  if (particleSystemCapacity > 0 && particleSystems == nullptr) {
    DbgPrint("RegionRecord: no memory for %d particle-system pointers", particleSystemCapacity);
    particleSystemCapacity = 0;
    complete = false;
  }
  particleSystemCount = lightCount = meshCount = 0;
  return complete;
}

bool RegionRecord::AddMesh(LevelFrame* frame, LevelMeshContainer* container, const RegionEntryInfo& info,
                           uint32_t value, const char*) {
  if (meshCount >= meshCapacity) {
    DbgPrint("RegionRecord: more meshes than counted (%d); one is left out", meshCapacity);
    return false;
  }
  RegionMesh& m = meshes[meshCount];
  // The matrix is copied, so it must be final by now and later changes to the frame do not reach
  // the mesh. The container is only pointed to and must outlive the mesh.
  m.transform = frame->combined;
  m.container = container;
  m.renderFlags = info.flags | value;
  // The forced translucency of these flags is the mesh's own (RegionMesh::IsInListB): the container is
  // shared by every region and every user of the cached record.
  m.entryValues[0] = info.a;
  m.entryValues[1] = info.b;
  m.entryValues[2] = info.c;
  m.boundingCentre = container->boundingCentre;
  m.boundingRadius = container->boundingRadius;
  ++meshCount;
  return true;
}

// A light added here reaches the meshes only when GatherMeshLights runs next, because each mesh
// keeps its own selection.
bool RegionRecord::AppendLight(Light* light) {
  if (lightCount >= lightCapacity || lights == nullptr) {
    DbgPrint("RegionRecord: the region's %d lights are taken; a light is left out", lightCapacity);
    return false;
  }
  lights[lightCount++] = light;
  return true;
}
