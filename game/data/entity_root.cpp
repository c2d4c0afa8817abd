/*
 * Moves the command bits on by a step; without a controller the new word stays empty.
 */
#include "game/data/entity_root.h"

void EntityRoot::LatchCommands() {
  previous_ = current_;
  current_ = 0;
  if (link_ != nullptr) link_->Apply(*this);
}
