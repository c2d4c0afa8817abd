#pragma once
// Screen files: one top-level element record (screen type, base record, children block), for the tests, the
// fuzz seeds and the sample game.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"

namespace screen_files {

using archive_builder::Bytes;

struct Element {
  uint32_t type = 0;
  std::string name;
  int32_t text_id = -1;
  uint32_t colours[8] = {0xFFEEEEEE, 0xFFFFFFFF, 0xFFFFFF88, 0xFFFFFFFF,
                         0xFFFFFF88, 0xFFFFFFFF, 0xFF808080, 0xFFFFFFFF};
  uint32_t pulse = 0;
  uint32_t spare[2] = {0, 0};
  int32_t text_scale = 0x10000;
  uint32_t anchor = 0;
  uint32_t alignment = 0;
  int32_t image_ids[3] = {-1, -1, -1};
  uint32_t defer_images = 0;
  int32_t x = 0, y = 0, width = -1, height = -1;
  int32_t highlight_scale = 0x10000;
  std::vector<uint32_t> commands[3];
  // Written after the base record, before the children block (a derived class's fields).
  Bytes class_fields;
  bool has_children = false;
  std::vector<Element> children;
  // When set, written as the entry count in place of the one the children give.
  int64_t entry_count_override = -1;
};

// An element of the type with the name and the record's defaults, without children.
Element Leaf(uint32_t type, const std::string& name);
// The entry count the game's files give: one per child, one more for each child with children.
uint32_t EntryCount(const Element& element);
// Type, record, class fields, children block.
Bytes ElementBytes(const Element& element);

}  // namespace screen_files
