#include "tools/sample_scenery.h"

#include "game/framework/guest_data.h"
#include "tests/support/particle_files.h"
#include "tests/support/region_files.h"
#include "tools/sample_mesh.h"
#include "tools/sample_textures.h"

namespace sample_scenery {

namespace {

using sample_mesh::MeshBuilder;
using sample_mesh::UvRect;
using sample_mesh::Vec3;
namespace tex = sample_textures;

using Piece = sample_mesh::LevelPiece;
using sample_mesh::Faces;

constexpr const char* kMirrorPiece = "mirror";
constexpr float kMirrorOpacity = 0.55f;

// The floor slabs stand 1 deep below the floor line, from before the characters' plane to the wall.
constexpr float kFront = -2.0f, kWall = 1.5f;

std::vector<Piece> Pieces() {
  std::vector<Piece> pieces;
  auto piece = [&](const std::string& name, std::vector<std::string> textures) -> MeshBuilder& {
    pieces.push_back({name, MeshBuilder(), std::move(textures)});
    return pieces.back().mesh;
  };
  // Floors: tiles in the first room, marble in the second, rough stone toward the camera.
  piece("grounda", {tex::kTiles, tex::kRoughStone}).AddTiledBox({-2.5f, -1.2f, kFront}, {5.0f, 0.0f, kWall}, Faces(1, 0, 1), 1.5f);
  piece("groundb", {tex::kMarble, tex::kRoughStone}).AddTiledBox({8.0f, -1.2f, kFront}, {17.5f, 0.0f, kWall}, Faces(1, 0, 1), 2.0f);
  // The second room's floor mirrors what stands on it: a face just above the marble, whose region entry
  // makes it the reflective level mesh of the rooms it reaches.
  piece("mirror", {tex::kMarble}).AddQuad({{{8.0f, 0.005f, kWall}, {17.5f, 0.005f, kWall}, {17.5f, 0.005f, kFront},
                                            {8.0f, 0.005f, kFront}}},
                                          {0, 1, 0}, UvRect{}, 0);
  piece("pit", {tex::kPit}).AddTiledBox({5.0f, -4.0f, kFront}, {8.0f, -3.4f, kWall}, Faces(0, 0, 0), 1.0f);
  // The back walls, a piece a room (each lit by its own lights), the gap's set further back.
  piece("walla", {tex::kBricks}).AddTiledBox({-2.5f, -0.2f, kWall}, {5.5f, 6.5f, kWall + 0.5f}, Faces(0, 0, 0), 1.5f);
  piece("wallgap", {tex::kRoughStone}).AddTiledBox({5.5f, -3.4f, kWall + 1.0f}, {7.5f, 6.5f, kWall + 1.5f}, Faces(0, 0, 0), 2.0f);
  piece("wallb", {tex::kBricks}).AddTiledBox({7.5f, -0.2f, kWall}, {12.0f, 6.5f, kWall + 0.5f}, Faces(0, 0, 0), 1.5f);
  piece("wallc", {tex::kBricks}).AddTiledBox({12.0f, -0.2f, kWall}, {17.5f, 6.5f, kWall + 0.5f}, Faces(0, 0, 0), 1.5f);
  // The pillars at the rooms' ends and the beam above.
  piece("pillarleft", {tex::kRoughStone}).AddTiledBox({-3.2f, -1.2f, -1.2f}, {-1.0f, 6.5f, kWall}, Faces(0, 0, 0), 2.0f);
  piece("pillarright", {tex::kRoughStone}).AddTiledBox({16.0f, -1.2f, -1.2f}, {18.2f, 6.5f, kWall}, Faces(0, 0, 0), 2.0f);
  piece("beam", {tex::kWood}).AddTiledBox({-3.5f, 6.2f, -1.5f}, {18.5f, 6.8f, kWall}, Faces(0, 0, 0), 1.0f);
  // The ledge: a stone shelf whose top is the floor at 2, on a wooden post.
  MeshBuilder& ledge = piece("ledge", {tex::kTiles, tex::kRoughStone, tex::kWood});
  ledge.AddTiledBox({10.0f, 1.65f, -1.0f}, {12.0f, 2.0f, kWall}, Faces(1, 0, 1), 1.0f);
  ledge.AddTiledBox({10.75f, -0.05f, 0.6f}, {11.25f, 1.65f, 1.1f}, Faces(2, 2, 2), 0.5f);
  // The exit's door in the last wall, the torches and the banners.
  piece("door", {tex::kDoor}).AddTiledBox({14.2f, 0.0f, kWall - 0.05f}, {15.6f, 2.4f, kWall}, Faces(0, 0, 0), 1.4f);
  MeshBuilder& torches = piece("torches", {tex::kWood, tex::kFlame});
  for (const Vec3& at : {Vec3{0.8f, 3.0f, kWall}, Vec3{3.8f, 2.4f, kWall}, Vec3{9.8f, 3.8f, kWall}, Vec3{14.9f, 2.9f, kWall}}) {
    torches.AddTiledBox({at.x - 0.06f, at.y - 0.4f, at.z - 0.25f}, {at.x + 0.06f, at.y, at.z}, Faces(0, 0, 0), 0.4f);
    torches.AddBox({at.x - 0.14f, at.y, at.z - 0.3f}, {at.x + 0.14f, at.y + 0.35f, at.z - 0.05f},
                   sample_mesh::BoxFaces::All(UvRect{}), 1, 0);
  }
  MeshBuilder& banners = piece("banners", {tex::kBlueBanner, tex::kRedBanner});
  banners.AddBox({2.0f, 2.6f, kWall - 0.04f}, {3.0f, 4.4f, kWall}, sample_mesh::BoxFaces::All(UvRect{}), 0, 0);
  banners.AddBox({12.4f, 2.8f, kWall - 0.04f}, {13.4f, 4.6f, kWall}, sample_mesh::BoxFaces::All(UvRect{}), 1, 0);
  return pieces;
}

}  // namespace

std::string LevelText() { return sample_mesh::LevelGeometryText("level", Pieces()); }

archive_builder::Bytes RegionFile() {
  std::vector<region_files::MeshEntry> entries;
  for (const Piece& p : Pieces()) {
    entries.push_back({p.name + "_01"});
    if (p.name == kMirrorPiece) {
      entries.back().flags = guest_data::kRegionEntryReflective;
      entries.back().a = kMirrorOpacity;
    }
  }
  // Smoke rising from the first room's first torch.
  particle_files::SystemRecord smoke;
  smoke.position[0] = 0.8f;
  smoke.position[1] = 3.4f;
  smoke.position[2] = 1.2f;
  // Two warm torches in the first room; in the second a cold light over the ledge and a green one at the
  // exit. Each reaches no further than its room.
  const std::vector<region_files::LightRecord> lights = {
      {1, 0.8f, 3.2f, -0.6f, {1.3f, 0.75f, 0.35f}, 0.5f, 5.0f},
      {1, 3.8f, 2.6f, -1.0f, {1.0f, 0.85f, 0.45f}, 0.5f, 3.2f},
      {1, 9.8f, 4.0f, -1.0f, {0.6f, 0.8f, 1.4f}, 0.5f, 5.0f},
      {1, 14.9f, 3.0f, -0.8f, {0.45f, 1.3f, 0.6f}, 0.5f, 4.0f},
  };
  return region_files::RegionFileBytes(entries, {smoke}, lights);
}

}  // namespace sample_scenery
