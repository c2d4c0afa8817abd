#pragma once

#include <cstdint>

#include "game/world/entity_types.h"

// The level objects' classes by type code (null for a code that is not a level object's).
EntityFactory LevelObjectFactory(int32_t type_code);
