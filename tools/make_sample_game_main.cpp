// Writes a small synthetic game folder: the image file, the logo movie, the index, the names file and
// nine archives holding the files the engine reads at start (texts, renderer files, sounds), an animated
// model and a level of two regions with its world files (description, object part files, map mesh, hints), and
// a run over it with characters, a command list, the effect and flash-light pools and the binding file.
//
//   make_sample_game DIR

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "game/framework/guest_data.h"
#include "tests/support/archive_builder.h"
#include "tests/support/level_files.h"
#include "tests/support/level_order_files.h"
#include "tests/support/model_files.h"
#include "tests/support/renderer_files.h"
#include "tests/support/screen_files.h"
#include "tests/support/sound_files.h"
#include "tests/support/world_files.h"
#include "tools/sample_dressing.h"
#include "tools/sample_hud.h"
#include "tools/sample_keep.h"
#include "tools/sample_levels.h"
#include "tools/sample_movie.h"
#include "tools/sample_texts.h"
#include "tools/sample_title.h"
#include "tools/tool_usage.h"

namespace {

using archive_builder::ArchiveBuilder;
using archive_builder::Bytes;
using archive_builder::TextFileBytes;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

constexpr const char* kUsage =
    "usage: make_sample_game DIR\n"
    "\n"
    "Writes a small synthetic game folder into DIR (made when missing): the image file \"default.xex\", the\n"
    "logo movie, the index \"info.bar\", the names file \"names.bar\" and the archives \"data000.bar\" to\n"
    "\"data008.bar\", holding the files the engine reads at start, an animated model and a level.\n"
    "\n"
    "  -h, --help  show this and exit\n";

}  // namespace

int main(int argc, char** argv) {
  if (tools::AsksForHelp(argc, argv)) return tools::ShowUsage(kUsage);
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-')
      return tools::RefuseCommandLine("make_sample_game", "unknown option " + std::string(argv[i]), kUsage);
  if (argc != 2) return tools::RefuseCommandLine("make_sample_game", "", kUsage);
  const std::string dir = argv[1];

  ArchiveBuilder builder(9);
  // Archive 6 is loaded whole at start; it is kept LZMA-compressed as a whole.
  builder.SetStorageKind(6, archive_builder::kLzmaArchive);

  // Archive 0: the first language's texts; archives 1 to 5 the others.
  // The menu texts end with the sample levels' names.
  std::vector<std::string> menu = {"Start", "Options", "Quit", "Loading..."};
  menu.insert(menu.end(), std::begin(level_files::kSampleLevelNames), std::end(level_files::kSampleLevelNames));
  const auto keep_name = static_cast<uint32_t>(menu.size());
  menu.emplace_back(sample_keep::kName);
  builder.Add("menu.txt", TextFileBytes(menu), archive_builder::kStored, 0);
  builder.Add("messages.txt", TextFileBytes(std::vector<std::string>{"Saving.", "Do not switch off the console."}),
              archive_builder::kLzma, 0);
  const char16_t* starts[] = {u"D\u00e9marrer", u"Starten", u"Iniciar", u"Avvia", u"Start"};
  for (int a = 1; a <= 5; ++a) {
    // The other menu strings stay untranslated; the level names keep their ids.
    std::vector<Bytes> texts = {sample_texts::Utf16(starts[a - 1])};
    for (size_t i = 1; i < menu.size(); ++i)
      texts.push_back(sample_texts::Utf16(std::u16string(menu[i].begin(), menu[i].end())));
    builder.Add("menu_" + std::to_string(a) + ".txt", TextFileBytes(texts), archive_builder::kStored, a);
  }
  builder.Add("startup.cfg", Text("sample game\n"), archive_builder::kStored, 6);
  // The renderer's configuration (one 1280 x 720 entry, whose second camera word narrows the view of play
  // so that the characters fill a good part of the picture) and effects.
  renderer_files::ConfigEntry config;
  config.reserved[1] = 0.6f;
  renderer_files::AddRendererFiles(builder, {config}, 6);
  // An animated model with two animations ("Walk" and "Turn") and its texture.
  model_files::AddWalkerModel(builder, 7);
  // The level's geometry, regions and objects, the world built over them, and the run over that world (its
  // characters, the scripted guard's command list, the pools and the binding file).
  world_files::AddSampleRun(builder, 7, true);
  // The second level, after the sample world and the run (the front end numbers levels in file order).
  sample_keep::AddKeep(builder, 7, keep_name);
  sample_levels::AddLevelOrder(builder, 7);
  // The sound manager's settings, banks and cue-name list.
  sound_files::AddSoundFiles(builder, sound_files::SampleSoundSet(), 7);
  // The front end's screens and background; their texts in archive 0 and, for the second language, in
  // archive 1 at the same place among its texts (so after its messages).
  builder.Add("messages_1.txt",
              TextFileBytes(std::vector<std::string>{"Enregistrement.", "N'\xE9teignez pas la console."}),
              archive_builder::kStored, 1);
  const screen_files::SampleFrontEnd front_end = screen_files::AddSampleFrontEnd(builder, 0, 7, 1);
  screen_files::AddSamplePlayScreens(builder, front_end, 7);
  builder.Add("readme.txt", Text("A synthetic sample game folder made by the build.\n"), archive_builder::kLzma, 7);
  builder.Add("empty.bin", Bytes{}, archive_builder::kStored, 8);
  // The title's splash screens, their texts the next text file of archive 0 (after the screens').
  sample_title::AddSplashScreens(builder, builder.file_count(0), 7);
  sample_title::AddLoadingBar(builder, 7);
  // The hints the HUD shows in play, their texts the next text file of archives 0 and 1.
  sample_texts::AddHints(builder);
  // The background loader's weights: none, so its progress counts files.
  builder.Add(guest_data::kPreloadWeightsFileName, Bytes{0, 0, 0, 0}, archive_builder::kStored, 7);
  // The look a player sees over the files the fixtures' builders made.
  sample_dressing::DressCharacters(builder, 7);
  sample_dressing::DressScenery(builder, 7);
  sample_hud::DressScreens(builder, 7);
  level_order_files::AddSamplePreloadLists(builder, 7, true, sample_dressing::PreloadedFiles());
  sample_levels::AddKeepPreloadList(builder, 7, sample_dressing::PreloadedFiles());

  bool ok = builder.Write(dir);
  // quor only checks that the image exists and can be read.
  ok = ok && archive_builder::WriteFile(dir + "/default.xex", Text("XEX2 sample image\n"));
  ok = ok && sample_movie::WriteSampleMovieReporting(dir + "/logo_veltrass.wmv");
  if (!ok) {
    std::fprintf(stderr, "make_sample_game: cannot write \"%s\"\n", dir.c_str());
    return 1;
  }
  return 0;
}
