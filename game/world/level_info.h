#pragma once
// The description of one playable level, read from its level description file: the archive files that make
// up the level (object part files, geometry, regions, collision mesh), its lights, colour bands and focus
// effect, its backdrop and overlays; the front end completes it with the level's place in the level order
// and its scoring values. The world and the level construction only read it.

#include <cstdint>
#include <functional>

class MemoryStream;

inline constexpr int32_t kLevelLightSlots = 2;
inline constexpr int32_t kLevelBandSlots = 4;

// The two name lookups the description makes while it is read.
struct LevelInfoLookups {
  std::function<int32_t(const char*)> effectIndex;  // the renderer's effect index of a name
  std::function<int32_t(const char*)> fileId;       // the archive file id of a name, -1 for none
};

class LevelInfo {
 public:
  // An unread description: index -1, selectable, no lights, empty arrays.
  LevelInfo() = default;
  // Reads the archive file through the engine's renderer and archive manager.
  explicit LevelInfo(int32_t file_id);
  LevelInfo(const LevelInfo&) = delete;
  LevelInfo& operator=(const LevelInfo&) = delete;
  // Frees the owned arrays.
  ~LevelInfo();

  // Reads the file's fields in order. False after a data fault named after the stream's file (a file cut
  // short, a bad name, a count the file cannot hold); the fields read until then stay.
  bool Read(MemoryStream& stream, const LevelInfoLookups& lookups);
  // The lookups of the running engine.
  static LevelInfoLookups EngineLookups();
  // The level's name in the string table: the second setting word.
  int32_t NameTextId() const { return static_cast<int32_t>(settingWords[1]); }

  // Fields in order.
  int32_t index = -1;
  int32_t effectIndex = -1;
  int32_t fileId = -1;
  uint32_t headerWord = 0;
  int32_t geometryFileId = -1;
  int32_t regionFileId = -1;
  int32_t mapMeshFileId = -1;
  int32_t partCount = 0;
  int32_t* partFileIds = nullptr;
  float ambientColour[4] = {};
  float ambientIntensity = 0.0f;
  float lightColours[kLevelLightSlots][4] = {};
  float lightIntensities[kLevelLightSlots] = {};
  float lightOffsets[kLevelLightSlots][3] = {};
  float lightInnerRanges[kLevelLightSlots] = {};
  float lightOuterRanges[kLevelLightSlots] = {};
  int32_t lightEffectIndices[kLevelLightSlots] = {};
  int32_t bandCount = 0;
  float bandColours[kLevelBandSlots][4] = {};
  float bandStarts[kLevelBandSlots] = {};
  float bandEnds[kLevelBandSlots] = {};
  float bandInverseLengths[kLevelBandSlots] = {};
  float bandLows[kLevelBandSlots] = {};
  float bandHighs[kLevelBandSlots] = {};
  float bandSpans[kLevelBandSlots] = {};
  int32_t lightCount = 0;
  uint32_t focusSwitch = 0;
  float focusNear = 0.0f;
  float focusFar = 0.0f;
  float focusStrength = 0.0f;
  int32_t backdropModelId = -1;
  float backdropOffset[3] = {};
  float backdropScale = 0.0f;
  uint32_t settingWords[3] = {};
  uint8_t selectable = 1;
  int32_t overlayCount = 0;
  int32_t* overlayFileIds = nullptr;
  float (*overlayPositions)[3] = nullptr;
  uint8_t countsLevelTime = 0;
  int32_t parTime = 0;
  int32_t scoreScale = 0;
  int32_t completionBonus = 0;
};

// The name of the user signed in on the active controller, in one 16-byte buffer that every call reuses.
const char* GetActiveUserName();
