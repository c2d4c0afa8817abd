#pragma once
// The controller of kind-6 characters: the AI table's rows, rolls and strike reaction, with a duel decided
// by the floor, facing and distance between the character and its opponent.

#include <cstdint>

#include "game/character/ai_controller.h"

class SpecialAiController : public AiController {
 public:
  using AiController::AiController;

  void UpdateCommands(Character& character) override;
  void ChooseAction(Character& character);
  bool PressIfPathClear(Character& character, uint8_t mode);
  bool AdvanceIfClear(Character& character);
  bool PressWhenOpponentOpen(Character& character);
  bool PressFromAfar(Character& character);
  bool PressCommand17(Character& character);
};
