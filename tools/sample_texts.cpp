/*
 * Holds the sample game's title and hint texts in English and French and writes them as numbered
 * text files. AddBoth puts each list into archive 0 in English and archive 1 in French, with the
 * same strings in the same places, so one id of file number and place serves both languages. That
 * makes the order of calls matter: both entry points count on the numbers their files get in the
 * builder.
 */
#include "tools/sample_texts.h"

#include <map>
#include <stdexcept>

#include "game/framework/guest_data.h"
#include "tests/support/level_files.h"

namespace sample_texts {

namespace {

using archive_builder::Bytes;

// Only points to string literals, so copies are cheap and nothing has to be freed.
struct Text {
  const char* english;
  const char16_t* french;
};

// The splash lines, then the texts of file 4 by their place in it (the low byte of their string ids).
const Text kSplash[4] = {{"A sample game", u"Un jeu d'exemple"},
                         {"Made with the sample tools", u"Fait avec les outils d'exemple"},
                         {"Orvandel", u"Orvandel"},
                         {"Sample title", u"Titre d'exemple"}};

// Keys may leave gaps, such as 0x0A, which AddTitleTexts fills with empty strings. An id has the
// file number above the low byte: file 4, place 0x10 is 0x410, or 1040.
const std::map<int, Text>& SystemTexts() {
  static const std::map<int, Text> texts = {
      // Storage messages 1 to 9 (titles, texts, buttons) and the sign-in box (5, 6, D, E).
      {0x00, {"Your saved data is damaged. Play on without saving, or reset the saved data?",
              u"Vos donn\u00e9es sauvegard\u00e9es sont endommag\u00e9es. Continuer sans sauvegarder, ou les "
              u"r\u00e9initialiser ?"}},
      {0x01, {"Saved data", u"Donn\u00e9es sauvegard\u00e9es"}},
      {0x02, {"Saved data damaged", u"Donn\u00e9es endommag\u00e9es"}},
      {0x03, {"Your saved data could not be read. Play on without saving, or reset the saved data?",
              u"Vos donn\u00e9es sauvegard\u00e9es n'ont pas pu \u00eatre lues. Continuer sans sauvegarder, ou les "
              u"r\u00e9initialiser ?"}},
      {0x04, {"The storage device was removed. Choose a storage device to keep saving your progress.",
              u"Le p\u00e9riph\u00e9rique de stockage a \u00e9t\u00e9 retir\u00e9. Choisissez-en un pour continuer \u00e0 "
              u"sauvegarder."}},
      {0x05, {"Sign in", u"Connexion"}},
      {0x06, {"Sign in to a profile to play and save your progress.",
              u"Connectez-vous \u00e0 un profil pour jouer et sauvegarder votre progression."}},
      {0x07, {"Reset", u"R\u00e9initialiser"}},
      {0x08, {"Keep my data", u"Garder mes donn\u00e9es"}},
      {0x09, {"Continue", u"Continuer"}},
      {0x0B, {"Reset saved data", u"R\u00e9initialiser les donn\u00e9es"}},
      {0x0C, {"OK", u"OK"}},
      {0x0D, {"Sign in", u"Se connecter"}},
      {0x0E, {"Quit", u"Quitter"}},
      // The title's notice (string 1040).
      {0x10, {"Sign in to save your progress", u"Connectez-vous pour sauvegarder votre progression"}},
      {0x11, {"Choose a device", u"Choisir un p\u00e9riph\u00e9rique"}},
      {0x12, {"Play without saving", u"Jouer sans sauvegarder"}},
      {0x13, {"No storage device", u"Aucun p\u00e9riph\u00e9rique de stockage"}},
      {0x14, {"No storage device was chosen. Your progress will not be saved unless you choose one.",
              u"Aucun p\u00e9riph\u00e9rique n'a \u00e9t\u00e9 choisi. Votre progression ne sera sauvegard\u00e9e que si "
              u"vous en choisissez un."}},
      {0x15, {"Reset saved data", u"R\u00e9initialiser les donn\u00e9es"}},
      {0x16, {"Your saved data has been reset.", u"Vos donn\u00e9es sauvegard\u00e9es ont \u00e9t\u00e9 "
                                                 u"r\u00e9initialis\u00e9es."}},
      {0x17, {"The storage device is not connected: the saved data could not be reset, and your progress will not "
              "be saved.",
              u"Le p\u00e9riph\u00e9rique de stockage n'est pas branch\u00e9 : les donn\u00e9es n'ont pas pu \u00eatre "
              u"r\u00e9initialis\u00e9es et votre progression ne sera pas sauvegard\u00e9e."}},
      {0x18, {"Not enough space", u"Espace insuffisant"}},
      {0x19, {"The storage device has not enough free space for the saved data. Choose another device, or play "
              "without saving.",
              u"Le p\u00e9riph\u00e9rique n'a pas assez d'espace libre pour les donn\u00e9es. Choisissez-en un autre, ou "
              u"jouez sans sauvegarder."}},
      {0x21, {"Saved data found", u"Donn\u00e9es trouv\u00e9es"}},
      {0x22, {"This storage device already holds saved data of this game. Replace it?",
              u"Ce p\u00e9riph\u00e9rique contient d\u00e9j\u00e0 des donn\u00e9es de ce jeu. Les remplacer ?"}},
  };
  return texts;
}

// Goes to place 3 of its file, see AddTitleTexts.
const Text kResetQuestion = {"Reset the saved data? All your progress will be lost.",
                             u"R\u00e9initialiser les donn\u00e9es ? Toute votre progression sera perdue."};
const Text kPrompt = {"Press START", u"Appuyez sur START"};

// One text file in both languages.
void AddBoth(archive_builder::ArchiveBuilder& builder, const std::string& name, const std::vector<Text>& texts) {
  // English is passed on as plain bytes, French as UTF-16 with its mark in front.
  std::vector<std::string> english;
  std::vector<Bytes> french;
  for (const Text& t : texts) {
    english.emplace_back(t.english);
    french.push_back(Utf16(t.french));
  }
  // The two files must be added as a pair: if only one archive got a file, later numbers would
  // differ between the languages.
  builder.Add(name + ".txt", archive_builder::TextFileBytes(english), archive_builder::kStored, 0);
  builder.Add(name + "_1.txt", archive_builder::TextFileBytes(french), archive_builder::kStored, 1);
}

// The hints by their index in the hint table.
const std::map<int, Text>& HintTexts() {
  static const std::map<int, Text> texts = {
      {kEngagedHint, {"En garde! Strike with X until your opponent falls.",
                      u"En garde\u00a0! Frappez avec X jusqu'\u00e0 sa chute."}},
      {kStruckHint, {"You are hit. Strike first, before the blade comes down again.",
                     u"Vous \u00eates touch\u00e9. Frappez avant que la lame ne retombe."}},
      {kCounterStruckHint, {"Your strike was turned aside. Wait for an opening.",
                            u"Votre coup a \u00e9t\u00e9 d\u00e9vi\u00e9. Attendez une ouverture."}},
      {kPlateHint, {"The plate under your feet raises the gate ahead.",
                    u"La dalle sous vos pieds l\u00e8ve la grille devant vous."}},
      {kContestHint, {"Blades locked! Press X again and again to win.",
                      u"Lames crois\u00e9es\u00a0! Martelez X pour l'emporter."}},
  };
  return texts;
}

}  // namespace

// Low byte first, after the mark FF FE that says so: U+00E9 becomes E9 00. A character outside the
// basic plane is already two units and gives four bytes. No terminator is added, and an empty text
// gives the mark alone.
Bytes Utf16(const std::u16string& text) {
  Bytes out = {0xFF, 0xFE};
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

void AddHints(archive_builder::ArchiveBuilder& builder) {
  // The count before adding is the number the hint file will get, so no other file may be added
  // between here and AddBoth.
  const int file = builder.file_count(0);
  // The table holds a single id per hint for both languages, which works only if the file gets the
  // same number in each archive.
  if (builder.file_count(1) != file) throw std::logic_error("the hint texts need as many files in both text archives");
  std::vector<Text> texts;
  // Hints without a text keep -1. The table ends at kContestHint, so a hint with a higher index
  // needs a larger table.
  std::vector<int32_t> table(kContestHint + 1, -1);
  for (const auto& [index, text] : HintTexts()) {
    // The size before the push is the text's place: the second text of file 3 gets 0x301. The
    // place has only the low byte, so a file can hold at most 256 hints.
    table[static_cast<size_t>(index)] = (file << 8) | static_cast<int32_t>(texts.size());
    texts.push_back(text);
  }
  AddBoth(builder, "hints", texts);
  builder.Replace(guest_data::kHintFileName, level_files::HintFileBytes(table));
}

// `first_file` must be the number the splash file takes, since the loop counts on from it without
// asking the builder.
void AddTitleTexts(archive_builder::ArchiveBuilder& builder, int first_file) {
  AddBoth(builder, "title_splash", std::vector<Text>(std::begin(kSplash), std::end(kSplash)));
  // Files up to the prompt's are all written, even those with nothing to say, because a skipped
  // one would shift the numbers of those after it. They hold one empty string.
  for (int file = first_file + 1; file <= kPromptTextFile; ++file) {
    std::vector<Text> texts = {{"", u""}};
    if (file == kSystemTextFile) {
      const std::map<int, Text>& system = SystemTexts();
      // The map is sorted, so its last key is the highest place: 0x22 gives 35 strings, blank
      // until the loop below fills those that have a text.
      texts.assign(static_cast<size_t>(system.rbegin()->first + 1), Text{"", u""});
      for (const auto& [index, text] : system) texts[static_cast<size_t>(index)] = text;
    } else if (file == kResetTextFile) {
      // Places 0 to 2 stay empty so that the question lands at 3.
      texts.assign(4, Text{"", u""});
      texts[3] = kResetQuestion;
    } else if (file == kPromptTextFile) {
      // Replaces the blank string, so the prompt is at place 0.
      texts = {kPrompt};
    }
    AddBoth(builder, "title_text_" + std::to_string(file), texts);
  }
}

}  // namespace sample_texts
