/*
 * Each override runs the base step first, so hiding the block and disabling its floor have the
 * last word.
 */
#include "game/world/objects/hidden_falling_block.h"

#include "game/data/fixed_point.h"

bool HiddenFallingBlock::Read(MemoryStream& stream) {
  if (!FallingBlock::Read(stream)) return false;
  SetShown(0);
  SetFloorEnabled(0);
  return true;
}

void HiddenFallingBlock::ResolveLinks() {
  FallingBlock::ResolveLinks();
  SetShown(0);
  SetFloorEnabled(0);
  y = WrappingSub(y, 0x20000);
}
