/*
 * Builds in memory the models, textures, effect source and level object records that level
 * fixtures load. Model data runs from ObjectModels() through Model(), which pairs a descriptor
 * with X text, into ObjectFiles() and from there into an archive. Each object record begins with
 * the common part from level_files, and its type's own words, names and light follow. Nothing in
 * the bytes labels those fields, so the order of the Put calls is the format. Records refer to
 * meshes and textures by the numbers `id_of` gives for file names, and to one another by object
 * name.
 */
#include "tests/support/object_files.h"

#include <sstream>

#include "game/framework/guest_data.h"
#include "tests/support/model_files.h"

namespace object_files {

namespace {

// Point size grows with Setting: 0 gives 2, 0.5 gives 3. The sine takes Time in whole turns, so
// brightness runs between 0.5 and 1.0 of Colour once per unit of Time, and at.w shifts each
// point's phase in radians.
const char kFrameEffectText[] = R"(
float4x4 WorldViewProjection;
float Time;
float Setting;
float4 Colour;
// Each point of the frame glows in the colour, pulsing with the time from its own phase.
struct ShimmerPoint { float4 position : POSITION; float size : PSIZE; float4 colour : COLOR0; };
ShimmerPoint ShimmerVS(float4 at : POSITION) {
  ShimmerPoint o;
  o.position = mul(float4(at.xyz, 1), WorldViewProjection);
  o.size = 2 + 2 * Setting;
  o.colour = Colour * (0.75 + 0.25 * sin(Time * 6.2831853 + at.w));
  return o;
}
float4 ShimmerPS(float4 colour : COLOR0) : COLOR0 { return colour; }
technique Shimmer { pass P0 { VertexShader = compile vs_3_0 ShimmerVS(); PixelShader = compile ps_3_0 ShimmerPS(); } }
)";

// A row-major 4 x 4 matrix for row vectors, so the translation sits in the last row. The closing
// ";;" ends both the number array and the matrix member, so callers add only the closing brace.
std::string Matrix(float x, float y) {
  std::ostringstream m;
  m << "1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, " << x << "," << y << ",0.0,1.0;;";
  return m.str();
}

// A square from (0, 0) to (size, size) at z 0, facing -z, cut into triangles 0-1-2 and 0-2-3.
// Texture v is 1 at the bottom edge because texture rows run downwards. The texture name "1" is
// not a file: it is the material number that Model() gives its descriptor entry, and the two must
// stay equal.
std::string Quad(const char* name, float size) {
  std::ostringstream q;
  q << "  Mesh " << name << " {\n   4;\n   0.0;0.0;0.0;, 0.0;" << size << ";0.0;, " << size << ";" << size
    << ";0.0;, " << size << ";0.0;0.0;;\n   2;\n   3;0,1,2;, 3;0,2,3;;\n"
    << "   MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
    << "   MeshTextureCoords { 4; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;; }\n"
    << "   MeshMaterialList { 1; 2; 0, 0;; Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; "
       "TextureFilename { \"1\"; } } }\n  }\n";
  return q.str();
}

// The descriptor `name` and its X file, named after the descriptor without its suffix.
std::vector<std::pair<std::string, Bytes>> Model(const std::string& name, const std::vector<Animation>& animations) {
  // "slab.m" gives the base "slab", so the descriptor points to "slab.x". A name without a dot is
  // kept whole, since rfind then returns npos.
  const std::string base = name.substr(0, name.rfind('.'));
  model_files::DescriptorEntry entry;
  entry.material_number = 1;
  entry.name = base;
  entry.textures[0] = "object_a.dds";
  const std::string text = ObjectModelText(animations);
  return {{name, model_files::DescriptorBytes(base + ".x", {entry})}, {base + ".x", Bytes(text.begin(), text.end())}};
}

}  // namespace

// Least significant byte first, whatever the host's byte order: 0x10000 becomes 00 00 01 00.
void PutWord(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length has one byte, so the text must be at most 255 bytes long; beyond that the stored
// length would wrap while all the bytes still followed.
void PutName(Bytes& out, const std::string& text) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

Bytes LightRecordBytes(int32_t x, int32_t y, int32_t z, int32_t red, int32_t green, int32_t blue) {
  Bytes out;
  PutWord(out, 1);
  // The position is written as x, z, y, not in parameter order. With the type word in front, the
  // record is always twelve words, 48 bytes.
  for (int32_t v : {x, z, y, red, green, blue, 0x10000, 0x10000, 0x10000, 0x10000, 0x40000}) PutSigned(out, v);
  return out;
}

std::string ObjectModelText(const std::vector<Animation>& animations) {
  return ObjectModelText(animations, Quad("BodyMesh", 1.0f), Quad("EffectMesh", 0.5f));
}

std::string ObjectModelText(const std::vector<Animation>& animations, const std::string& body_mesh,
                            const std::string& effect_mesh) {
  std::ostringstream x;
  // The effect frame's offset of 0.25 centres its default half-size quad in the one-cell body: it
  // covers 0.25 to 0.75 on both axes. The frame names come from guest_data so that they match what
  // the game looks up. All three child frames hang under Body and therefore move with its
  // animation.
  x << "xof 0303txt 0032\nAnimTicksPerSecond { 100; }\nFrame Root {\n Frame Body {\n  FrameTransformMatrix { "
    << Matrix(0.0f, 0.0f) << " }\n" << body_mesh << "  Frame " << guest_data::kFrameEffectFrameName
    << " {\n   FrameTransformMatrix { " << Matrix(0.25f, 0.25f) << " }\n" << effect_mesh << "  }\n"
    << "  Frame " << guest_data::kCameraFrameNames[0] << " { FrameTransformMatrix { " << Matrix(0.0f, 1.0f)
    << " } }\n  Frame " << guest_data::kCameraFrameNames[1] << " { FrameTransformMatrix { " << Matrix(1.0f, 1.0f)
    << " } }\n }\n}\n";
  for (const Animation& a : animations) {
    // Key type 2 holds positions: Body rises from y 0 at tick 0 to y 0.1 at the last tick. A
    // length of 50 ticks lasts 0.5 s at 100 ticks a second. The option 1 marks a held set as open,
    // so that it does not wrap round; without the option a set loops.
    x << "AnimationSet " << a.name << " {\n Animation {\n  { Body }\n"
      << (a.held ? "  AnimationOptions { 1; 0; }\n" : "") << "  AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, " << a.ticks
      << ";3;0.0,0.1,0.0;;; }\n }\n}\n";
  }
  return x.str();
}

const std::vector<ModelSpec>& ObjectModels() {
  const auto& block = guest_data::kFallingBlockAnimationNames;
  const auto& trap = guest_data::kStrikeTrapAnimationNames;
  // Built on the first call and kept for the whole run, so the returned reference stays valid. An
  // animation given without a third value is held, the default in Animation; looping ones must say
  // false.
  static const std::vector<ModelSpec> models = {
      {kSlabModelName, {}},
      {kBlockModelName, {{block[0], 100, false}, {block[1], 50, false}, {block[2], 30}}},
      {kTrapModelName,
       {{trap[0], 100, false}, {trap[1], 30}, {trap[2], 20}, {guest_data::kTrapDoorActiveAnimationName, 100, false}}},
      {kShotModelName, {{"Pan", 50}}},
      {guest_data::kReflectionGateModelName, {{guest_data::kReflectionGateAnimationName, 50}}},
      {kPickupModelName, {}},
  };
  return models;
}

std::vector<std::pair<std::string, Bytes>> ObjectFiles() {
  std::vector<std::pair<std::string, Bytes>> files;
  // The vector Model() returns lives until the inner loop ends, so its files can be moved out.
  // Each model contributes two files, the descriptor first.
  for (const ModelSpec& m : ObjectModels())
    for (auto& f : Model(m.name, m.animations)) files.push_back(std::move(f));
  files.push_back({"object_a.dds", model_files::OpaqueDds()});
  files.push_back({"object_b.dds", model_files::TranslucentDds()});
  const std::string effect = kFrameEffectText;
  files.push_back({guest_data::kFrameEffectFileName, Bytes(effect.begin(), effect.end())});
  return files;
}

void AddObjectFiles(archive_builder::ArchiveBuilder& builder, int archive) {
  for (const auto& [name, bytes] : ObjectFiles()) builder.Add(name, bytes, archive_builder::kStored, archive);
}

}  // namespace object_files

namespace object_files {

namespace {

constexpr int32_t kUnit = 0x10000;

level_files::Record At(const char* name, double x, double y, double w = 1.0, double h = 1.0,
                       const char* link = "") {
  // Converts to 16.16 by truncating towards zero: 14 becomes 0xE0000. The braces fill
  // level_files::Record by position, so a change in its field order must be followed in this line.
  auto fixed = [](double v) { return static_cast<int32_t>(v * kUnit); };
  return {name, fixed(x), fixed(y), 0, fixed(w), fixed(h), 0, link, -1};
}

Bytes Light() { return LightRecordBytes(0, 0, 0, 0x10000, 0xC000, 0x8000); }

}  // namespace

// Gives one list for two uses; `run` moves the strike trap, changes the pickup's mesh and adds the
// traveller. `id_of` is asked for the pickup model only when `run` is set, so otherwise it need
// not know that name.
std::vector<level_files::Object> SampleObjects(const std::function<int32_t(const std::string&)>& id_of, bool run) {
  using level_files::DrawableRecordBytes;
  using level_files::RecordBytes;
  const int32_t slab = id_of(kSlabModelName), block = id_of(kBlockModelName), trap = id_of(kTrapModelName);
  const int32_t texture_a = id_of("object_a.dds"), texture_b = id_of("object_b.dds");
  std::vector<level_files::Object> objects;
  auto add = [&objects](uint32_t type, Bytes record) { objects.push_back({type, std::move(record)}); };

  Bytes gate = DrawableRecordBytes(At("gate_a", 4, 0), slab);
  for (int32_t v : {-1, 1}) PutSigned(gate, v);  // open until switched off; closed at start
  add(15, gate);

  Bytes plate = DrawableRecordBytes(At("plate_a", 1, 0), slab);
  // Type 16 covers both the plate and the zone below. The word after the common part is 1 for the
  // plate and 2 for the zone, and only the plate's record goes on with a mesh, two textures and a
  // light.
  PutSigned(plate, 1);
  // Several targets share one name field, separated by commas, and the length byte counts the
  // whole list: 25 here. Each part must match the name of an object added below or above.
  PutName(plate, "gate_a,barrier_b,mirror_b");
  for (int32_t v : {0, 1, 0, -1, slab, 0x10000, texture_a, texture_b}) PutSigned(plate, v);
  Append(plate, Light());
  add(16, plate);

  Bytes zone = DrawableRecordBytes(At("zone_b", 8, 0, 8, 5), -1);
  PutSigned(zone, 2);
  PutName(zone, "switched_b");
  for (int32_t v : {1, 1, 0, -1}) PutSigned(zone, v);  // switches its target off
  add(16, zone);

  Bytes door = DrawableRecordBytes(At("door_a", 3, 0), trap);
  PutSigned(door, -1);
  Append(door, Light());
  for (int32_t v : {texture_a, texture_b}) PutSigned(door, v);
  add(17, door);

  // Types 18 to 20 share one layout: countdown, ground mesh, light. A ground of -1 stands for no
  // mesh; only "ledge_a" passes one.
  auto falling = [&](uint32_t type, const char* name, double x, double y, int32_t countdown, int32_t ground) {
    Bytes record = DrawableRecordBytes(At(name, x, y), block);
    for (int32_t v : {countdown, ground}) PutSigned(record, v);
    Append(record, Light());
    add(type, record);
  };
  falling(18, "block_a", 2, 0, -1, -1);
  falling(18, "ledge_a", 2, 3, 2000, slab);
  falling(19, "switched_b", 10, 2, -1, -1);
  falling(20, "hidden_b", 11, 4, -1, -1);

  Bytes strike = DrawableRecordBytes(At("trap_b", 14, run ? 4 : 0), trap);
  // Unlike the trap door's single word, two words come before the light; the textures follow it in
  // both records.
  for (int32_t v : {-1, 0}) PutSigned(strike, v);
  Append(strike, Light());
  for (int32_t v : {texture_a, texture_b}) PutSigned(strike, v);
  add(21, strike);

  // The sample game's run shows the pickup with a model of its own.
  Bytes item = DrawableRecordBytes(At("item_b", 9, 0), run ? id_of(kPickupModelName) : slab);
  Append(item, Light());
  for (int32_t v : {2, 0}) PutSigned(item, v);  // brightness, kind
  add(22, item);
  Bytes attachment = DrawableRecordBytes(At("attachment_b", 13, 0), slab);
  Append(attachment, Light());
  PutSigned(attachment, 2);
  add(23, attachment);

  Bytes barrier = DrawableRecordBytes(At("barrier_b", 12, 0), slab);
  PutSigned(barrier, 0);
  add(24, barrier);

  Bytes show = RecordBytes(At("show_b", 8, 0));
  PutName(show, "player");
  add(29, show);
  add(30, DrawableRecordBytes(At("glow_b", 9, 3), slab));
  add(31, DrawableRecordBytes(At("mirror_b", 15, 0), slab));
  add(32, DrawableRecordBytes(At("shine_b", 13, 3), slab));

  // Both source types use the same tail: a sound number and 4.0 in 16.16. The two type 36 objects
  // give the same number, 25, one in each room.
  auto source = [&](uint32_t type, const char* name, double x, int32_t sound) {
    Bytes record = RecordBytes(At(name, x, 1));
    for (int32_t v : {sound, 0x40000}) PutSigned(record, v);
    add(type, record);
  };
  source(35, "wind_a", 1, 17);
  source(36, "water_a", 3, 25);
  source(36, "water_b", 10, 25);

  for (const char* name : {"wp0", "wp1"}) {
    Bytes waypoint = RecordBytes(At(name, name[2] == '0' ? 9 : 11, 0));
    PutSigned(waypoint, 500);
    add(38, waypoint);
  }

  if (run) {
    // A traveller over the waypoints "wp0" and "wp1", a quarter unit a step, going back after 1 s.
    Bytes spirit = DrawableRecordBytes(At("spirit_b", 9, 3), -1);
    PutSigned(spirit, 0x4000);
    PutName(spirit, "wp");
    PutSigned(spirit, 1000);
    add(37, spirit);
  }

  Bytes shot = DrawableRecordBytes(At("shot_a", 2, 2), id_of(kShotModelName));
  PutWord(shot, 1);
  // Must be an animation set of the shot model; "Pan" is the only one ObjectModels() gives it.
  PutName(shot, "Pan");
  PutName(shot, "");
  for (int32_t v : {1000, -1, -1}) PutSigned(shot, v);
  add(39, shot);
  return objects;
}

std::vector<level_files::Object> DecorationObjects(const std::function<int32_t(const std::string&)>& id_of) {
  using level_files::DrawableRecordBytes;
  const int32_t a = id_of("object_a.dds"), b = id_of("object_b.dds");
  std::vector<level_files::Object> objects;
  Bytes statue = DrawableRecordBytes(At("statue_a", 1, 0), id_of(kBlockModelName));
  // The name has to belong to the block model set just above; it is that model's first, looping
  // animation.
  PutName(statue, guest_data::kFallingBlockAnimationNames[0]);
  for (int32_t v : {kUnit, 1, 1}) PutSigned(statue, v);  // speed 1.0, looping, visible
  objects.push_back({25, statue});
  Bytes banner = DrawableRecordBytes(At("banner_a", 2, 1), id_of(kSlabModelName));
  // The second word counts the texture ids after it, so the two must change together. Three frames
  // at 10 a second repeat every 0.3 s.
  for (int32_t v : {10, 3, a, b, a}) PutSigned(banner, v);  // 10 frames a second, three frames
  objects.push_back({26, banner});
  Bytes flame = DrawableRecordBytes(At("flame_a", 3, 1), id_of(kSlabModelName));
  for (int32_t v : {10, 2, a, b}) PutSigned(flame, v);
  Append(flame, Light());
  objects.push_back({27, flame});
  Bytes lamp = level_files::RecordBytes(At("lamp_a", 4, 2));
  Append(lamp, Light());
  objects.push_back({28, lamp});
  return objects;
}

}  // namespace object_files
