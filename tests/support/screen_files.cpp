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
  kPaused, kResume, kRestart, kExitLevel, kLoading,
  // The play pages and the leaderboards.
  kLevelComplete, kTimeLabel, kScoreLabel, kNextLevel, kToLevelList, kLevelOver, kTryAgain, kRunOver,
  kLeaderboards, kOwnTab, kTopTab, kFriendsTab, kBoardOffline, kBoardWait, kNoScore, kFriendsOnly, kRivalHint,
  kRival, kRivalUnavailable, kRivalDownloading, kRivalFailed, kTextCount
};
// Texts of one byte a character are Latin-1 (the game draws each byte as the glyph of its code).
const std::vector<std::string> kSampleTexts = {
    "Orvandel", "Start", "New game", "Continue", "Progress", "Options", "Quit", "Back", "Language: ",
    "Vibration: ", "Hints: ", "Brightness", "On", "Off", "English", "Fran\xE7" "ais", "Done", "Choose a level",
    "This level is locked", "Saved games", "Loading %d%%", "Tip: B goes back one screen",
    "Tip: a running start carries you over a gap", "Tip: cross the gap, then take the ledge",
    "Tip: an opponent that engages you can be struck down", "Press A to start",
    "Start a new game? The progress of the saved game is replaced.", "Yes", "No", "Paused", "Resume",
    "Restart level", "Leave level", "Loading...",
    "Level complete", "Time", "Score", "Press A for the next level", "B: level list", "The level is over",
    "Try again", "The run is over", "Leaderboards", "My rank", "Top", "Friends", "The leaderboards are offline",
    "Waiting for the leaderboards...", "No score yet", "None of your friends has a score", "X: rival card", "Rival",
    "No checkpoint to download", "Downloading...", "The download failed"};
const std::vector<std::string> kSampleTextsFr = {
    "Orvandel", "Jouer", "Nouvelle partie", "Continuer", "Progression", "Options", "Quitter", "Retour",
    "Langue : ", "Vibration : ", "Astuces : ", "Luminosit\xE9", "Oui", "Non", "English",
    "Fran\xE7" "ais", "Terminer", "Choisir un niveau", "Ce niveau est verrouill\xE9",
    "Parties sauvegard\xE9" "es", "Chargement %d%%", "Astuce : B revient \xE0 l'\xE9" "cran pr\xE9" "c\xE9" "dent",
    "Astuce : prenez de l'\xE9lan pour franchir un vide", "Astuce : franchissez le vide, puis prenez la corniche",
    "Astuce : un adversaire qui vous attaque peut \xEAtre abattu", "Appuyez sur A pour commencer",
    "Commencer une nouvelle partie ? La progression sauvegard\xE9" "e est remplac\xE9" "e.", "Oui", "Non",
    "Pause", "Reprendre", "Recommencer le niveau", "Quitter le niveau", "Chargement...",
    "Niveau termin\xE9", "Temps", "Score", "Appuyez sur A pour le niveau suivant", "B : liste des niveaux",
    "Le niveau est fini", "R\xE9" "essayer", "La partie est finie", "Classements", "Mon rang", "Meilleurs",
    "Amis", "Les classements sont hors ligne", "Attente des classements...", "Pas encore de score",
    "Aucun de vos amis n'a de score", "X : fiche du rival", "Rival", "Aucune sauvegarde \xE0 t\xE9l\xE9" "charger",
    "T\xE9l\xE9" "chargement...", "Le t\xE9l\xE9" "chargement a \xE9" "chou\xE9"};

constexpr uint32_t kPush = 1, kPop = 3, kQuitGame = 8, kConfirmSlot0 = 10, kLevelQueue = 19, kNewRun = 7,
                   kContinueRun = 23, kExitToFrontEnd = 13, kRestartLevel = 14, kRestartRun = 16;

// The element kinds the sample screens use.
constexpr uint32_t kPlain = 0, kPageType = 1, kListType = 3, kLockedHintType = 6, kLevelListType = 7,
                   kLeaderboardListType = 8, kRivalCardType = 9, kProgressListType = 11, kValueTextType = 19, kLanguageType = 15, kVibrationType = 16, kHintsType = 17,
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

// A loading page's tips panel (each tip shown 5 s), its text the preload's percentage, centred at y.
Element Tips(const std::string& name, uint32_t percent_text, int32_t y, std::vector<Element> tips) {
  Element e = Leaf(kLoadingTipsType, name);
  e.text_id = static_cast<int32_t>(percent_text);
  e.x = 640;
  e.y = y;
  e.alignment = 0x04;
  e.width = 0;
  Words(e.class_fields, {5000});
  e.has_children = true;
  e.children = std::move(tips);
  return e;
}

// A statistic of the game (its index: in the front end the focused level's best, in play the level's own)
// beside its label.
std::vector<Element> Value(const std::string& name, uint32_t label, int32_t index, int32_t y) {
  Element value = Leaf(kValueTextType, name);
  value.x = 700;
  value.y = y;
  U32(value.class_fields, static_cast<uint32_t>(index));
  return {Label(name + "_label", label, 560, y), value};
}

// A text cell at x in its row.
Element Cell(const std::string& name, int32_t x, int32_t width) {
  Element e = Leaf(kPlain, name);
  e.x = x;
  e.width = width;
  e.height = 36;
  return e;
}

// A page whose heading is not named "title": the leaderboard elements set the text of their own "title".
Element HeadedPage(const std::string& name, uint32_t heading, std::vector<Element> children, std::vector<uint32_t> back) {
  Element page = Page(name, heading, std::move(children), false, std::move(back));
  page.children[0].name = "heading";
  return page;
}

// A page's panel that the elements show and hide by name.
Element Panel(const std::string& name, uint32_t text_id, int32_t y) { return Label(name, text_id, 640, y); }

// The leaderboards page (the list of ten rows from its template, the three tabs, the messages; X on another
// player's row opens the rival card) and the rival card page (the fifteen rows of the ranked levels and
// their total, the rival's value beside the player's). Their view titles and page labels are the game's own
// text ids. Their file ids go into `out`.
template <typename Text>
void AddLeaderboardPages(archive_builder::ArchiveBuilder& builder, Text text, int archive, SampleFrontEnd& out) {
  std::vector<Element> rows;
  for (int i = 0; i < 15; ++i) {
    Element row = Item(kPlain, "row" + std::to_string(i), text(kStart));
    row.text_id = -1;
    row.height = 24;
    row.has_children = true;
    row.children = {Cell(guest_data::kRivalColumnName, 0, 200), Cell(guest_data::kRivalOwnColumnName, 240, 200)};
    rows.push_back(std::move(row));
  }
  Element card = List(kRivalCardType, "card", 440, 200, std::move(rows));
  card.class_fields.clear();
  Words(card.class_fields, {0, 26});
  Element rival = HeadedPage("rival_card", text(kRival),
                              {card, Label(guest_data::kRivalTitleName, text(kRival), 640, 130),
                         Label(guest_data::kRivalLabelNames[0], text(kScoreLabel), 440, 170),
                         Label(guest_data::kRivalLabelNames[1], text(kRival), 540, 170),
                         Label(guest_data::kRivalLabelNames[2], text(kScoreLabel), 780, 170),
                         Label(guest_data::kRivalXHintName, text(kRivalHint), 640, 640),
                         Label(guest_data::kRivalNameElementName, text(kRival), 540, 600),
                         Label(guest_data::kRivalOwnNameElementName, text(kRival), 780, 600),
                         Panel(guest_data::kRivalMessageNames[0], text(kRivalUnavailable), 680),
                         Panel(guest_data::kRivalMessageNames[1], text(kRivalDownloading), 680),
                         Panel(guest_data::kRivalMessageNames[2], text(kRivalFailed), 680),
                         Panel(guest_data::kRivalMessageNames[3], text(kRivalDownloading), 680)},
                        {0});
  out.rival_card = builder.Add("rival.scr", ElementBytes(rival), archive_builder::kStored, archive);

  Element row = Leaf(kPlain, "row");
  row.width = 800;
  row.height = 36;
  row.has_children = true;
  row.children = {Cell("rank", 0, 80), Cell("name", 100, 300), Cell("time", 420, 160), Cell("rating", 600, 200)};
  Element list = List(kLeaderboardListType, guest_data::kRivalSourceElementName, 240, 200, {row});
  list.class_fields.clear();
  Words(list.class_fields, {0xFFFFFFFF, 36});
  list.commands[2] = {kPush, static_cast<uint32_t>(out.rival_card), 0};
  // The board opens on the friends' rows (the list's first run reads them), so the friends tab comes first.
  Element tabs = Leaf(kPlain, guest_data::kLeaderboardTabBarName);
  tabs.has_children = true;
  tabs.children = {Cell(guest_data::kLeaderboardFriendsTabName, 340, 180),
                   Cell(guest_data::kLeaderboardOwnTabName, 560, 180), Cell(guest_data::kLeaderboardTopTabName, 780, 180)};
  tabs.children[0].text_id = static_cast<int32_t>(text(kFriendsTab));
  tabs.children[1].text_id = static_cast<int32_t>(text(kOwnTab));
  tabs.children[2].text_id = static_cast<int32_t>(text(kTopTab));
  for (Element& tab : tabs.children) tab.y = 140;
  // The title names the view, from the one the board opens on (view 2, the game's own text 3338; Y sets the
  // others'); the page's heading names the page.
  constexpr uint32_t kOpeningViewTitle = 3338;
  Element board = HeadedPage("leaderboards", text(kLeaderboards),
                        {list, tabs, Label(guest_data::kLeaderboardTitleName, kOpeningViewTitle, 640, 110),
                         Label(guest_data::kLeaderboardXHintName, text(kRivalHint), 640, 640),
                         Panel(guest_data::kLeaderboardOfflineName, text(kBoardOffline), 360),
                         Panel(guest_data::kLeaderboardWaitName, text(kBoardWait), 360),
                         Panel(guest_data::kLeaderboardNoScoreName, text(kNoScore), 600),
                         Panel(guest_data::kLeaderboardFriendsOnlyName, text(kFriendsOnly), 600)},
                        {});
  out.leaderboards = builder.Add("leaderboards.scr", ElementBytes(board), archive_builder::kStored, archive);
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
  // The bar a menu item shows while it comes into view: a faint band, not a block of white.
  builder.Add(guest_data::kMenuListBarTextureName, renderer_files::PlainDds(8, 8, 0x30FFFFFF),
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
  // The focused level's best time, once it is played.
  std::vector<Element> level_page = {panel, hint};
  for (Element& e : Value("best_time", text(kTimeLabel), 0, 200)) level_page.push_back(std::move(e));
  out.levels = add("levels.scr", Page("levels", text(kChooseLevel), std::move(level_page)));

  Element entry_style = Item(kPlain, "entry_style", text(kContinue));
  out.progress = add("progress.scr", Page("progress", text(kSavedGames),
                                          {List(kProgressListType, "entries", 440, 200, {entry_style})}));

  // The loading page: the tips and the level queue's commands; A once the level is built.
  const Element tips = Tips(guest_data::kLoadingTipsElementName, text(kLoadingPercent), 500,
                            {Label(guest_data::kLoadingTipsCommonName, text(kTipAll1), 0, 80),
                             Label(guest_data::kLoadingTipsCommonName, text(kTipAll2), 0, 80),
                             Label("0", text(kTipFirstLevel), 0, 80), Label("1,2,3", text(kTipLaterLevels), 0, 80)});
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

  AddLeaderboardPages(builder, text, archive, out);
  const uint32_t to_levels = static_cast<uint32_t>(out.levels), to_progress = static_cast<uint32_t>(out.progress),
                 to_options = static_cast<uint32_t>(out.options),
                 to_leaderboards = static_cast<uint32_t>(out.leaderboards);
  out.main_menu =
      add(guest_data::kMainMenuScreenFileName,
          Page("main", text(kTitle),
               {List(kListType, "menu", 440, 200,
                     {Item(kPlain, "start", text(kStart), {kPush, to_levels, 0}),
                      Item(kPlain, "new_game", text(kNewGame), {kConfirmSlot0, kLevelQueue, kNewRun, 0}),
                      Item(kPlain, "continue", text(kContinue), {kLevelQueue, kContinueRun, 0}),
                      Item(kPlain, "progress", text(kProgress), {kPush, to_progress, 0}),
                      Item(kPlain, "leaderboards", text(kLeaderboards), {kPush, to_leaderboards, 0}),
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

SamplePlayScreens AddSamplePlayScreens(archive_builder::ArchiveBuilder& builder, const SampleFrontEnd& front_end,
                                       int archive) {
  auto text = [&](SampleText t) { return front_end.first_string + t; };
  auto add = [&](const char* name, const Element& page) {
    return builder.Add(name, ElementBytes(page), archive_builder::kStored, archive);
  };
  SamplePlayScreens out;
  out.pause = AddSamplePauseScreen(builder, front_end, archive);

  // The results of the completed level over the next level's load: A plays it once it is built, B leaves to
  // the front end. The gameplay state finds the tips by the loading element's name.
  std::vector<Element> results = Value("time", text(kTimeLabel), 0, 240);
  for (Element& e : Value("score", text(kScoreLabel), 1, 290)) results.push_back(std::move(e));
  // The prompt precedes the tips, which hide it until the next level is ready.
  results.push_back(Label(guest_data::kLoadingTipsReadyHiddenNames[0], text(kLoading), 640, 420));
  results.push_back(Label(guest_data::kLoadingTipsReadyShownName, text(kNextLevel), 640, 620));
  results.push_back(Tips(guest_data::kScreenLoadingElementName, text(kLoadingPercent), 480,
                         {Label(guest_data::kLoadingTipsCommonName, text(kTipAll1), 0, 60)}));
  results.push_back(Label("to_level_list", text(kToLevelList), 640, 660));
  out.transition = add(guest_data::kTransitionScreenName,
                       Page("transition", text(kLevelComplete), std::move(results), false, {kPop, kExitToFrontEnd}));

  // The ends of a lost level: the level again or the front end; in a timed run its totals and the run again.
  out.level_end = add(guest_data::kLevelEndScreenName,
                      Page("level_end", text(kLevelOver),
                           {List(kListType, "level_end_list", 440, 240,
                                 {Item(kPlain, "try_again", text(kTryAgain), {kPop, kRestartLevel}),
                                  Item(kPlain, "leave", text(kExitLevel), {kPop, kExitToFrontEnd})})},
                           false, {0}));
  std::vector<Element> run = Value("total_time", text(kTimeLabel), 14, 200);
  for (Element& e : Value("total_score", text(kScoreLabel), 15, 250)) run.push_back(std::move(e));
  run.push_back(List(kListType, "results_list", 440, 340,
                     {Item(kPlain, "try_again", text(kTryAgain), {kPop, kRestartRun}),
                      Item(kPlain, "leave", text(kExitLevel), {kPop, kExitToFrontEnd})}));
  out.results = add(guest_data::kModeTwoResultsScreenName, Page("results_run", text(kRunOver), std::move(run), false, {0}));
  return out;
}

}  // namespace screen_files
