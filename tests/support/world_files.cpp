/*
 * Writes the pool and command list files of a running world, and assembles a complete sample level
 * from them. The byte writers turn plain structs into little-endian records behind a count word.
 * AddSampleRun starts from the sample world and adds models, pools, bindings and characters, then
 * the level description that ties them together. Files refer to each other by id through one
 * shared name-to-id map, so a file must be added before another can name it.
 */
#include "tests/support/world_files.h"

#include <map>

#include "game/framework/guest_data.h"
#include "tests/support/character_files.h"
#include "tests/support/level_files.h"
#include "tests/support/model_files.h"
#include "tests/support/object_files.h"
#include "tests/support/scene_files.h"

namespace world_files {

namespace {

// Lowest byte first: 0x10000 is written as 00 00 01 00.
void PutWord(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// One length byte, then the characters without a terminator, so a name must be at most 255
// characters. An empty name is a single zero byte.
void PutName(Bytes& out, const std::string& text) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
// A negative count means none was given, so the real size is used. Any other value is written as
// it stands: 5 for a list of two records claims three that do not follow.
uint32_t Count(int64_t count, size_t size) { return count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(size); }

}  // namespace

Bytes EffectPoolBytes(const std::vector<EffectSlot>& slots, int64_t count) {
  Bytes out;
  PutWord(out, Count(count, slots.size()));
  for (const EffectSlot& s : slots) {
    Append(out, particle_files::SystemRecordBytes(s.system));
    // These words follow the system's record in this fixed order; the file holds no labels.
    for (uint32_t v : {s.duration_ms, s.radius, s.period_ms}) PutWord(out, v);
  }
  return out;
}

Bytes FlashPoolBytes(const std::vector<FlashSlot>& slots, int64_t count) {
  Bytes out;
  PutWord(out, Count(count, slots.size()));
  for (const FlashSlot& s : slots) {
    Append(out, region_files::LightRecordBytes(s.light));
    for (uint32_t v : {s.attack_ms, s.hold_ms, s.release_ms}) PutWord(out, v);
  }
  return out;
}

Bytes CommandListBytes(const std::vector<Command>& commands, int64_t count) {
  Bytes out;
  PutWord(out, Count(count, commands.size()));
  for (const Command& c : commands) {
    PutWord(out, c.type);
    PutWord(out, static_cast<uint32_t>(c.start_ms));
    // Neither the number of operands nor their kinds is written, so a command's operands must
    // match what its reader expects for the type. One too many or too few shifts every later
    // command.
    for (const Operand& o : c.operands) {
      if (o.text) {
        PutName(out, o.string);
      } else {
        PutWord(out, o.word);
      }
    }
  }
  return out;
}

std::map<std::string, int32_t> AddSampleRun(archive_builder::ArchiveBuilder& builder, int archive, bool objects) {
  constexpr int32_t kUnit = 0x10000;
  constexpr int32_t kRivalX = 9 * kUnit + kUnit / 2, kRivalY = 0;
  std::map<std::string, int32_t> ids = level_files::AddSampleWorld(builder, archive, objects);
  // Keeps each new id under the file's name, where later steps look it up. `at` throws on a name
  // that was not added, so a wrong order stops the build instead of writing a bad id.
  auto add = [&](const std::string& name, const Bytes& bytes) {
    ids[name] = builder.Add(name, bytes, archive_builder::kStored, archive);
  };
  for (const auto& [name, bytes] : character_files::RunnerModelFiles()) add(name, bytes);
  // The sample game's characters play every action's animation and leave a trail when they strike.
  if (objects) {
    // The actor files are added only with `objects`, so the later lookups of their names stand
    // under the same condition.
    for (const auto& [name, bytes] : character_files::ActorModelFiles()) add(name, bytes);
    add(character_files::kOpponentTextureName, model_files::OpaqueDds());
    add(character_files::kGuardTextureName, model_files::OpaqueDds());
    const int32_t colour[4] = {255, 128, 0, 255};
    for (const char* trail : guest_data::kStrikeTrailFileNames)
      add(trail, scene_files::TrailSettingsBytes(6, colour, 2 * kUnit));
  }

  add(kSampleRunCommandListName,
      CommandListBytes({{2, -1, {W(200)}},
                        {4, -1, {W(0), S(""), S("")}},
                        {5, -1, {W(0), S(""), S("")}},
                        {8, -1, {}},
                        {0, -1, {W(1), W(100)}},
                        {2, -1, {W(100)}},
                        {9, -1, {W(2)}},
                        {14, -1, {S("exit")}},
                        {3, -1, {W(1)}}}));
  EffectSlot dust;
  dust.duration_ms = 500;
  EffectSlot sparks;
  sparks.system.kind = "sparks";
  sparks.duration_ms = 300;
  sparks.radius = kUnit / 2;
  sparks.period_ms = 200;
  // Order matters: dust is effect 0, the one the guard's command list starts, and sparks is effect
  // 1.
  add(guest_data::kEffectPoolFileName, EffectPoolBytes({dust, sparks}));
  FlashSlot flash;
  flash.light.colour[1] = 0.5f;
  // The three stages add up to 400 ms for one flash.
  flash.attack_ms = 100;
  flash.hold_ms = 100;
  flash.release_ms = 200;
  add(guest_data::kFlashPoolFileName, FlashPoolBytes({flash}));
  add(guest_data::kAiTableFileName, character_files::AiTableBytes({character_files::EagerAiRow()}));
  // The pad's directions and A on the player's commands 0 to 4; in the sample game, a button for each
  // command the actions answer.
  std::vector<region_files::BindingEntry> bindings = {{0, {0}}, {1, {1}}, {2, {2}}, {3, {3}}, {4, {4, 64}}};
  if (objects) {
    // Added in command order after the first five, so the entry for command n stays at index n.
    // The loop below relies on this when it indexes `bindings` by command.
    for (uint32_t command = 5; command <= 18; ++command) bindings.push_back({command, {command}});
    // The controller's too, for the commands the level needs (each button code after the command's own):
    // the left stick and the pad's directions move, up also climbs; A leaps, B jumps at a ledge and holds
    // on, X strikes, Y uses.
    for (const auto& [command, codes] : std::vector<std::pair<uint32_t, std::vector<uint32_t>>>{
             {0, {87, 76}}, {9, {87, 76}}, {1, {90, 79}}, {2, {88, 77}}, {3, {89, 78}},
             {6, {82}}, {7, {83}}, {12, {83}}, {14, {80}}, {5, {81}}})
      for (uint32_t code : codes) bindings[command].codes.push_back(code);
  }
  add(guest_data::kBindingFileName, region_files::BindingFileBytes(bindings));

  CharacterRecord player;
  player.facing = 1;
  player.health = 3;
  player.side = -1;
  player.option = 1;
  player.visibility = 1;
  player.attachment = 0xFFFFFFFF;  // none
  CharacterRecord guard;
  guard.facing = 0;
  guard.visibility = 1;
  guard.attachment = 0xFFFFFFFF;
  // The guard is the character with a command list, which must already be in the archive here.
  guard.commandList = ids.at(kSampleRunCommandListName);
  if (objects) {
    guard.textures[0] = ids.at("actor.dds");
    guard.textures[1] = ids.at(character_files::kGuardTextureName);
  }
  // Every character shares one model, so texture slot 1 is what tells the guard and the opponent
  // apart.
  const int32_t model = ids.at(objects ? character_files::kActorModelName : character_files::kRunnerModelName);
  // Positions and sizes are 16.16 fixed point: the hero stands at x 1 and the guard at x 3, each 2
  // high.
  std::vector<level_files::Object> characters = {
      {4, character_files::CharacterRecordBytes({"hero", kUnit, 0, 0, kUnit, 2 * kUnit, kUnit, ""}, model, player)},
      {5, character_files::CharacterRecordBytes({"guard", 3 * kUnit, 0, 0, kUnit, 2 * kUnit, kUnit, ""}, model,
                                                guard)}};
  if (objects) {
    // The opponent: driven by the AI table's first row, on the upper floor, facing back toward the way up.
    CharacterRecord rival;
    rival.facing = 0;
    rival.health = 3;
    rival.side = 1;
    rival.option = 1;
    rival.visibility = 1;
    rival.attachment = 0xFFFFFFFF;
    // Told from the player by its texture.
    rival.textures[0] = ids.at("actor.dds");
    rival.textures[1] = ids.at(character_files::kOpponentTextureName);
    characters.push_back(
        {3, character_files::CharacterRecordBytes({"rival", kRivalX, kRivalY, 0, kUnit, 2 * kUnit, kUnit, ""}, model,
                                                  rival)});
  }
  add(kSampleRunPartName, level_files::PartFileBytes(characters));

  level_files::Description d;
  d.geometry = ids.at(region_files::kLevelGeometryName);
  d.region = ids.at("regions.bin");
  d.map = ids.at(level_files::kSampleMapName);
  d.parts = {ids.at(level_files::kSamplePartNames[0]), ids.at(level_files::kSamplePartNames[1]),
             ids.at(kSampleRunPartName)};
  if (objects) {
    // The sample game's run goes on in the second room: room_b ends short of the ledge's far half, and the
    // level ends on entering the exit beyond it (the region's flag word).
    add(kSampleRunRegionPartName,
        level_files::PartFileBytes({{1, level_files::RegionRecordBytes(level_files::kSampleRoomA)},
                                    {1, level_files::RegionRecordBytes(kSampleRunRoomB)},
                                    {1, level_files::RegionRecordBytes(kSampleRunExit, 1)}}));
    // Takes the place of the sample world's first part instead of joining it, so the run has its
    // own version of the second room. The object part below is appended, which makes four parts.
    d.parts[0] = ids.at(kSampleRunRegionPartName);
    const auto id_of = [&ids](const std::string& name) { return ids.at(name); };
    add(kSampleRunObjectPartName, level_files::PartFileBytes(object_files::SampleObjects(id_of, true)));
    d.parts.push_back(ids.at(kSampleRunObjectPartName));
  }
  d.lights[0].offset[2] = -4 * kUnit;
  d.lights[0].colour[0] = 255;
  d.lights[0].intensity = 80;
  d.lights[0].inner = kUnit;
  d.lights[0].outer = 10 * kUnit;
  d.backdrop_scale = 3;
  d.settings[1] = level_files::kSampleRunNameText;
  // Written last, because it holds the ids of the geometry, regions, map and parts added above.
  add(kSampleRunDescriptionName, level_files::DescriptionBytes(d));
  return ids;
}

}  // namespace world_files
