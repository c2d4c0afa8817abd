#include "tests/support/screen_files.h"

#include "game/framework/guest_data.h"
#include "tests/support/renderer_files.h"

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

void Words(Bytes& out, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) U32(out, w);
}

// The texts of the sample screens, in the order of their string ids; the second language's in the same order.
enum SampleText : uint32_t {
  kTitle, kStart, kNewGame, kContinue, kProgress, kOptions, kQuit, kBack, kLanguage, kVibration, kHints,
  kBrightness, kOn, kOff, kFirstLanguage, kSecondLanguage, kDone, kChooseLevel, kLocked, kSavedGames,
  kLoadingPercent, kTipAll1, kTipAll2, kTipFirstLevel, kTipLaterLevels, kPressA, kConfirmNew, kYes, kNo,
  kPaused, kResume, kRestart, kExitLevel, kLoading, kTextCount
};
const std::vector<std::string> kSampleTexts = {
    "Orvandel", "Start", "New game", "Continue", "Progress", "Options", "Quit", "Back", "Language: ",
    "Vibration: ", "Hints: ", "Brightness", "On", "Off", "English", "Fran\xC3\xA7" "ais", "Done", "Choose a level",
    "This level is locked", "Saved games", "Loading %d%%", "Tip: B goes back one screen",
    "Tip: a running start carries you over a gap", "Tip: cross the gap, then take the ledge",
    "Tip: an opponent that engages you can be struck down", "Press A to start",
    "Start a new game? The progress of the saved game is replaced.", "Yes", "No", "Paused", "Resume",
    "Restart level", "Leave level", "Loading..."};
const std::vector<std::string> kSampleTextsFr = {
    "Orvandel", "Jouer", "Nouvelle partie", "Continuer", "Progression", "Options", "Quitter", "Retour",
    "Langue : ", "Vibration : ", "Astuces : ", "Luminosit\xC3\xA9", "Oui", "Non", "English",
    "Fran\xC3\xA7" "ais", "Terminer", "Choisir un niveau", "Ce niveau est verrouill\xC3\xA9",
    "Parties sauvegard\xC3\xA9" "es", "Chargement %d%%", "Astuce : B revient \xC3\xA0 l'\xC3\xA9" "cran pr\xC3\xA9" "c\xC3\xA9" "dent",
    "Astuce : prenez de l'\xC3\xA9lan pour franchir un vide", "Astuce : franchissez le vide, puis prenez la corniche",
    "Astuce : un adversaire qui vous attaque peut \xC3\xAAtre abattu", "Appuyez sur A pour commencer",
    "Commencer une nouvelle partie ? La progression sauvegard\xC3\xA9" "e est remplac\xC3\xA9" "e.", "Oui", "Non",
    "Pause", "Reprendre", "Recommencer le niveau", "Quitter le niveau", "Chargement..."};

constexpr uint32_t kPush = 1, kPop = 3, kQuitGame = 8, kConfirmSlot0 = 10, kLevelQueue = 19, kNewRun = 7,
                   kContinueRun = 23, kExitToFrontEnd = 13, kRestartLevel = 14;

// The element kinds the sample screens use.
constexpr uint32_t kPlain = 0, kPageType = 1, kListType = 3, kLockedHintType = 6, kLevelListType = 7,
                   kProgressListType = 11, kLanguageType = 15, kVibrationType = 16, kHintsType = 17,
                   kFocusPanelType = 22, kLoadingTipsType = 23, kSliderType = 26;

Element Label(const std::string& name, uint32_t text_id, int32_t x, int32_t y) {
  Element e = Leaf(kPlain, name);
  e.text_id = static_cast<int32_t>(text_id);
  e.x = x;
  e.y = y;
  e.alignment = 0x04;  // centred on its x
  e.width = 0;
  return e;
}

Element Item(uint32_t type, const std::string& name, uint32_t text_id, std::vector<uint32_t> press = {}) {
  Element e = Leaf(type, name);
  e.text_id = static_cast<int32_t>(text_id);
  e.width = 400;
  e.height = 40;
  e.commands[0] = std::move(press);
  return e;
}

// A selector over the options' texts (its value is the option's index).
Element Selector(uint32_t type, const std::string& name, uint32_t label, std::vector<uint32_t> options) {
  Element e = Item(type, name, label);
  U32(e.class_fields, static_cast<uint32_t>(options.size()));
  for (uint32_t id : options) U32(e.class_fields, id);
  U32(e.class_fields, static_cast<uint32_t>(options.size()));
  for (uint32_t i = 0; i < options.size(); ++i) U32(e.class_fields, i);
  return e;
}

// A menu list: the focus starts on its first item.
Element List(uint32_t type, const std::string& name, int32_t x, int32_t y, std::vector<Element> items) {
  Element e = Leaf(type, name);
  e.x = x;
  e.y = y;
  Words(e.class_fields, {0, 12});
  e.has_children = !items.empty();
  e.children = std::move(items);
  return e;
}

// A menu page over the whole frame: no background level, the particle background when `background`; B
// does what `back` says (empty: back one screen; {0}: nothing).
Element Page(const std::string& name, uint32_t title_id, std::vector<Element> children, bool background = true,
             std::vector<uint32_t> back = {}) {
  Element page = Leaf(kPageType, name);
  page.width = 1280;
  page.height = 720;
  Words(page.class_fields, {0xFFFFFFFF, 0, background ? 1u : 0u});
  page.commands[1] = std::move(back);
  page.has_children = true;
  page.children.push_back(Label("title", title_id, 640, 80));
  for (Element& child : children) page.children.push_back(std::move(child));
  return page;
}

}  // namespace

SampleFrontEnd AddSampleFrontEnd(archive_builder::ArchiveBuilder& builder, int text_archive, int archive,
                                 int second_text_archive) {
  SampleFrontEnd out;
  const int position = builder.file_count(text_archive);
  out.first_string = static_cast<uint32_t>(position) << 8;
  builder.Add("screens.txt", archive_builder::TextFileBytes(kSampleTexts), archive_builder::kStored, text_archive);
  // The second language's texts keep the ids only at the same place among its archive's texts.
  const bool two_languages = second_text_archive >= 0 && builder.file_count(second_text_archive) == position;
  if (two_languages)
    builder.Add("screens_fr.txt", archive_builder::TextFileBytes(kSampleTextsFr), archive_builder::kStored,
                second_text_archive);
  auto text = [&](SampleText t) { return out.first_string + t; };
  auto add = [&](const char* name, const Element& page) {
    return builder.Add(name, ElementBytes(page), archive_builder::kStored, archive);
  };
  builder.Add(guest_data::kMenuListBarTextureName, renderer_files::PlainDds(8, 8, 0xFFFFFFFF),
              archive_builder::kStored, archive);
  builder.Add(guest_data::kLevelLockImageFileName, renderer_files::PlainDds(16, 16, 0xC0202020),
              archive_builder::kStored, archive);

  std::vector<uint32_t> languages = {text(kFirstLanguage)};
  if (two_languages) languages.push_back(text(kSecondLanguage));
  Element marker = Leaf(kPlain, guest_data::kSliderMarkerElementName);
  out.options = add("options.scr",
                    Page("options", text(kOptions),
                         {List(kListType, "options_list", 440, 200,
                               {Selector(kLanguageType, "language", text(kLanguage), languages),
                                Selector(kVibrationType, "vibration", text(kVibration), {text(kOn), text(kOff)}),
                                Selector(kHintsType, "hints", text(kHints), {text(kOn), text(kOff)}),
                                Item(kSliderType, "brightness", text(kBrightness)),
                                Item(kPlain, "back", text(kDone), {kPop})}),
                          marker}));

  // The level list scrolls inside its panel; its last child is the buttons' style.
  Element style = Item(kPlain, "level_style", text(kStart));
  style.colours[0] = 0xFFD8D8D8;
  Element levels = List(kLevelListType, "level_list", 0, 0, {style});
  Element panel = Leaf(kFocusPanelType, "panel");
  panel.x = 340;
  panel.y = 140;
  panel.width = 600;
  panel.height = 440;
  panel.has_children = true;
  panel.children = {levels};
  // The hint is shown only while a locked level has the focus.
  Element hint = Label("locked", text(kLocked), 640, 620);
  hint.type = kLockedHintType;
  out.levels = add("levels.scr", Page("levels", text(kChooseLevel), {panel, hint}));

  Element entry_style = Item(kPlain, "entry_style", text(kContinue));
  out.progress = add("progress.scr", Page("progress", text(kSavedGames),
                                          {List(kProgressListType, "entries", 440, 200, {entry_style})}));

  // The loading page: the tips and the level queue's commands; A once the level is built.
  Element tips = Leaf(kLoadingTipsType, guest_data::kLoadingTipsElementName);
  tips.text_id = static_cast<int32_t>(text(kLoadingPercent));
  tips.x = 640;
  tips.y = 560;
  tips.alignment = 0x04;
  tips.width = 0;
  Words(tips.class_fields, {5000});
  tips.has_children = true;
  tips.children = {Label(guest_data::kLoadingTipsCommonName, text(kTipAll1), 0, 80),
                   Label(guest_data::kLoadingTipsCommonName, text(kTipAll2), 0, 80),
                   Label("0", text(kTipFirstLevel), 0, 80), Label("1,2,3", text(kTipLaterLevels), 0, 80)};
  const Element loading = Page(guest_data::kScreenLoadingElementName, text(kLoading),
                               {Label(guest_data::kLoadingTipsReadyHiddenNames[0], text(kLoading), 640, 360),
                                Label(guest_data::kLoadingTipsReadyShownName, text(kPressA), 640, 660), tips},
                               false, {0});
  out.loading = add(guest_data::kScreenFileAfterExit, loading);
  add(guest_data::kScreenFileSavedCheckpoint, loading);

  out.confirm_new_game =
      add(guest_data::kScreenFileSlot0Confirm,
          Page("confirm_new", text(kNewGame),
               {Label("question", text(kConfirmNew), 640, 200),
                List(kListType, "answers", 440, 300,
                     {Item(kPlain, "yes", text(kYes), {kPop, kLevelQueue, kNewRun, 0}),
                      Item(kPlain, "no", text(kNo), {kPop})})}));

  const uint32_t to_levels = static_cast<uint32_t>(out.levels), to_progress = static_cast<uint32_t>(out.progress),
                 to_options = static_cast<uint32_t>(out.options);
  out.main_menu =
      add(guest_data::kMainMenuScreenFileName,
          Page("main", text(kTitle),
               {List(kListType, "menu", 440, 200,
                     {Item(kPlain, "start", text(kStart), {kPush, to_levels, 0}),
                      Item(kPlain, "new_game", text(kNewGame), {kConfirmSlot0, kLevelQueue, kNewRun, 0}),
                      Item(kPlain, "continue", text(kContinue), {kLevelQueue, kContinueRun, 0}),
                      Item(kPlain, "progress", text(kProgress), {kPush, to_progress, 0}),
                      Item(kPlain, "options", text(kOptions), {kPush, to_options, 0}),
                      Item(kPlain, "quit", text(kQuit), {kQuitGame})})},
               true, {0}));
  particle_files::SystemRecord glow;
  glow.name = "highlight";
  glow.a = 1;
  glow.b = 1;
  glow.kind = "sparks";
  out.background = builder.Add(guest_data::kFrontEndParticleFileName, BackgroundFileBytes({glow}),
                               archive_builder::kStored, archive);
  return out;
}

int AddSamplePauseScreen(archive_builder::ArchiveBuilder& builder, const SampleFrontEnd& front_end, int archive) {
  auto text = [&](SampleText t) { return front_end.first_string + t; };
  const Element page = Page("pause", text(kPaused),
                            {List(kListType, "pause_list", 440, 240,
                                  {Item(kPlain, "resume", text(kResume), {kPop}),
                                   Item(kPlain, "restart", text(kRestart), {kPop, kRestartLevel}),
                                   Item(kPlain, "exit_level", text(kExitLevel), {kPop, kExitToFrontEnd})})},
                            false);
  return builder.Add(guest_data::kPauseScreenName, ElementBytes(page), archive_builder::kStored, archive);
}

}  // namespace screen_files
