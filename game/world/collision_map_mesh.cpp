// The collision map built from the level's map mesh, acquired through the map cache.
#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/services/map_texture_cache.h"
#include "game/world/collision_map.h"

CollisionMap::CollisionMap(Renderer* renderer, int32_t map_mesh_file_id) {
  if (map_mesh_file_id < 0) return;
  ArchiveManager* manager = GetArchiveManager();
  MeshRecord* record = AcquireMapTexture(manager, map_mesh_file_id, __FILE__, __LINE__, renderer);
  const char* file = manager->GetFileName(map_mesh_file_id);
  if (record == nullptr || record->mesh == nullptr) {
    // Without its map the level has no floors: nothing could stand in it.
    QuitOnDataFault(file, "the level's map mesh does not load");
  } else {
    BuildFromMesh(record->mesh, file);
  }
  ReleaseMapTexture(manager, record, 0);
}
