#include "game/character/actions/action_classes.h"

#include "game/character/actions/counter_contest_actions.h"
#include "game/character/actions/defeat_actions.h"
#include "game/character/actions/engaged_stance_actions.h"
#include "game/character/actions/exchange_answer_actions.h"
#include "game/character/actions/fall_actions.h"
#include "game/character/actions/grab_cell_actions.h"
#include "game/character/actions/grab_cell_exit_actions.h"
#include "game/character/actions/hit_outcome_actions.h"
#include "game/character/actions/jump_chain_actions.h"
#include "game/character/actions/knock_down_actions.h"
#include "game/character/actions/ledge_actions.h"
#include "game/character/actions/ledge_landing_actions.h"
#include "game/character/actions/low_stance_actions.h"
#include "game/character/actions/pickup_actions.h"
#include "game/character/actions/running_actions.h"
#include "game/character/actions/stance_actions.h"
#include "game/character/actions/standing_actions.h"
#include "game/character/actions/standing_jump_actions.h"
#include "game/character/actions/strike_actions.h"
#include "game/character/actions/walking_actions.h"

ActionClassTable BuiltInActionClasses() {
  ActionClassTable table;
  // Standing and turning, walking and alignment, short stance, running, falling start and low stance,
  // ledge, hang and jump start (0 to 47).
  AddStandingActions(table);
  AddWalkingActions(table);
  AddStanceActions(table);
  AddRunningActions(table);
  AddLowStanceActions(table);
  AddLedgeActions(table);

  // Standing jumps, jump chains, turns, falls, object frames, ledge landings and grab cells (48 to 113).
  AddStandingJumpActions(table);
  AddJumpChainActions(table);
  AddFallActions(table);
  AddLedgeLandingActions(table);
  AddGrabCellActions(table);
  AddGrabCellExitActions(table);

  // Engaged stance and footwork, strikes and finishers, exchange answers (114 to 149).
  AddEngagedStanceActions(table);
  AddStrikeActions(table);
  AddExchangeAnswerActions(table);

  // Counter contest, engagement hits, falls and knock-downs, pickups and scripted animation, defeat,
  // ground, exit and control (150 to 190).
  AddCounterContestActions(table);
  AddHitOutcomeActions(table);
  AddKnockDownActions(table);
  AddPickupActions(table);
  AddDefeatActions(table);

  return table;
}
