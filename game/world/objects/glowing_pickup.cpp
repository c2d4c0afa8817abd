/*
 * Makes a pickup's mesh and light pulse together and keeps the light with the mesh when it is
 * carried. Update turns a step counter into a sine wave, and glowMix sets how strongly that wave
 * shows. The light follows the mesh's position, so the mesh has to be placed first. Counter and
 * mix are saved, so a loaded pickup goes on at the same point of its pulse.
 */
#include "game/world/objects/glowing_pickup.h"

#include <cmath>
#include <cstring>

#include "game/character/level_object_calls.h"
#include "game/data/fixed_point.h"
#include "game/data/stream.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/light.h"
#include "game/render/model/drawable.h"
#include "game/world/objects/object_support.h"
#include "game/world/world.h"

namespace {

Renderer* EngineRenderer() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->renderer() : nullptr;
}

}  // namespace

GlowingPickup::GlowingPickup(int32_t type_code, World* owner)
    : MeshEntity(type_code, owner), glowMix(guest_data::kPickupGlowMixInitial) {}

GlowingPickup::~GlowingPickup() { DropObjectLight(light); }

bool GlowingPickup::Read(MemoryStream& stream) {
  if (!MeshEntity::Read(stream)) return false;
  // The box is 2.4 wide and begins 0.7 to the left: a record x of 10.0 gives 9.3 to 11.7. Its
  // middle, 10.5, is where PlaceMesh puts the mesh.
  x = WrappingSub(x, 0xB333);
  w = 0x26666;
  h = 0x4000;
  flags = kEntityInteractionTarget | kEntityNearCameraOnly;
  if (!ReadObjectLight(stream, *this, &light)) return false;
  if (light != nullptr)
    for (int i = 0; i < 4; ++i) baseColour[i] = light->colour[i];
  uint32_t word = 0;
  if (!record_reader::ReadWord(stream, &word)) return false;
  brightness = static_cast<float>(static_cast<int32_t>(word));
  return true;
}

void GlowingPickup::ResolveLinks() {
  ResolveLink();
  OnVisibilityChanged(EngineRenderer());
  if (light != nullptr && world != nullptr) world->AddLightToRegions(light);
}

void GlowingPickup::Update() {
  if (firstRenderObject != nullptr) {
    using namespace guest_data;
    const float counter = static_cast<float>(pulseCounter);
    const float angle = (kPickupPulseRate * kFixedScale) * counter;
    // 1 + sin runs from 0 to 2, so p swings between 0 and twice kPickupPulseHalf.
    const float p = kPickupPulseHalf * (kOne + std::sin(angle));
    const float m = glowMix;
    // With m = 0 the mesh keeps a steady scale of 1 and the light below goes dark; with m = 1 both
    // take the full pulse.
    firstRenderObject->colourScale = (kOne - m) + m * (kPickupParameterScale * p + kPickupParameterBias);
    const float intensity = m * (kPickupLightScale * p + kPickupLightBias);
    if (light != nullptr) {
      for (int i = 0; i < 3; ++i) light->colour[i] = baseColour[i] * brightness * intensity;
      // The fourth component follows the pulse but not the record's brightness.
      light->colour[3] = intensity * baseColour[3];
    }
  }
  ApplyPendingFlags();
  ++pulseCounter;
}

void GlowingPickup::PlaceMesh(int32_t dx, int32_t dy, float scale_y, bool move_light) {
  Drawable* mesh_object = firstRenderObject;
  if (mesh_object == nullptr) return;
  mesh_object->position = {FixedToFloat(WrappingAdd(WrappingAdd(x, w / 2), dx)), FixedToFloat(WrappingAdd(y, dy)),
                           guest_data::kPickupDepth};
  mesh_object->scale = {guest_data::kPickupScale, scale_y, guest_data::kPickupScale};
  // Position and scale were written directly, so the cached matrix is marked stale.
  mesh_object->matrixValid = 0;
  if (move_light) SyncLightToMesh();
}

void GlowingPickup::SyncRender(Renderer*) { PlaceMesh(0, 0, guest_data::kPickupScaleY, false); }

void GlowingPickup::SyncLightToMesh() {
  if (light != nullptr && firstRenderObject != nullptr) light->SetPosition(firstRenderObject->position);
}

void GlowingPickup::ResetGlow() { glowMix = guest_data::kPickupGlowMixReleased; }

// A character may hold other objects too: only the pickups have a release hook and a light to carry.
void ReleaseHeldObject(Entity* object, Character* character) {
  // Null and other kinds of object fail the cast and are left alone.
  auto* pickup = dynamic_cast<GlowingPickup*>(object);
  if (pickup == nullptr) return;
  pickup->OnRelease(character);
  pickup->ResetGlow();
}

void MoveHeldLight(Entity* object) {
  if (auto* pickup = dynamic_cast<GlowingPickup*>(object)) pickup->SyncLightToMesh();
}

void GlowingPickup::LoadState(Stream& stream) {
  Entity::LoadState(stream);
  // The glow mix is kept as the raw bytes of a big-endian single.
  uint8_t bytes[4] = {};
  stream.Read(bytes, 4);
  // Built with shifts, so the result does not depend on the machine's byte order: 3F 80 00 00
  // gives 0x3F800000, which is 1.0.
  const uint32_t bits = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  std::memcpy(&glowMix, &bits, sizeof glowMix);
  pulseCounter = static_cast<int32_t>(ReadU32(stream));
}

void GlowingPickup::SaveState(Stream& stream) {
  Entity::SaveState(stream);
  uint32_t bits = 0;
  // Copies the bits unchanged; a cast would convert the value and lose its fraction.
  std::memcpy(&bits, &glowMix, sizeof bits);
  const uint8_t bytes[4] = {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                            static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
  stream.Write(bytes, 4);
  WriteU32(stream, static_cast<uint32_t>(pulseCounter));
}
