#pragma once
// A level's results filed into the run's progress record: the best values of each column, and the
// player's checkpoint kept in the level's row.

#include <cstdint>

class ProgressData;
class World;

inline constexpr int kResultColumns = 14;

// Columns 0 (time), 2 and 11 are better when lower; every other column when higher.
bool IsLowerBetterColumn(int32_t column);

// Columns 0 to 12 of the row take the results (all of them for a row never finished or with
// overwrite, else only the better ones, compared as signed values); column 13 keeps the best column 1
// ever, and results[13] comes back holding it. Nothing for a null record or a row outside the table.
void MergeBestRecords(ProgressData* record, int32_t row, uint32_t results[kResultColumns], uint8_t overwrite);

// The player's controller state becomes the blob of the level's row when the world's score is not below
// the row's; nothing without a record, a player with that state or a level row.
void SaveProgressCheckpoint(ProgressData* record, World* world);
