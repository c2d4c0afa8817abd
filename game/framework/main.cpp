#include "game/framework/main.h"

#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/game_globals.h"
#include "game/framework/guest_data.h"
#include "game/framework/tagged_alloc.h"
#include "platform/sdk/sys/startup.h"

namespace {

void ReleaseSearchRoots() { GetSearchRootList().roots = {}; }

// The game's static initialisers: an empty search-root list whose storage is released at exit, and
// the game's own allocate/free pair for the SDK libraries.
void InitSearchRootList() {
  GetSearchRootList().roots.clear();
  Sys_AtExit(&ReleaseSearchRoots);
}
void InitTaggedAlloc() { Sys_SetMemAllocator(&TaggedAlloc, &TaggedFree); }

const SdkInitialiserEntry kSearchRootInit(&InitSearchRootList);
const SdkInitialiserEntry kTaggedAllocInit(&InitTaggedAlloc);

}  // namespace

int GameMain(int /*argc*/, char** /*argv*/) {
  AddFileSearchRoot(GetSearchRootList(), guest_data::kFileSearchRoot);
  Application application;
  const bool initialised = application.Init();
  if (initialised) {
    application.Run();
    Engine::Quit();
  }
  return initialised ? 0 : 1;
}
