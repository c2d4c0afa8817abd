#pragma once
// The type table of the level object file: the class built for each type code (0 to 63). Each class's
// area registers its codes when it lands; a code whose class is not built, or one the table has no class
// for, is refused by the loader as a data fault.

#include <cstdint>

class Entity;
class World;

inline constexpr int32_t kEntityTypeCodeCount = 64;

// A new entity of the class for the code, constructed with (type code, world).
using EntityFactory = Entity* (*)(int32_t type_code, World* world);

template <class T>
Entity* MakeEntity(int32_t type_code, World* world) {
  return new T(type_code, world);
}

// Replaces the class of a code; a null factory leaves the code without one. Codes outside 0..63 are ignored.
void RegisterEntityType(int32_t type_code, EntityFactory factory);
// Null for a code without a built class.
EntityFactory FindEntityType(int32_t type_code);
// The class the table names for a code, or null for the codes without a class (2, 33, 34 and above 39).
const char* EntityTypeClassName(int32_t type_code);
// Back to the classes built in: for tests that registered their own.
void ResetEntityTypes();
