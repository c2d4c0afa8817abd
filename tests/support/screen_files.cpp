#include "tests/support/screen_files.h"

#include "game/framework/guest_data.h"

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

Bytes BackgroundFileBytes(const std::vector<particle_files::SystemRecord>& systems, int64_t count) {
  Bytes out;
  U32(out, count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(systems.size()));
  for (const particle_files::SystemRecord& system : systems) {
    Bytes record = particle_files::SystemRecordBytes(system);
    out.insert(out.end(), record.begin(), record.end());
    for (uint32_t unused : {0u, 0u, 0u}) U32(out, unused);
  }
  return out;
}

Element Leaf(uint32_t type, const std::string& name) {
  Element e;
  e.type = type;
  e.name = name;
  return e;
}

namespace {

// The texts of the sample screens, in the order of their string ids.
enum SampleText : uint32_t { kTitle, kLevels, kProgress, kOptions, kBack, kVibration, kHints, kLevel1, kLevel2,
                             kBestTime, kQuit, kStart };
const std::vector<std::string> kSampleTexts = {"Orvandel", "Levels",    "Progress",  "Options",
                                               "Back",     "Vibration", "Hints",     "Level 1",
                                               "Level 2",  "Best time", "Quit",      "Start"};

Element Item(const std::string& name, uint32_t text_id, int32_t y, std::vector<uint32_t> press) {
  Element e = Leaf(0, name);
  e.text_id = static_cast<int32_t>(text_id);
  e.x = 80;
  e.y = y;
  e.width = 400;
  e.height = 48;
  e.commands[0] = std::move(press);
  return e;
}

Element Page(const std::string& name, uint32_t title_id, std::vector<Element> items) {
  Element page = Leaf(0, name);
  page.width = 1280;
  page.height = 720;
  page.has_children = true;
  Element title = Item("title", title_id, 80, {});
  title.x = 640;
  title.alignment = 0x04;  // centred on its x
  title.width = 0;
  page.children.push_back(title);
  for (Element& item : items) page.children.push_back(std::move(item));
  return page;
}

}  // namespace

SampleFrontEnd AddSampleFrontEnd(archive_builder::ArchiveBuilder& builder, int text_archive, int archive) {
  SampleFrontEnd out;
  out.first_string = static_cast<uint32_t>(builder.file_count(text_archive)) << 8;
  builder.Add("screens.txt", archive_builder::TextFileBytes(kSampleTexts), archive_builder::kStored, text_archive);
  auto text = [&](SampleText t) { return out.first_string + t; };
  const uint32_t back = 3, quit = 8, open = 1, level_queue = 19, select_level = 6;

  out.options = builder.Add("options.scr",
                            ElementBytes(Page("options", text(kOptions),
                                              {Item("vibration", text(kVibration), 200, {}),
                                               Item("hints", text(kHints), 260, {}),
                                               Item("back", text(kBack), 560, {back})})),
                            archive_builder::kStored, archive);
  out.levels = builder.Add("levels.scr",
                           ElementBytes(Page("levels", text(kLevels),
                                             {Item("level1", text(kLevel1), 200, {level_queue, select_level, 1}),
                                              Item("level2", text(kLevel2), 260, {level_queue, select_level, 2}),
                                              Item("back", text(kBack), 560, {back})})),
                           archive_builder::kStored, archive);
  out.progress = builder.Add("progress.scr",
                             ElementBytes(Page("progress", text(kProgress),
                                               {Item("best", text(kBestTime), 200, {}),
                                                Item("back", text(kBack), 560, {back})})),
                             archive_builder::kStored, archive);
  const uint32_t to_levels = static_cast<uint32_t>(out.levels), to_progress = static_cast<uint32_t>(out.progress),
                 to_options = static_cast<uint32_t>(out.options);
  out.main_menu = builder.Add("main.scr",
                              ElementBytes(Page("main", text(kTitle),
                                                {Item("start", text(kStart), 200, {open, to_levels, 0}),
                                                 Item("progress", text(kProgress), 260, {open, to_progress, 0}),
                                                 Item("options", text(kOptions), 320, {open, to_options, 0}),
                                                 Item("quit", text(kQuit), 380, {quit})})),
                              archive_builder::kStored, archive);
  particle_files::SystemRecord glow;
  glow.name = "highlight";
  glow.a = 1;
  glow.b = 1;
  glow.kind = "sparks";
  out.background = builder.Add(guest_data::kFrontEndParticleFileName, BackgroundFileBytes({glow}),
                               archive_builder::kStored, archive);
  return out;
}

}  // namespace screen_files
