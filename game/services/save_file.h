#pragma once
// Moves a whole save file between the mounted package and its record.

#include "game/services/save_record.h"

inline constexpr int kOptionsFileCapacity = 19;
inline constexpr int kProgressFileCapacity = 460688;

// Reads the record's file. A missing file leaves the record as it is; errors 1392 and 1393 and a
// file that does not hold a whole record of its format mark it corrupt.
void ReadSaveFile(SaveRecord* record, int capacity);
// Writes the record's file whole: into a new file beside it, renamed over the old one only once
// every byte is written. False (the old file untouched) when it could not be written.
bool WriteSaveFile(SaveRecord* record, int capacity);
