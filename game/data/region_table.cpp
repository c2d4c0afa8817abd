/*
 * Builds a level's region records, one per static solid, and answers for the current one. Load
 * takes geometry frames, particle systems and lights from the archive, then runs the placement
 * code twice, first to count what each region will hold and then to fill lists of that size.
 * SelectRegion chooses the record that updating, drawing and the light and mesh queries use, with
 * -1 meaning none. Region lists point into the table's light and particle arrays, so the level is
 * torn down as a whole by ClearLevel.
 */
#include "game/data/region_table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/level_geometry_record.h"
#include "game/data/memory_stream.h"
#include "game/data/region_file.h"
#include "game/data/region_mesh.h"
#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/light.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/particles/particle_system.h"
#include "game/render/renderer.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/sdk/gfxutil/gfxutil_frame.h"

namespace {

// Rotates about X, then Y, then Z. The position is written into the last row after the products,
// so the entry's rotations do not turn it.
GfxMatrix EntryMatrix(const RegionFileEntry& e) {
  GfxMatrix x, y, z, xy, m;
  GfxUtil_MatrixRotationX(&x, e.rotationX);
  GfxUtil_MatrixRotationY(&y, e.rotationY);
  GfxUtil_MatrixRotationZ(&z, e.rotationZ);
  GfxUtil_MatrixMultiply(&xy, &x, &y);
  GfxUtil_MatrixMultiply(&m, &xy, &z);
  m.m[3][0] = e.x;
  m.m[3][1] = e.y;
  m.m[3][2] = e.z;
  return m;
}

// Reads the particle systems into the table's array; false after a data fault.
bool ReadParticleSystems(RegionTable& t, MemoryStream& s, Renderer* renderer) {
  uint32_t m = 0;
  if (!ReadRegionParticleCount(s, &m)) return false;
  if (m == 0) return true;
  t.particleSystems = GameNewArray<ParticleSystem>(m);
  // Without the array the records have nowhere to go: nothing further of the file is read.
  if (t.particleSystems == nullptr) {
    DbgPrint("RegionTable: no memory for %u particle systems of \"%s\"", m, s.source_name());
    return false;
  }
  t.particleSystemCount = static_cast<int32_t>(m);
  // The same engine slot that SelectRegion and ClearLevel reset; the systems are read with a null
  // engine when there is no renderer.
  ParticleEngine* engine = renderer != nullptr ? renderer->particleEngines[0] : nullptr;
  for (uint32_t i = 0; i < m; ++i) {
    if (!t.particleSystems[i].Read(renderer, s, engine)) return false;
  }
  return true;
}

bool ReadLights(RegionTable& t, MemoryStream& s) {
  uint32_t k = 0;
  if (!ReadRegionLightCount(s, &k)) return false;
  if (k == 0) return true;
  t.lights = GameNewArray<Light>(k);
  if (t.lights == nullptr) {
    DbgPrint("RegionTable: no memory for %u lights of \"%s\"", k, s.source_name());
    return false;
  }
  t.lightCount = static_cast<int32_t>(k);
  for (uint32_t i = 0; i < k; ++i) {
    if (!CheckRegionLightRecord(s, i)) {
      // Only lights already read stay counted: a fault at index 3 of 8 leaves lights 0 to 2 for
      // Load to place.
      t.lightCount = static_cast<int32_t>(i);
      return false;
    }
    t.lights[i].Read(s);
  }
  return true;
}

}  // namespace

RegionTable::RegionTable(int32_t geometry_file_id) : geometryFileId(geometry_file_id) {}

RegionTable::~RegionTable() { Clear(); }

void RegionTable::LoadNames(int32_t names_file_id) {
  ClearNames();
  MemoryStream stream = MemoryStream::OpenArchiveFile(names_file_id);
  std::vector<RegionName> read;
  ReadRegionNames(stream, kRegionNameCapacity, &read);
  for (const RegionName& n : read) {
    // The extra byte holds the terminator that FindNameValue's strcmp needs. When memory runs out,
    // the names stored so far remain usable.
    auto* copy = static_cast<char*>(DataAlloc(n.name.size() + 1));
    if (copy == nullptr) break;
    std::memcpy(copy, n.name.c_str(), n.name.size() + 1);
    names[nameCount] = copy;
    nameValues[nameCount] = n.value;
    ++nameCount;
  }
}

// Searches from the newest name back, so the last of two equal names wins. A null or unknown name
// gives 0, which a caller cannot tell from a stored value of 0.
uint32_t RegionTable::FindNameValue(const char* name) const {
  if (name == nullptr) return 0;
  for (int32_t i = nameCount; i-- > 0;) {
    if (names[i] != nullptr && std::strcmp(names[i], name) == 0) return nameValues[i];
  }
  return 0;
}

int32_t RegionTable::Load(int32_t region_file_id, Renderer* renderer) {
  // A second load replaces the first level's regions, lights and systems.
  ClearLevel();
  bool complete = true;
  ArchiveManager* manager = GetArchiveManager();
  geometry = LevelGeometryCache::Acquire(manager, geometryFileId, guest_data::kRegionSourceFile,
                                         guest_data::kRegionSourceLine, renderer);
  if (geometry == nullptr) {
    DbgPrint("RegionTable: the level geometry (file %d) did not load; the regions hold no meshes", geometryFileId);
    complete = false;
  }
  const GfxFrame* root = geometry != nullptr ? geometry->frameRoot : nullptr;

  MemoryStream stream = MemoryStream::OpenArchiveFile(region_file_id);
  std::vector<RegionFileEntry> entries;
  std::vector<LevelFrame*> frames;
  std::vector<GfxMatrix> matrices;
  bool read = ReadRegionEntries(stream, &entries);
  // Runs even after a failed read, to keep the entries that did arrive. Each entry adds one frame
  // and one matrix, so index i means the same entry in all three vectors; PlaceFrameTree and
  // PlaceReflection pass over a null frame.
  for (const RegionFileEntry& e : entries) {
    frames.push_back(static_cast<LevelFrame*>(GfxUtil_FrameFind(root, e.name.c_str())));
    matrices.push_back(EntryMatrix(e));
  }
  // The sections follow one another in the stream, so once one fails the position of the next is
  // unknown and it is not read.
  read = read && ReadParticleSystems(*this, stream, renderer);
  read = read && ReadLights(*this, stream);
  complete = complete && read;

  static const CollisionSolidList kNoSolids;
  const CollisionSolidList& solids = collisionMap != nullptr ? *collisionMap : kNoSolids;
  regionCount = static_cast<int32_t>(std::min<uint32_t>(solids.count, 0x7FFFFFFF));
  regions = regionCount > 0 ? new (std::nothrow) RegionRecord[regionCount] : nullptr;
  if (regionCount > 0 && regions == nullptr) {
    DbgPrint("RegionTable: no memory for %d regions", regionCount);
    regionCount = 0;
    return 0;
  }
  // Region i takes its position from solid i, while placement finds the record through
  // RegionIndex; the two agree because a solid's region index is its place in this list. A null
  // solid leaves its region at 0, 0.
  for (int32_t i = 0; i < regionCount; ++i) {
    int32_t x = 0, y = 0;
    if (solids.solids[i] != nullptr) solids.solids[i]->GetPosition2D(&x, &y);
    IntsToVector3ScaleA(&regions[i].position.x, x, y, 0);
  }
  for (int32_t i = 0; i < regionCount; ++i) regions[i].ClearLists();

  const char* initial = guest_data::kRegionInitialFrameName;
  // Pass 1 only raises capacities, AllocateLists then sizes the lists, and pass 0 fills them. A
  // light that overlaps two regions adds one to each capacity, then takes one slot in each. A test
  // that differed between passes would break this match.
  for (uint8_t count_only : {uint8_t{1}, uint8_t{0}}) {
    for (int32_t i = 0; i < lightCount; ++i) PlaceLight(&lights[i], solids, count_only);
    for (size_t i = 0; i < entries.size(); ++i)
      if ((entries[i].info.flags & guest_data::kRegionEntryReflective) == 0)
        PlaceFrameTree(renderer, frames[i], solids, &matrices[i], entries[i].info, 1, count_only, initial);
    for (int32_t i = 0; i < particleSystemCount; ++i) PlaceParticleSystem(&particleSystems[i], solids, count_only);
    if (count_only != 0) {
      for (int32_t i = 0; i < regionCount; ++i) regions[i].AllocateLists();
    }
  }
  // Reflective entries need no counting pass, because a region's special meshes have a fixed limit
  // that PlaceReflection checks itself.
  for (size_t i = 0; i < entries.size(); ++i)
    if ((entries[i].info.flags & guest_data::kRegionEntryReflective) != 0)
      PlaceReflection(renderer, frames[i], solids, matrices[i], entries[i].info);
  // Must come last, when both the mesh lists and the light lists are filled.
  for (int32_t i = 0; i < regionCount; ++i) regions[i].GatherMeshLights();
  return complete ? 1 : 0;
}

// Returns 1 only when the current region changes. With 5 regions the accepted indices are -1 to 4;
// any other index is logged and selects none, and a bad second index silently becomes -1.
uint8_t RegionTable::SelectRegion(Renderer* renderer, int32_t index, int32_t second_index) {
  if (index >= regionCount || index < -1) {
    DbgPrint("RegionTable: region %d does not exist (%d regions); no region is current", index, regionCount);
    index = -1;
  }
  if (index == currentRegion) return 0;
  currentRegion = index;
  secondRegion = second_index >= -1 && second_index < regionCount ? second_index : -1;
  // Drops the previous region's systems from the engine, so it has to precede Apply for the new
  // region.
  if (renderer != nullptr && renderer->particleEngines[0] != nullptr) renderer->particleEngines[0]->Reset();
  if (index != -1) regions[index].Apply(renderer);
  return 1;
}

void RegionTable::Update(float dt) {
  if (currentRegion != -1) regions[currentRegion].Update(dt);
  if (secondRegion != -1) regions[secondRegion].Update(dt);
}

void RegionTable::GetCurrentRegionData(LevelMesh* const** list, int32_t* count) {
  if (currentRegion == -1) {
    // The scene reads the count either way.
    *list = nullptr;
    *count = 0;
    return;
  }
  // The caller gets the record's own list, not a copy, so the pointer must not be kept past the
  // next Load or Clear.
  RegionRecord& r = regions[currentRegion];
  *list = r.specialMeshes;
  *count = std::clamp(r.specialMeshCount, 0, kRegionSpecialMeshCapacity);
}

// Lights go before extra lights when space is short: 6 lights and 4 extras with a capacity of 8
// give all 6 and the first 2 extras. With no current region it returns -1 and writes neither the
// count nor the list, so check the result first.
int32_t RegionTable::GetCurrentRegionLights(int32_t* count, Light** out, int32_t capacity) {
  if (currentRegion == -1) return currentRegion;
  const RegionRecord& r = regions[currentRegion];
  int32_t n = 0;
  for (int32_t i = 0; i < r.lightCount && n < capacity; ++i) out[n++] = r.lights[i];
  for (int32_t i = 0; i < r.extraLightCount && n < capacity; ++i) out[n++] = r.extraLights[i];
  if (n < r.lightCount + r.extraLightCount)
    DbgPrint("RegionTable: %d region lights for a list of %d", r.lightCount + r.extraLightCount, capacity);
  *count = n;
  return currentRegion;
}

void RegionTable::DrawCurrentRegionA(Drawable** list1, int32_t* count1, int32_t capacity1, Drawable** list2,
                                     int32_t* count2, int32_t capacity2) {
  if (currentRegion != -1) regions[currentRegion].DrawA(list1, count1, capacity1, list2, count2, capacity2);
}

void RegionTable::DrawCurrentRegionB(Light* const* extra, int32_t count) {
  if (currentRegion != -1) regions[currentRegion].DrawB(extra, count);
}

void RegionTable::PrepareRegions(Renderer* renderer) {
  for (int32_t i = 0; i < regionCount; ++i) regions[i].PrepareSpecialMeshes(renderer);
}

int32_t RegionTable::Clear() {
  ClearNames();
  ClearLevel();
  return 1;
}

void RegionTable::ClearNames() {
  for (int32_t i = 0; i < nameCount; ++i) {
    DataFree(names[i]);
    names[i] = nullptr;
  }
  nameCount = 0;
}

// Names, the collision map pointer and the geometry file id survive, since Load calls this first
// and still needs them.
void RegionTable::ClearLevel() {
  // The first engine must not keep the current region's systems, which are freed below.
  if (currentRegion != -1 && particleSystemCount != 0) {
    Engine* engine = GetEngineOrNull();
    Renderer* renderer = engine != nullptr ? engine->renderer() : nullptr;
    if (renderer != nullptr && renderer->particleEngines[0] != nullptr) renderer->particleEngines[0]->Reset();
  }
  // The records go before the lights and systems that their lists point to.
  delete[] regions;
  regions = nullptr;
  regionCount = 0;
  currentRegion = secondRegion = -1;
  GameDeleteArray(lights);
  lights = nullptr;
  lightCount = 0;
  GameDeleteArray(particleSystems);
  particleSystems = nullptr;
  particleSystemCount = 0;
  // The geometry record stays: the background loader releases it.
}

// Adds a light outside the two passes of Load. It tests only the light's position, not its range
// as PlaceLight does, so a light near a border joins just the regions that contain its centre. The
// mesh lights are gathered again only where the append succeeded.
void RegionTable::AddLight(Light* light) {
  if (light == nullptr || collisionMap == nullptr) return;
  const int32_t x = FloatToIntScaleC(light->position.x);
  const int32_t y = FloatToIntScaleC(light->position.y);
  for (uint32_t i = 0; i < collisionMap->count; ++i) {
    RegionSolid* solid = collisionMap->solids[i];
    if (solid == nullptr || !solid->ContainsPoint2D(x, y)) continue;
    RegionRecord* region = RegionOf(solid);
    if (region == nullptr) continue;
    if (region->AppendLight(light)) region->GatherMeshLights();
  }
}
