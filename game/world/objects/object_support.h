#pragma once
// What several level object classes share: the record's millisecond times as steps, the light record
// that many of them embed, the characters among the entities they meet, and the whole cells between an
// object and its region's left edge that stagger a row of objects.

#include <cstdint>

class Character;
class Drawable;
class Entity;
class Light;
class MemoryStream;
struct TextureSet;


// ms x 60 / 1000, truncated toward zero.
int32_t MillisecondsToSteps(int32_t milliseconds);
// A record's time: -1 stays -1, anything else becomes steps.
int32_t RecordTimeToSteps(int32_t milliseconds);

// A new light read from the object record. False after a data fault naming the stream's file (the record
// ends inside the light), with *light left null. An allocation that fails leaves the object without its
// light (logged) and the record is skipped past, so the object still works. The light is made on the
// game's allocation: DropObjectLight destroys and frees it.
bool ReadObjectLight(MemoryStream& stream, const Entity& owner, Light** light);
void DropObjectLight(Light* light);
// The light at the entity's position (x, y, z) through scale A.
void PlaceLightAtEntity(Light* light, const Entity& entity);
// The drawable at (x, y) through scale A, at the scale's depth; its matrix follows at the next draw.
void PlaceRenderObject(Drawable* object, int32_t x, int32_t y);
// A collision segment the object added: false after a data fault naming the stream's file when the map
// had no room for it (a handle of -1).
bool CheckObjectSegment(MemoryStream& stream, const Entity& owner, int32_t handle);

// A new texture set of the two ids (-1 for none), acquired; DropTextureSet releases and frees one.
TextureSet* NewTextureSet(int32_t first, int32_t second);
// The record's two texture ids and the set made of them. False after a data fault.
bool ReadObjectTextureSet(MemoryStream& stream, TextureSet** set);
void DropTextureSet(TextureSet* set);
// The drawable draws with the set's two textures: the first replaced by the second.
void UseTextureSet(Drawable* object, const TextureSet* set);

// The entity as a character when it has the characters' type code, else null.
Character* AsCharacter(Entity* entity);
// Whole units from the left edge of the entity's region to the entity, truncated toward zero; 0 without a
// region.
int32_t UnitsFromRegionLeft(const Entity& entity);
