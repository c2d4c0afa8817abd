#pragma once
// The character's part of its object record in a level object file, after the part a model entity reads:
// read into plain values first (checked against the file's bytes), then built by Character::Read.

#include <cstdint>
#include <string>

#include "game/render/mesh/texture_set.h"

class MemoryStream;

struct CharacterRecord {
  uint32_t facing = 0;     // 0: facing -1, anything else +1
  int32_t health = 0;      // the maximum health
  int32_t side = 0;        // > 0: side index side - 1 on side +1; 0: 0 and 0; < 0: that index on side -1
  uint32_t option = 0;     // non-zero: the attachment is shown
  int32_t visibility = 0;  // > 0 visible; 0 invisible; < 0 invisible from the start
  int32_t commandList = -1;  // file id, -1 none
  int32_t textures[kTextureSetSlots] = {-1, -1, -1, -1, -1, -1};  // three pairs
  std::string hiddenFrames;  // comma-separated frame names or patterns
  uint32_t attachment = 0;   // render-object id of the first attachment
  uint32_t valueA = 0, valueB = 0;
};

// Reads the record. False after a data fault naming the stream's file: a record cut short, or a positive
// side value beyond the side-health table (the record's health value is not negative).
bool ReadCharacterRecord(MemoryStream& stream, CharacterRecord* record);
