// The world's snapshot in memory: what changes during play, written and read back in one order.
#include "game/data/stream.h"
#include "game/world/camera.h"
#include "game/world/level.h"
#include "game/world/world.h"

void World::SaveState(Stream& stream) {
  WriteU32(stream, static_cast<uint32_t>(cameraFocusSteps));
  // The result record as it lies in memory: the snapshot never leaves the process.
  LevelResultRecord record = stats != nullptr ? *stats : LevelResultRecord{};
  stream.Write(record.words, static_cast<int>(sizeof record.words));
  WriteU32(stream, achievementMask);
  // The collision map has no state of its own.
  if (level != nullptr) level->SaveEntityStates(stream);
  if (camera != nullptr) camera->SaveState(stream);
  WriteEntityRef(stream, checkpoint);
}

void World::LoadState(Stream& stream) {
  cameraFocusSteps = static_cast<int32_t>(ReadU32(stream));
  LevelResultRecord record{};
  stream.Read(record.words, static_cast<int>(sizeof record.words));
  if (stats != nullptr) *stats = record;
  achievementMask = ReadU32(stream);
  if (level != nullptr) level->LoadEntityStates(stream);
  if (camera != nullptr) camera->LoadState(stream);
  const uint32_t index = ReadU32(stream);
  checkpoint = index == kNoEntityReference ? nullptr : GetEntityByIndex(static_cast<int32_t>(index));
}
