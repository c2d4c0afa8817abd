#pragma once
// The classes of the action ids that characters are built with: every built class under its id. An id
// whose class is not built yet stays empty (the registry logs it).

#include "game/character/action_registry.h"

ActionClassTable BuiltInActionClasses();
