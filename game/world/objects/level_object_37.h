#pragma once
// The level object of type code 37: an animated model that travels a cyclic path of waypoint objects
// (type 38, collected by a name prefix and a number), waits at them and drifts on a slow sine, shown
// only while the player's profile has hints on. Stopped at a stop waypoint out of the camera's sight for
// long enough, it goes back to its last stop.

#include <cstdint>

#include "game/world/model_entity.h"

inline constexpr int32_t kLevelObject37TypeCode = 37;

// A waypoint's wait in steps: 0 passes on at once, n > 0 waits n steps, -1 is a stop.
inline constexpr int32_t kWaypointStop = -1;
// How a waypoint's wait is read: set by the waypoint's class when it is in the build (tests set their
// own). Until then every waypoint passes on at once.
using WaypointWaitReader = int32_t (*)(const Entity* waypoint);
void SetWaypointWaitReader(WaypointWaitReader reader);

class LevelObject37 : public ModelEntity {
 public:
  LevelObject37(int32_t type_code, World* world);
  ~LevelObject37() override;

  // The model entity's record, then the speed (16.16 per step), the path's name prefix and the return
  // delay in ms (-1 none). False after a data fault.
  bool Read(MemoryStream& stream) override;
  // The path: the level's waypoints named the prefix and a number, by number.
  void ResolveLinks() override;
  void Update() override;
  void SyncRender(Renderer* renderer) override;
  // Shown again, it leaves the stop it is at.
  void SetOn(uint8_t visible) override;
  void SaveState(Stream& stream) override;
  void LoadState(Stream& stream) override;

  void MoveTowardWaypoint(Entity* waypoint);
  void UpdateBob();
  void LeaveStop();
  void ReturnToLastStop();

  // Fields in order, after the model entity's.
  int32_t speed = 0;
  char* pathName = nullptr;  // owned
  int32_t waypointCount = 0;
  Entity** waypoints = nullptr;  // owned array; the entities are the level's
  int32_t startAnimation = 0;
  int32_t returnDelay = 0;
  int32_t waypointIndex = 0;
  int32_t waitSteps = 0;
  int32_t returnCountdown = -1;
  int32_t bobOffset[3] = {};
  int32_t bobRate[3] = {};
  int32_t bobRateTarget[3] = {};

 private:
  Entity* CurrentWaypoint() const;
  bool IsStop(int32_t index) const;
};
