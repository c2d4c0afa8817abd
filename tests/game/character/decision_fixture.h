#pragma once
// Characters whose collision map is made by hand: floors and blocks given in 16.16 replace the sample
// map's segments (its region solids stay), so a probe, a scan or a choice meets exactly the cells a test
// draws. The characters are added before the level is finished, as the level loader adds them.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "game/world/collision_map.h"
#include "tests/game/character/character_fixture.h"

namespace character_test {

// 16.16 of a decimal value, rounded to the nearest.
inline int32_t U(double v) { return static_cast<int32_t>(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

struct MapSegment {
  double key, low, high;
  uint32_t flags = kMeshSegmentFlags;
};

// The map holds these segments only (then indexed); its solids are kept.
inline void SetSegments(CollisionMap& map, const std::vector<MapSegment>& floors,
                        const std::vector<MapSegment>& blocks) {
  map.floorCount = 0;
  map.blockCount = 0;
  for (const MapSegment& s : floors) map.AddFloorSegment(U(s.key), U(s.low), U(s.high), s.flags);
  for (const MapSegment& s : blocks) map.AddBlock(U(s.key), U(s.low), U(s.high), s.flags);
  map.BuildIndices();
}

class DecisionTest : public CharacterTest {
 protected:
  // The world over the sample files (and `more`, on the first call) with its parts loaded; characters may
  // be added until Finish.
  World& Begin(const std::function<void(archive_builder::ArchiveBuilder&)>& more = {}) {
    return world_ != nullptr ? LoadWorld() : StartCharacters(more);
  }
  // A character at (x, y) facing +1 (the record's facing word 1) with a scripted controller.
  Character& Add(World& world, int32_t px, int32_t py, const CharacterRecord& record = PlainRecord(),
                 int32_t kind = 3, std::vector<std::vector<uint32_t>> commands = {}) {
    Character* c = AddCharacterAt(world, px, py, record, kind);
    controllers_.push_back(std::make_unique<CommandScript>(std::move(commands)));
    c->SetTimeOrLink(controllers_.back().get());
    return *c;
  }
  // One character of the player's side at 1.0 facing +1 over the map, with the runner model's boxes.
  Character& Alone(const std::vector<MapSegment>& floors, const std::vector<MapSegment>& blocks) {
    World& world = Begin();
    Character& c = Add(world, U(1), 0);
    Finish(world, floors, blocks);
    Boxes(c);
    return c;
  }
  // The feet and body boxes of the runner model (0.5 wide, 1.4 tall), mirrored for facing -1, as the
  // motion step would leave them.
  static void Boxes(Character& c) {
    c.feetBoxLeft = c.bodyBoxLeft = c.facing > 0 ? -U(0.2) : -U(0.3);
    c.feetBoxRight = c.bodyBoxRight = c.facing > 0 ? U(0.3) : U(0.2);
    c.bodyBoxBottom = 0;
    c.bodyBoxTop = U(1.4);
    c.referenceOffsetX = 0;
  }
  static void Place(Character& c, double px, double py, int32_t facing) {
    c.x = U(px);
    c.y = U(py);
    c.facing = facing;
    Boxes(c);
  }
  // Ends the level's loading over the given segments.
  void Finish(World& world, const std::vector<MapSegment>& floors, const std::vector<MapSegment>& blocks) {
    world.level->FinishLoading();
    SetSegments(*world.collisionMap, floors, blocks);
  }
  // One step into the action (its Enter and first Update).
  static void Enter(Character& c, int32_t id) {
    c.RequestAction(id);
    c.Update();
  }
  static int32_t Pending(const Character& c) { return c.registry->GetPendingStateId(); }
  // Back to action `id` with nothing pending.
  static void Reset(Character& c, int32_t id = 0) {
    c.registry->SwitchStateNow(id);
    c.queuedAction = -1;
  }
};

}  // namespace character_test
