#pragma once
// The controller of the non-player characters with a side index: one per world, shared by them all. Each
// step it decides by the character's current action (engage, react to a strike, pace a button exchange)
// and walks a character that has fought once toward a player running at it. Its chances and values come
// from the AI table, the character's side index choosing the row; everything that must last from one step
// to the next is kept in the character.

#include <cstdint>
#include <utility>

#include "game/character/ai_table.h"
#include "game/data/entity_root.h"

class Character;

// The table's columns.
enum AiColumn : int {
  kAiDefeatValue = 0,
  kAiDefeatBonus = 1,
  kAiPressWhenOpen = 2,
  kAiBufferAfterReaction = 3,
  kAiPressFromAfar = 4,
  kAiReactCalm = 5,
  kAiReactAlert = 6,
  kAiPressPathClear = 7,
  kAiStrikeDelay = 8,  // steps
  kAiCounter = 9,
  kAiDelayMs = 10,
  kAiAdvancePathClear = 11,
  kAiPress17 = 12,
  kAiExchangeChance = 13,
  kAiPressRate = 14,      // presses per second
  kAiExchangeLength = 15,  // ms
};

class AiController : public Controller {
 public:
  // The table of that archive file. A file id of -1 (no such file) is a data fault naming the file; the
  // controller then has no rows.
  explicit AiController(int32_t file_id);
  // A table already read (tests).
  explicit AiController(AiTable table) : table_(std::move(table)) {}
  ~AiController() override = default;

  void Apply(EntityRoot& entity) override;
  virtual void UpdateCommands(Character& character);
  void ChooseAction(Character& character);
  virtual bool TryEngage(Character& character);
  // Action 118 with a living opponent: nothing of its own.
  virtual void UpdateStance(Character& /*character*/) {}
  virtual void PaceExchange(Character& character);
  bool EngageOrStrikeContact(Character& character);
  bool ReactToStrike(Character& character);

  // The roll: GameRand modulo 255 below the column's value in the character's row.
  bool RollChance(const Character& character, int column) const;
  // Only on world steps divisible by 5; no random number is drawn on the others.
  bool RollChanceOnFifthStep(const Character& character, int column) const;
  bool RollCounterChance(const Character& character) const { return RollChance(character, kAiCounter); }
  int32_t GetDefeatValue(const Character& character) const { return Value(character, kAiDefeatValue); }
  int32_t GetDefeatBonus(const Character& character) const { return Value(character, kAiDefeatBonus); }
  int32_t GetDelayMs(const Character& character) const { return Value(character, kAiDelayMs); }
  // Presses that win an exchange: rate x length / 1000.
  int32_t GetExchangeTarget(const Character& character) const;

  // The column's value in the character's row; 0 for a character without a row in the table (it never
  // wins a roll).
  int32_t Value(const Character& character, int column) const;
  const AiTable& table() const { return table_; }

 private:
  AiTable table_;
};
