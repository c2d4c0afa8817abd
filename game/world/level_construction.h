#pragma once
// The level construction behind the loading screen: each call performs build steps (the part files'
// object counts, then one object per step, part after part) for at most 33 ms, then stops the frame's
// fixed steps; the call that exhausts the last part runs the finishing step whole (player, companion,
// backdrop, regions, scene view and overlay, input binding, controllers, camera, the two named triggers,
// pools, hints, link resolution, collision indices, frame effects, scene preparation, presence).

class World;

// One slice of the construction of the world's level; nothing once the level is built. A description
// with no part file or more than 16, and a part or binding file that is malformed, are data faults
// naming the file, after which the construction does nothing more.
void BuildLevelStep(World* world);
// A part file failed to load: the construction never completes.
bool IsLevelBuildFailed(const World* world);
