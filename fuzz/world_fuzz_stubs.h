#pragma once
// Shared by the world fuzz targets: the stand-ins of world_fuzz_stubs.cpp, and the level's passes over
// what a part file made.

class Level;

namespace world_fuzz {

// Ends the loading as the level construction does (type lists, level indices, links), checks the indices
// and regions, runs one update and one interaction pass, and destroys the entities.
void RunLevelPasses(Level& level);

}  // namespace world_fuzz
