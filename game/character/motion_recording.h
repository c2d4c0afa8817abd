#pragma once
// A character's motion as a compact stream of animation and position samples (recorded_frame.h). The
// player keeps one as its auxiliary state and appends a sample every fourth step; the companion owns one
// as its controller and replays the samples in place of commands. The progress save keeps its saved form
// as a level's checkpoint.

#include <cstdint>

#include "game/character/recorded_frame.h"
#include "game/data/entity_root.h"

class Character;
class ProgressData;

class MotionRecording : public Controller {
 public:
  // Empty: no buffer, position -1.
  MotionRecording();
  ~MotionRecording() override;

  // Recording use: a buffer of that many bytes.
  void StartRecording(int32_t capacity);
  // Playback use, from a saved recording at the stream's position. A count beyond the largest recording
  // or beyond the stream's bytes is refused (logged): the recording is then empty and its playback ends at
  // once. False when it was refused.
  bool LoadRecording(Stream& stream);
  // The saved form: the bytes written so far.
  void Save(Stream& stream) const;
  int32_t SavedSize() const { return 4 + (position > 0 ? position : 0); }

  // Once per step while the character keeps the recording as its auxiliary state.
  void RecordStep(Character& character);
  // The playback step (the controller's operation): sets no command, drives the character's animation and
  // position; once every byte is read the companion gives up this controller (which destroys it).
  void Apply(EntityRoot& entity) override;
  void UpdateCommands(Character& character);

  static void CaptureFrame(RecordedFrame* record, Character& character);
  int32_t EncodeFrame(const RecordedFrame& record, uint8_t* destination, int32_t room);
  int32_t DecodeFrame(RecordedFrame* record, const uint8_t* source, int32_t room);
  static void ApplyFrame(RecordedFrame record, Character& character);

  // Fields in order.
  uint8_t* buffer = nullptr;  // owned
  int32_t capacity = 0;
  int32_t stepCount = 0;
  RecordedFrame current;
  RecordedFrame previous;
  int32_t lastTimeDelta = 0;
  int32_t position = -1;

 private:
  void Reset();
};

// The progress save's checkpoint of a level: the player's recording into the row's blob, in a block
// sized to it (so no recording is cut). False, with the row unchanged, when the player keeps no recording
// or no memory was had.
bool StorePlayerRecording(ProgressData& progress, int32_t row, Character& player, bool publish);
