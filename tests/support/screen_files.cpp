#include "tests/support/screen_files.h"

namespace screen_files {
namespace {

void U8(Bytes& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
void U32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

uint32_t EntryCount(const Element& element) {
  uint32_t n = 0;
  for (const Element& child : element.children) n += child.has_children ? 2 : 1;
  return n;
}

Bytes ElementBytes(const Element& e) {
  Bytes out;
  U32(out, e.type);
  U8(out, static_cast<uint32_t>(e.name.size()));
  out.insert(out.end(), e.name.begin(), e.name.end());
  U32(out, static_cast<uint32_t>(e.text_id));
  for (uint32_t c : e.colours) U32(out, c);
  U32(out, e.pulse);
  U32(out, e.spare[0]);
  U32(out, e.spare[1]);
  U32(out, static_cast<uint32_t>(e.text_scale));
  U32(out, e.anchor);
  U32(out, e.alignment);
  for (int32_t id : e.image_ids) U32(out, static_cast<uint32_t>(id));
  U32(out, e.defer_images);
  for (int32_t v : {e.x, e.y, e.width, e.height, e.highlight_scale}) U32(out, static_cast<uint32_t>(v));
  for (const auto& list : e.commands) {
    U32(out, static_cast<uint32_t>(list.size()));
    for (uint32_t w : list) U32(out, w);
  }
  U8(out, e.has_children ? 1 : 0);
  out.insert(out.end(), e.class_fields.begin(), e.class_fields.end());
  if (e.has_children) {
    U32(out, e.entry_count_override >= 0 ? static_cast<uint32_t>(e.entry_count_override) : EntryCount(e));
    for (const Element& child : e.children) {
      Bytes c = ElementBytes(child);
      out.insert(out.end(), c.begin(), c.end());
    }
  }
  return out;
}

Element Leaf(uint32_t type, const std::string& name) {
  Element e;
  e.type = type;
  e.name = name;
  return e;
}

}  // namespace screen_files
