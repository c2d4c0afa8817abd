/*
 * Parses the level description, a run of words and names in a fixed order, into the fields of
 * LevelInfo. A small reader remembers the first fault, so Read can take fields without testing
 * each one and looks at the outcome at the counts, the loops and the end. Names become effect
 * indices and file ids through the caller's lookups. After a false return the fields may be only
 * partly filled.
 */
#include "game/world/level_info.h"

#include <string>

#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"

namespace {

// The file's words in order; after the first fault nothing more is read.
class WordReader {
 public:
  explicit WordReader(MemoryStream& stream) : stream_(stream) {}
  bool ok() const { return ok_; }
  // Once a fault is noted this yields 0 without touching the stream, which lets Read run on to its
  // next check.
  uint32_t Word() {
    uint32_t value = 0;
    if (ok_ && !record_reader::ReadWord(stream_, &value)) ok_ = false;
    return value;
  }
  int32_t Signed() { return static_cast<int32_t>(Word()); }
  float Scaled(float scale) { return static_cast<float>(Signed()) * scale; }
  float World() { return IntToFloatScaleA(Signed()); }
  std::string Name() {
    std::string name;
    if (ok_ && !record_reader::ReadName(stream_, &name)) ok_ = false;
    return name;
  }
  // `count` entries of at least `bytes` each must fit in what is left.
  bool Fits(int32_t count, int64_t bytes, const char* what) {
    // Must pass before memory is taken for the entries: 5 part file ids at 4 bytes need 20 bytes
    // left.
    if (!ok_) return false;
    if (count < 0) {
      QuitOnDataFault(stream_.source_name(), "the %s count %d is negative", what, count);
      ok_ = false;
    } else if (!record_reader::CheckCount(stream_, count, bytes, what)) {
      ok_ = false;
    }
    return ok_;
  }

 private:
  MemoryStream& stream_;
  bool ok_ = true;
};

bool IsNoneName(const std::string& name) { return name == guest_data::kLevelNoneName; }

// The none name selects the default effect here, whereas an overlay with that name gets file id
// -1.
int32_t EffectIndexOf(const std::string& name, const LevelInfoLookups& lookups) {
  const char* effect = IsNoneName(name) ? guest_data::kLevelDefaultEffectName : name.c_str();
  return lookups.effectIndex ? lookups.effectIndex(effect) : -1;
}

}  // namespace

LevelInfo::~LevelInfo() {
  delete[] partFileIds;
  delete[] overlayFileIds;
  delete[] overlayPositions;
  partFileIds = nullptr;
  overlayFileIds = nullptr;
  overlayPositions = nullptr;
}

bool LevelInfo::Read(MemoryStream& stream, const LevelInfoLookups& lookups) {
  WordReader in(stream);
  headerWord = in.Word();
  geometryFileId = in.Signed();
  regionFileId = in.Signed();
  mapMeshFileId = in.Signed();

  const int32_t parts = in.Signed();
  // Zero parts pass here; CountParts later refuses a count outside 1 to kWorldPartCapacity.
  if (!in.Fits(parts, 4, "part file ids")) return false;
  delete[] partFileIds;
  partFileIds = new int32_t[static_cast<size_t>(parts)];
  partCount = parts;
  for (int32_t i = 0; i < parts; ++i) partFileIds[i] = in.Signed();

  for (int c = 0; c < 3; ++c) ambientColour[c] = in.Scaled(guest_data::kLevelColourScale);
  ambientColour[3] = guest_data::kOne;
  ambientIntensity = in.Scaled(guest_data::kLevelFractionScale);

  lightCount = 0;
  for (int32_t l = 0; l < kLevelLightSlots && in.ok(); ++l) {
    for (int c = 0; c < 3; ++c) lightOffsets[l][c] = in.World();
    for (int c = 0; c < 3; ++c) lightColours[l][c] = in.Scaled(guest_data::kLevelColourScale);
    lightColours[l][3] = guest_data::kOne;
    lightIntensities[l] = in.Scaled(guest_data::kLevelFractionScale);
    // Lights stay in their file slots, so lightCount is a tally and not an index bound: with only
    // slots 0 and 2 lit it is 2.
    if (lightIntensities[l] != guest_data::kZero) ++lightCount;
    lightInnerRanges[l] = in.World();
    lightOuterRanges[l] = in.World();
    const std::string effect = in.Name();
    if (in.ok()) lightEffectIndices[l] = EffectIndexOf(effect, lookups);
  }

  // Kept bands are packed at the front in file order; a band with zero low and high is dropped.
  bandCount = 0;
  // A band is parsed straight into the next free slot, so a dropped one is overwritten by its
  // successor: if the second of three is dropped, the third lands in slot 1. Entries from
  // bandCount on may hold leftovers.
  for (int32_t b = 0; b < kLevelBandSlots && in.ok(); ++b) {
    const int32_t slot = bandCount;
    for (int c = 0; c < 3; ++c) bandColours[slot][c] = in.Scaled(guest_data::kLevelColourScale);
    bandColours[slot][3] = guest_data::kOne;
    bandStarts[slot] = in.World();
    bandEnds[slot] = in.World();
    bandInverseLengths[slot] = guest_data::kOne / (bandEnds[slot] - bandStarts[slot]);
    bandLows[slot] = in.Scaled(guest_data::kLevelFractionScale);
    bandHighs[slot] = in.Scaled(guest_data::kLevelFractionScale);
    bandSpans[slot] = bandHighs[slot] - bandLows[slot];
    if (in.ok() && (bandLows[slot] != guest_data::kZero || bandHighs[slot] != guest_data::kZero)) ++bandCount;
  }

  focusSwitch = in.Word();
  focusNear = in.World();
  focusFar = in.World();
  // The scaled value passes through a whole number, which loses its fraction before the conversion
  // back to float.
  focusStrength = IntToFloatScaleA(SaturateToInt32(in.Scaled(guest_data::kLevelFractionScale)));

  backdropModelId = in.Signed();
  for (float& offset : backdropOffset) offset = in.World();
  backdropScale = static_cast<float>(in.Signed());
  for (uint32_t& word : settingWords) word = in.Word();
  const std::string scene_effect = in.Name();
  if (in.ok()) effectIndex = EffectIndexOf(scene_effect, lookups);

  const int32_t overlays = in.Signed();
  // Each overlay is at least an empty name and three words.
  if (!in.Fits(overlays, 13, "overlays")) return false;
  // The old arrays are freed and nulled first, so a repeated Read does not leak them and zero
  // overlays leave null pointers.
  delete[] overlayFileIds;
  delete[] overlayPositions;
  overlayFileIds = nullptr;
  overlayPositions = nullptr;
  overlayCount = 0;
  if (overlays > 0) {
    overlayFileIds = new int32_t[static_cast<size_t>(overlays)];
    overlayPositions = new float[static_cast<size_t>(overlays)][3];
    overlayCount = overlays;
    for (int32_t o = 0; o < overlays; ++o) {
      const std::string texture = in.Name();
      // The position words are read even when the id is -1, so the next overlay starts at its own
      // name.
      overlayFileIds[o] = !in.ok() || IsNoneName(texture) || !lookups.fileId ? -1 : lookups.fileId(texture.c_str());
      for (float& v : overlayPositions[o]) v = in.World();
    }
  }
  return in.ok();
}
