#include "tools/sample_keep.h"

#include <string>
#include <vector>

#include "game/character/character_record.h"
#include "game/framework/guest_data.h"
#include "tests/support/character_files.h"
#include "tests/support/level_files.h"
#include "tests/support/model_files.h"
#include "tests/support/object_files.h"
#include "tests/support/region_files.h"
#include "tools/sample_mesh.h"
#include "tools/sample_scenery.h"
#include "tools/sample_texts.h"
#include "tools/sample_textures.h"

namespace sample_keep {

namespace {

using archive_builder::Bytes;
using level_files::Object;
using level_files::Record;
using object_files::PutName;
using object_files::PutSigned;
using object_files::PutWord;
using sample_mesh::MeshBuilder;
using sample_mesh::Vec3;
namespace tex = sample_textures;

constexpr int32_t kUnit = 0x10000;
int32_t Fixed(double v) { return static_cast<int32_t>(v * kUnit); }

// The floor line runs at 0 from the hall's back wall (-1) to the exit's (28), with two one-unit holes: the
// trap door's at 12 and the crumbling block's at 16, over pits 4 deep.
constexpr float kLeftWall = -1.0f, kRightWall = 28.0f;
constexpr float kTrapDoorX = 12.0f, kBridgeBlockX = 16.0f;
constexpr float kPlateX = 2.0f, kGateX = 6.0f, kStrikeTrapX = 20.0f;
constexpr float kPitFloor = -4.0f;

// The rooms: the hall up to the bridge, the bridge room with the trap door and the block, the gallery of
// the strike trap and the exit room, whose flag ends the level for whoever enters it. A strike trap strikes
// everyone in its room once its cycle comes round, and its cycle starts when the player comes in: the
// gallery is crossed, running, before the first strike.
const Record kHall = {"hall", Fixed(4.0), Fixed(2.5), 0, Fixed(10.0), Fixed(5.0), 0, ""};
const Record kBridge = {"bridge", Fixed(13.5), Fixed(2.5), 0, Fixed(9.0), Fixed(5.0), 0, ""};
const Record kGallery = {"gallery", Fixed(20.0), Fixed(2.5), 0, Fixed(4.0), Fixed(5.0), 0, ""};
const Record kExitRoom = {"way_out", Fixed(25.0), Fixed(2.5), 0, Fixed(6.0), Fixed(5.0), 0, ""};
// The trap two units into the gallery is staggered by 61 steps of its 108-step cycle; a phase of 800 ms
// (48 steps) brings its first strike 107 steps after the player comes in.
constexpr int32_t kStrikePhaseMs = 800;

Record At(const char* name, double x, double y, double w = 1.0, double h = 1.0) {
  return {name, Fixed(x), Fixed(y), 0, Fixed(w), Fixed(h), 0, "", -1};
}

Bytes Light(int32_t red, int32_t green, int32_t blue) { return object_files::LightRecordBytes(0, 0, 0, red, green, blue); }

std::string MapText() {
  using level_files::BlockTriangle;
  using level_files::FloorTriangle;
  return level_files::MapMeshText({FloorTriangle(kLeftWall, kTrapDoorX, 0), FloorTriangle(kTrapDoorX + 1, kBridgeBlockX, 0),
                                   FloorTriangle(kBridgeBlockX + 1, kRightWall, 0),
                                   FloorTriangle(kTrapDoorX - 1, kTrapDoorX + 2, kPitFloor),
                                   FloorTriangle(kBridgeBlockX - 1, kBridgeBlockX + 2, kPitFloor),
                                   BlockTriangle(kLeftWall, 0, 5), BlockTriangle(kRightWall, 0, 5)});
}

using Piece = sample_mesh::LevelPiece;
using sample_mesh::Faces;

std::vector<Piece> Pieces() {
  std::vector<Piece> pieces;
  auto piece = [&](const std::string& name, std::vector<std::string> textures) -> MeshBuilder& {
    pieces.push_back({name, MeshBuilder(), std::move(textures)});
    return pieces.back().mesh;
  };
  constexpr float kFront = -2.0f, kWall = 1.5f;
  // Floors between the holes, stone toward the camera.
  piece("hallfloor", {tex::kTiles, tex::kRoughStone})
      .AddTiledBox({kLeftWall - 1.5f, -1.2f, kFront}, {kTrapDoorX, 0.0f, kWall}, Faces(1, 0, 1), 1.5f);
  piece("midfloor", {tex::kTiles, tex::kRoughStone})
      .AddTiledBox({kTrapDoorX + 1, -1.2f, kFront}, {kBridgeBlockX, 0.0f, kWall}, Faces(1, 0, 1), 1.5f);
  piece("farfloor", {tex::kMarble, tex::kRoughStone})
      .AddTiledBox({kBridgeBlockX + 1, -1.2f, kFront}, {kRightWall + 1.5f, 0.0f, kWall}, Faces(1, 0, 1), 2.0f);
  MeshBuilder& pits = piece("pits", {tex::kPit});
  for (float x : {kTrapDoorX, kBridgeBlockX})
    pits.AddTiledBox({x, kPitFloor - 0.5f, kFront}, {x + 1, kPitFloor, kWall}, Faces(0, 0, 0), 1.0f);
  // The walls, a piece a room so that each takes its room's lights.
  piece("hallwall", {tex::kRoughStone})
      .AddTiledBox({kLeftWall - 1.5f, kPitFloor, kWall}, {9.0f, 6.5f, kWall + 0.5f}, Faces(0, 0, 0), 2.0f);
  piece("bridgewall", {tex::kBricks})
      .AddTiledBox({9.0f, kPitFloor, kWall}, {22.0f, 6.5f, kWall + 0.5f}, Faces(0, 0, 0), 1.5f);
  piece("exitwall", {tex::kBricks})
      .AddTiledBox({22.0f, kPitFloor, kWall}, {kRightWall + 1.5f, 6.5f, kWall + 0.5f}, Faces(0, 0, 0), 1.5f);
  piece("ends", {tex::kRoughStone})
      .AddTiledBox({kLeftWall - 2.2f, -1.2f, -1.2f}, {kLeftWall, 6.5f, kWall}, Faces(0, 0, 0), 2.0f);
  piece("endright", {tex::kRoughStone})
      .AddTiledBox({kRightWall, -1.2f, -1.2f}, {kRightWall + 2.2f, 6.5f, kWall}, Faces(0, 0, 0), 2.0f);
  piece("beams", {tex::kWood}).AddTiledBox({kLeftWall - 2.5f, 6.2f, -1.5f}, {kRightWall + 2.5f, 6.8f, kWall}, Faces(0, 0, 0), 1.0f);
  // Pillars between the rooms, the exit's door, torches and banners.
  MeshBuilder& pillars = piece("pillars", {tex::kRoughStone});
  for (float x : {9.0f, 22.0f}) pillars.AddTiledBox({x - 0.4f, 0.0f, 0.9f}, {x + 0.4f, 6.2f, kWall}, Faces(0, 0, 0), 0.8f);
  piece("door", {tex::kDoor}).AddTiledBox({25.3f, 0.0f, kWall - 0.05f}, {26.7f, 2.4f, kWall}, Faces(0, 0, 0), 1.4f);
  MeshBuilder& torches = piece("torches", {tex::kWood, tex::kFlame});
  for (const Vec3& at : {Vec3{1.0f, 3.0f, kWall}, Vec3{7.5f, 3.0f, kWall}, Vec3{14.5f, 3.6f, kWall},
                         Vec3{19.0f, 3.2f, kWall}, Vec3{24.0f, 3.0f, kWall}}) {
    torches.AddTiledBox({at.x - 0.06f, at.y - 0.4f, at.z - 0.25f}, {at.x + 0.06f, at.y, at.z}, Faces(0, 0, 0), 0.4f);
    torches.AddBox({at.x - 0.14f, at.y, at.z - 0.3f}, {at.x + 0.14f, at.y + 0.35f, at.z - 0.05f},
                   sample_mesh::BoxFaces::All({}), 1, 0);
  }
  MeshBuilder& banners = piece("banners", {tex::kBlueBanner, tex::kRedBanner});
  banners.AddBox({3.5f, 2.6f, kWall - 0.04f}, {4.5f, 4.4f, kWall}, sample_mesh::BoxFaces::All({}), 0, 0);
  banners.AddBox({26.5f, 2.8f, kWall - 0.04f}, {27.5f, 4.6f, kWall}, sample_mesh::BoxFaces::All({}), 1, 0);
  return pieces;
}

std::string GeometryText() { return sample_mesh::LevelGeometryText("keep", Pieces()); }

Bytes RegionFile() {
  std::vector<region_files::MeshEntry> entries;
  for (const Piece& p : Pieces()) entries.push_back({p.name + "_01"});
  // A warm hall, a cold bridge room and a green way out.
  return region_files::RegionFileBytes(entries, {},
                                       {{1, 1.0f, 3.2f, -0.8f, {1.3f, 0.75f, 0.35f}, 0.5f, 5.0f},
                                        {1, 7.5f, 3.0f, -1.0f, {1.1f, 0.8f, 0.45f}, 0.5f, 3.5f},
                                        {1, 14.5f, 3.8f, -1.2f, {0.6f, 0.8f, 1.4f}, 0.5f, 5.5f},
                                        {1, 19.0f, 3.4f, -1.0f, {0.8f, 0.7f, 1.2f}, 0.5f, 3.0f},
                                        {1, 25.5f, 3.0f, -1.0f, {0.45f, 1.3f, 0.6f}, 0.5f, 4.5f}});
}

std::vector<Object> Objects(const archive_builder::ArchiveBuilder& b) {
  auto id = [&b](const char* name) { return static_cast<int32_t>(b.FindFile(name)); };
  const int32_t slab = id(object_files::kSlabModelName), block = id(object_files::kBlockModelName);
  const int32_t trap = id(object_files::kTrapModelName), texture_a = id("object_a.dds"), texture_b = id("object_b.dds");
  std::vector<Object> objects;
  auto add = [&objects](uint32_t type, Bytes record) { objects.push_back({type, std::move(record)}); };

  // The gate, shut at the start, open for good once raised.
  Bytes gate = level_files::DrawableRecordBytes(At("gate", kGateX, 0), slab);
  for (int32_t v : {-1, 1}) PutSigned(gate, v);
  add(15, gate);
  // The plate before it raises it: kind 1, its target, switched on, no conditions, the hint that tells
  // what it did, its own mesh.
  Bytes plate = level_files::DrawableRecordBytes(At("plate", kPlateX, 0), slab);
  PutSigned(plate, 1);
  PutName(plate, "gate");
  for (int32_t v : {0, 1, 0, sample_texts::kPlateHint, slab, kUnit, texture_a, texture_b}) PutSigned(plate, v);
  object_files::Append(plate, Light(kUnit, 0xC000, 0x8000));
  add(16, plate);
  // The trap door over the first hole, no second mesh.
  Bytes door = level_files::DrawableRecordBytes(At("trapdoor", kTrapDoorX, 0), trap);
  PutSigned(door, -1);
  object_files::Append(door, Light(0x8000, 0x8000, kUnit));
  for (int32_t v : {texture_a, texture_b}) PutSigned(door, v);
  add(17, door);
  // The block bridging the second hole: it crumbles once stepped on.
  Bytes bridge = level_files::DrawableRecordBytes(At("crumbling", kBridgeBlockX, 0), block);
  for (int32_t v : {-1, -1}) PutSigned(bridge, v);
  object_files::Append(bridge, Light(kUnit, 0xC000, 0x8000));
  add(18, bridge);
  // The strike trap across the way in the bridge room.
  Bytes strike = level_files::DrawableRecordBytes(At("blade", kStrikeTrapX, 0), trap);
  for (int32_t v : {-1, kStrikePhaseMs}) PutSigned(strike, v);
  object_files::Append(strike, Light(kUnit, 0x4000, 0x4000));
  for (int32_t v : {texture_a, texture_b}) PutSigned(strike, v);
  add(21, strike);
  // The opening camera move over the hall, one second.
  Bytes shot = level_files::DrawableRecordBytes(At("opening", 3, 2), id(object_files::kShotModelName));
  PutWord(shot, 1);
  PutName(shot, "Pan");
  PutName(shot, "");
  for (int32_t v : {1000, -1, -1}) PutSigned(shot, v);
  add(39, shot);
  return objects;
}

}  // namespace

void AddKeep(archive_builder::ArchiveBuilder& builder, int archive, uint32_t name_text) {
  auto add = [&](const std::string& name, const Bytes& bytes) {
    return builder.Add(name, bytes, archive_builder::kStored, archive);
  };
  const std::string geometry = GeometryText();
  add(kGeometryFileName, Bytes(geometry.begin(), geometry.end()));
  const int32_t geometry_id = add(kGeometryName, model_files::DescriptorBytes(kGeometryFileName, {}));
  const int32_t regions_id = add(kRegionFileName, RegionFile());
  const std::string map = MapText();
  const int32_t map_id = add(kMapName, Bytes(map.begin(), map.end()));

  const int32_t rooms = add("keep_rooms.obj", level_files::PartFileBytes({{1, level_files::RegionRecordBytes(kHall)},
                                                                          {1, level_files::RegionRecordBytes(kBridge)},
                                                                          {1, level_files::RegionRecordBytes(kGallery)},
                                                                          {1, level_files::RegionRecordBytes(kExitRoom, 1)}}));
  const Record start = {"start", kUnit, kUnit, 0, kUnit, kUnit, kUnit, "exit"};
  const Record exit = {"exit", Fixed(26.0), kUnit, 0, kUnit, 2 * kUnit, kUnit, ""};
  const int32_t markers =
      add("keep_markers.obj", level_files::PartFileBytes({{0, level_files::RecordBytes(start)}, {0, level_files::RecordBytes(exit)}}));
  CharacterRecord player;
  player.facing = 1;
  player.health = 3;
  player.side = -1;
  player.option = 1;
  player.visibility = 1;
  player.attachment = 0xFFFFFFFF;  // none
  const int32_t actor = builder.FindFile(character_files::kActorModelName);
  const int32_t characters = add(
      "keep_characters.obj",
      level_files::PartFileBytes(
          {{4, character_files::CharacterRecordBytes({"hero", kUnit, 0, 0, kUnit, 2 * kUnit, kUnit, ""}, actor, player)}}));
  const int32_t objects = add("keep_objects.obj", level_files::PartFileBytes(Objects(builder)));

  level_files::Description d;
  d.geometry = geometry_id;
  d.region = regions_id;
  d.map = map_id;
  d.parts = {rooms, markers, characters, objects};
  for (int i = 0; i < 3; ++i) d.ambient[i] = sample_scenery::kAmbient[i];
  d.ambient_intensity = sample_scenery::kAmbientIntensity;
  d.lights[0].offset[2] = -4 * kUnit;
  d.lights[0].colour[0] = 255;
  d.lights[0].intensity = 80;
  d.lights[0].inner = kUnit;
  d.lights[0].outer = 10 * kUnit;
  d.backdrop_scale = 3;
  d.settings[1] = name_text;
  add(kDescriptionName, level_files::DescriptionBytes(d));
}

}  // namespace sample_keep
