// Front-end sounds, apart from the screen manager so that code reading screen files needs no sound layer.
#include "game/framework/engine.h"
#include "game/services/sound_manager.h"
#include "game/states/frontend/screen_manager.h"

SoundSlot* PlayFrontEndSound(int32_t sound) {
  Engine* engine = GetEngineOrNull();
  if (engine == nullptr || engine->sound_manager() == nullptr) return nullptr;
  return engine->sound_manager()->PlaySound(sound);
}
