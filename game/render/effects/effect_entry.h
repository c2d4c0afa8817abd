#pragma once
// One named full-screen effect of the effect library: its effect, its scale (the size of its pass's
// target against the previous one), the three parameters every screen pass sets, and its initial floats.

#include <cstdint>
#include <string>
#include <vector>

class Effect;
class MemoryStream;
class Renderer;
struct EffectEntryRecord;
struct EffectParamRecord;

struct EffectParam {
  std::string name;
  float value = 0;
  uint32_t handle = 0;
};

using EffectFloatParam = EffectParam;

// Parameters resolved by name on `effect` (a name it lacks gets handle 0, which sets nothing).
std::vector<EffectParam> ResolveParams(Effect* effect, const std::vector<EffectParamRecord>& records);

class EffectEntry {
 public:
  EffectEntry() = default;
  EffectEntry(const EffectEntry&) = delete;
  EffectEntry& operator=(const EffectEntry&) = delete;
  ~EffectEntry() { Destroy(); }

  // Reads one entry record and loads it; false after a data fault.
  bool Read(MemoryStream& stream, Renderer* renderer);
  // Loads the record's effect with the library macros, resolves the handles and sets the floats. False
  // (and logged) when the effect file is missing or does not build: the entry then draws nothing.
  bool Load(const EffectEntryRecord& record, Renderer* renderer);
  void Destroy();
  bool IsLoaded() const;

  Effect* effect = nullptr;
  std::string name;
  float scale = 0;
  uint32_t sourceHandle = 0;
  uint32_t firstHandle = 0;
  uint32_t sizeHandle = 0;
  std::vector<EffectParam> params;
};
