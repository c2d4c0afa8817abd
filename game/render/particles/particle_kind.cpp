/*
 * Reads particle kinds from the definition stream and draws their random values. ReadParticleKinds
 * checks the count, then has each kind read its own fields in file order, stopping at the first
 * fault.
 */
#include "game/render/particles/particle_kind.h"

#include "game/data/archive_manager.h"
#include "game/data/memory_stream.h"
#include "game/framework/frame_clock.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/renderer_kernel.h"

namespace {

// Two short strings, fifteen 16.16 values and two words.
constexpr int64_t kKindRecordBytes = 2 + 15 * 4 + 2 * 4;

}  // namespace

void RandomRange::Init() {
  seed = 0;
  base = guest_data::kZero;
  range = guest_data::kZero;
}

// The seed is loaded into a fresh generator and stored back, so each range runs its own sequence.
// Base 2, range 3 and a random 0.5 give 3.5.
float RandomRange::Draw() {
  Random random;
  random.SetSeed(seed);
  const float r = random.NextFloat();
  seed = random.seed();
  return base + r * range;
}

bool ParticleKind::Read(MemoryStream& s) {
  std::string texture_name;
  if (!record_reader::ReadName(s, &name) || !record_reader::ReadName(s, &texture_name)) return false;
  ArchiveManager* archives = GetArchiveManager();
  // Without an archive manager the texture is -1 too, but nothing is logged. Neither case fails
  // the record.
  texture = archives != nullptr ? archives->FindFile(texture_name.c_str()) : -1;
  if (texture < 0 && archives != nullptr)
    RendererLog("particle kind \"%s\": texture \"%s\" is not in the game files", name.c_str(),
                         texture_name.c_str());
  if (!record_reader::ReadFixed(s, &rate) || !record_reader::ReadFixed(s, &spread) ||
      !record_reader::ReadFixed(s, &lifetime))
    return false;
  for (RandomRange& r : ranges) {
    if (!record_reader::ReadFixed(s, &r.base) || !record_reader::ReadFixed(s, &r.range)) return false;
    // The position differs for each range, so their sequences start from different seeds.
    r.seed = static_cast<uint32_t>(s.Tell());
  }
  for (float& p : params)
    if (!record_reader::ReadFixed(s, &p)) return false;
  return record_reader::ReadWord(s, &flag) && record_reader::ReadWord(s, &blendMode);
}

bool ReadParticleKinds(MemoryStream& s, std::vector<ParticleKind>* out) {
  uint32_t count = 0;
  // The count is checked against the stream before reserve, so a damaged count cannot ask for a
  // huge allocation.
  if (!record_reader::ReadWord(s, &count) || !record_reader::CheckCount(s, count, kKindRecordBytes, "particle kinds"))
    return false;
  out->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    out->emplace_back();
    if (!out->back().Read(s)) return false;
  }
  return true;
}
