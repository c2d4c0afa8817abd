#pragma once
// What a character's own routines (the exchange and the defeat) ask of the AI controller that drives a
// character with a side index (the world's AiController, or its SpecialAiController for kind 6): chance
// rolls and values of the character's row of the AI table. A character that no AI controller drives (the
// player, a command list, a recording, no link) gets no answer: the rolls fail without drawing a number
// and the values are 0. The AI controllers give these answers.

#include <cstdint>

class Character;

// Whether an AI controller drives the character.
uint8_t HasAiController(const Character* character);
// AiController::RollChance of the character on that column of its controller's table.
uint8_t AiRollChance(const Character* character, int32_t column);
// AiController::RollCounterChance (column 9).
uint8_t AiRollCounterChance(const Character* character);
// AiController::GetDefeatValue, GetDefeatBonus, GetDelayMs (columns 0, 1, 10) and GetExchangeTarget
// (column 14 x column 15 / 1000).
int32_t AiDefeatValue(const Character* character);
int32_t AiDefeatBonus(const Character* character);
int32_t AiDelayMs(const Character* character);
int32_t AiExchangeTarget(const Character* character);
