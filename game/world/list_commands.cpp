// The commands of the command lists, one class per type: what each does in its step, what it reports
// and the field it saves.
#include <memory>
#include <string>

#include "game/character/character.h"
#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/stream.h"
#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/model/animated_model.h"
#include "game/world/command_list.h"
#include "game/world/command_list_file.h"
#include "game/world/model_entity.h"
#include "game/world/world.h"

namespace {

// Minus 1.0 in 16.16 fixed point.
constexpr int32_t kCommandDepth = -0x10000;

// Converts at 60 steps a second, rounding down: 100 ms gives 6 steps and 16 ms gives 0. The
// product is taken in 64 bits because ms * 60 would overflow 32 bits above about 71.5 million ms.
int32_t MsToSteps(uint32_t ms) { return static_cast<int32_t>(uint64_t{ms} * 60 / 1000); }
// Keeps short durations from becoming zero steps, which would lose a key press and make the fade
// divide by zero.
int32_t AtLeastOne(int32_t steps) { return steps > 0 ? steps : 1; }

// Press a command bit for a number of steps (at least one).
class PressCommand : public ListCommand {
 public:
  explicit PressCommand(const CommandRecord& r)
      : ListCommand(r), bit(r.words[0]), remaining(AtLeastOne(MsToSteps(r.words[1]))) {}
  // The result is 1 while the command has steps left. A press of 50 ms is 3 steps: the bit is set
  // in three updates, and the third already returns 0.
  uint8_t Update(Character& character) override {
    if (remaining > 0) {
      character.SetCommand(bit);
      --remaining;
    }
    return remaining > 0 ? 1 : 0;
  }
  // Only the countdown is saved. The bit comes from the record, so the state must be loaded into a
  // command built from the same record.
  void LoadState(Stream& s) override { remaining = static_cast<int32_t>(ReadU32(s)); }
  void SaveState(Stream& s) override { WriteU32(s, static_cast<uint32_t>(remaining)); }
  uint32_t bit;
  int32_t remaining;
};

// Play a named animation as the scripted action, the character turned first when asked; active while
// the scripted action still has its animation.
class ScriptedAnimationCommand : public ListCommand {
 public:
  explicit ScriptedAnimationCommand(const CommandRecord& r)
      : ListCommand(r), name(r.texts[0]), value(static_cast<int32_t>(r.words[0])), flip(r.words[1] != 0),
        option(r.words[2] != 0) {}
  uint8_t Update(Character& character) override {
    // The turn and the start happen once. Because the marker is saved, a command loaded halfway
    // does not turn the character back or restart the animation.
    if (started == 0) {
      if (flip) character.facing = -character.facing;
      character.PlayScriptedAnimation(name.c_str(), value, option ? 1 : 0);
      started = 1;
    }
    return character.IsAction176Unanimated() == 0 ? 1 : 0;
  }
  void LoadState(Stream& s) override { started = static_cast<uint8_t>(ReadU8(s)); }
  void SaveState(Stream& s) override { WriteU8(s, started); }
  std::string name;
  int32_t value;
  bool flip;
  bool option;
  uint8_t started = 0;
};

// Holds for a number of steps without touching the character. The countdown drops before it is
// tested, so 1000 ms returns 1 for 59 updates and 0 on the 60th, and a wait of zero ends on its
// first update.
class WaitCommand : public ListCommand {
 public:
  explicit WaitCommand(const CommandRecord& r) : ListCommand(r), remaining(MsToSteps(r.words[0])) {}
  uint8_t Update(Character&) override {
    --remaining;
    return remaining > 0 ? 1 : 0;
  }
  void LoadState(Stream& s) override { remaining = static_cast<int32_t>(ReadU32(s)); }
  void SaveState(Stream& s) override { WriteU32(s, static_cast<uint32_t>(remaining)); }
  int32_t remaining;
};

// Plays one sound and finishes in the same update. The number doubles as the marker: -1 means
// already played, and that is what a save keeps, so loading does not repeat the sound. Without a
// world the sound is used up unheard.
class PlaySoundCommand : public ListCommand {
 public:
  explicit PlaySoundCommand(const CommandRecord& r) : ListCommand(r), sound(static_cast<int32_t>(r.words[0])) {}
  uint8_t Update(Character& character) override {
    if (sound != -1) {
      if (character.world != nullptr) character.world->PlaySound(sound);
      sound = -1;
    }
    return 0;
  }
  void LoadState(Stream& s) override { sound = static_cast<int32_t>(ReadU32(s)); }
  void SaveState(Stream& s) override { WriteU32(s, static_cast<uint32_t>(sound)); }
  int32_t sound;
};

// Start a pooled effect (type 4) or flash light (type 5) at the character, a named entity or a frame of
// its model.
class EffectCommand : public ListCommand {
 public:
  explicit EffectCommand(const CommandRecord& r)
      : ListCommand(r), slot(static_cast<int32_t>(r.words[0])), entityName(r.texts[0]), frameName(r.texts[1]) {}
  uint8_t Update(Character& character) override {
    World* world = character.world;
    int32_t px = 0, py = 0, pz = 0;
    // The world is tested before FindPosition, which uses it unchecked for a named entity. When no
    // position is found the command still reports itself finished, with nothing started and the
    // slot kept.
    if (slot == -1 || world == nullptr || !FindPosition(character, &px, &py, &pz)) return 0;
    if (type == 4) {
      world->StartEffectAt(slot, -1, px, py, pz);
    } else {
      world->StartFlashLightAt(slot, px, py, pz);
    }
    // Marks the effect as started, in the saved field too, so that a later update or a load does
    // not start it twice.
    slot = -1;
    return 0;
  }
  void LoadState(Stream& s) override { slot = static_cast<int32_t>(ReadU32(s)); }
  void SaveState(Stream& s) override { WriteU32(s, static_cast<uint32_t>(slot)); }

  int32_t slot;
  std::string entityName;
  std::string frameName;

 private:
  // Picks the position by how much the record names: nothing means the character, an entity name
  // alone means that entity's own position, and both names mean the frame inside the entity's
  // model. False when a named entity or frame is not found; the outputs are then left as they
  // were.
  bool FindPosition(Character& character, int32_t* px, int32_t* py, int32_t* pz) const {
    if (entityName.empty()) {
      int32_t cx = 0, cy = 0;
      // The centre gives x for both types, but only the flash light uses its y; the pooled effect
      // takes the character's own y.
      character.GetCenter(&cx, &cy);
      *px = cx;
      *py = type == 4 ? character.y : cy;
      *pz = kCommandDepth;
      return true;
    }
    Entity* entity = character.world->FindEntityByName(entityName.c_str());
    if (entity == nullptr) return false;
    if (frameName.empty()) {
      *px = entity->x;
      *py = entity->y;
      *pz = entity->z;
      return true;
    }
    // An entity that is not a ModelEntity, or has no model, ends up with a null frame and so fails
    // like an unknown frame name.
    auto* holder = dynamic_cast<ModelEntity*>(entity);
    AnimatedModel* model = holder != nullptr ? holder->model : nullptr;
    const Frame* frame = model != nullptr ? model->FindFrame(frameName.c_str()) : nullptr;
    // Row 3 of the draw matrix is the frame's translation, so the position is the one from the
    // last time that matrix was worked out.
    if (frame == nullptr) return false;
    *px = FloatToIntScaleC(frame->drawMatrix.m[3][0]);
    *py = FloatToIntScaleC(frame->drawMatrix.m[3][1]);
    *pz = FloatToIntScaleC(frame->drawMatrix.m[3][2]);
    return true;
  }
};

// Completes the level through the character and finishes at once. It keeps no marker, so each
// update makes the call again.
class CompleteLevelCommand : public ListCommand {
 public:
  using ListCommand::ListCommand;
  uint8_t Update(Character& character) override {
    character.CompleteLevel(0);
    return 0;
  }
};

// Shows the character when the record's first word is not zero, hides it otherwise, and finishes
// in the same update.
class ShowCharacterCommand : public ListCommand {
 public:
  explicit ShowCharacterCommand(const CommandRecord& r) : ListCommand(r), shown(r.words[0] != 0 ? 1 : 0) {}
  uint8_t Update(Character& character) override {
    character.SetShown(shown);
    return 0;
  }
  uint8_t shown;
};

// The end of a loop: the list handles it when it starts.
class LoopCommand : public ListCommand {
 public:
  explicit LoopCommand(const CommandRecord& r) : ListCommand(r), repeats(r.words[0]) {}
  // A count of 2 answers true twice and false from then on. Zero is tested before the decrement
  // because the count is unsigned and would wrap to a huge number.
  bool TakeRepeat() override {
    if (repeats == 0) return false;
    --repeats;
    return true;
  }
  void LoadState(Stream& s) override { repeats = ReadU32(s); }
  void SaveState(Stream& s) override { WriteU32(s, repeats); }
  uint32_t repeats;
};

// Opens a screen on the world's HUD once, then stays active until the HUD is empty, which holds
// the command open while the screen is up.
class HudScreenCommand : public ListCommand {
 public:
  explicit HudScreenCommand(const CommandRecord& r)
      : ListCommand(r), screen(static_cast<int32_t>(r.words[0])), argument(static_cast<int32_t>(r.words[1])) {}
  uint8_t Update(Character& character) override {
    World* world = character.world;
    if (world == nullptr) return 0;
    if (screen != -1) {
      world->ShowHudScreen(screen, argument);
      // A save made while the screen is up stores -1, so the loaded command only waits for the HUD
      // to empty and does not open the screen again.
      screen = -1;
    }
    return world->IsHudEmpty() == 0 ? 1 : 0;
  }
  void LoadState(Stream& s) override { screen = static_cast<int32_t>(ReadU32(s)); }
  void SaveState(Stream& s) override { WriteU32(s, static_cast<uint32_t>(screen)); }
  int32_t screen;
  int32_t argument;
};

// Fades the world's command value (no entity named) or a named entity's render objects: type 12 from
// full to full less the amount, type 11 back.
class FadeCommand : public ListCommand {
 public:
  explicit FadeCommand(const CommandRecord& r)
      : ListCommand(r), total(AtLeastOne(MsToSteps(r.words[0]))),
        amount(static_cast<float>(r.words[1]) * guest_data::kFadeAmountScale), entityName(r.texts[0]) {}
  uint8_t Update(Character& character) override {
    World* world = character.world;
    if (elapsed >= total || world == nullptr) return 0;
    // Counting before the fraction is taken makes the first update already move the value and the
    // last one land exactly on the end: with a total of 4 the fractions are 0.25, 0.5, 0.75 and 1.
    ++elapsed;
    float f = static_cast<float>(elapsed) / static_cast<float>(total);
    // Type 11 runs the same fraction backwards, so the value falls from near the amount to its end
    // instead of rising to it.
    if (type == 11) f = guest_data::kFadeFull - f;
    const float v = amount * f;
    // The world's value takes the faded amount itself, while an entity takes what is left of full.
    if (entityName.empty()) {
      world->commandValue = v;
    } else {
      // The entity is looked up once and kept. While the name is not found, the search is repeated
      // each step and the time still runs on.
      if (target == nullptr) target = world->FindEntityByName(entityName.c_str());
      if (target != nullptr) target->SetFade(guest_data::kFadeFull - v);
    }
    return elapsed < total ? 1 : 0;
  }
  void LoadState(Stream& s) override { elapsed = static_cast<int32_t>(ReadU32(s)); }
  void SaveState(Stream& s) override { WriteU32(s, static_cast<uint32_t>(elapsed)); }
  int32_t total;
  int32_t elapsed = 0;
  float amount;
  std::string entityName;
  Entity* target = nullptr;
};

// The character option of a named character: its placement at a named entity, facing right (on) or left.
class CharacterOptionCommand : public ListCommand {
 public:
  explicit CharacterOptionCommand(const CommandRecord& r)
      : ListCommand(r), characterName(r.texts[0]), optionName(r.texts[1]), value(r.words[0] != 0 ? 1 : -1) {}
  uint8_t Update(Character& character) override {
    // One attempt only: the command is marked done even when no character of that name exists.
    // Without a world it stays undone.
    if (done == 0 && character.world != nullptr) {
      auto* named = dynamic_cast<Character*>(character.world->FindEntityByName(characterName.c_str()));
      if (named != nullptr) named->PlaceAtEntity(optionName.c_str(), value);
      done = 1;
    }
    return 0;
  }
  void LoadState(Stream& s) override { done = ReadU32(s) != 0 ? 1 : 0; }
  void SaveState(Stream& s) override { WriteU32(s, done); }
  std::string characterName;
  std::string optionName;
  int32_t value;
  uint8_t done = 0;
};

// Switches a named entity on, once. An unknown name also counts as done, so an entity created
// later under that name is not switched on by this command.
class SwitchOnCommand : public ListCommand {
 public:
  explicit SwitchOnCommand(const CommandRecord& r) : ListCommand(r), entityName(r.texts[0]) {}
  uint8_t Update(Character& character) override {
    if (done == 0 && character.world != nullptr) {
      if (Entity* e = character.world->FindEntityByName(entityName.c_str())) e->SetOn(1);
      done = 1;
    }
    return 0;
  }
  void LoadState(Stream& s) override { done = ReadU32(s) != 0 ? 1 : 0; }
  void SaveState(Stream& s) override { WriteU32(s, done); }
  std::string entityName;
  uint8_t done = 0;
};

}  // namespace

// A negative start time is kept as it is. Sent through the unsigned conversion, -1 would turn into
// a start more than 257 million steps away; 500 ms becomes step 30.
ListCommand::ListCommand(const CommandRecord& record)
    : type(static_cast<int32_t>(record.type)),
      startTime(record.startMs < 0 ? record.startMs : MsToSteps(static_cast<uint32_t>(record.startMs))) {}

// The caller owns the result and never gets null: a type without a class here, such as 8, becomes
// a plain ListCommand. Types 4 and 5, and 11 and 12, share a class that tells them apart by its
// type field.
std::unique_ptr<ListCommand> MakeListCommand(const CommandRecord& r) {
  switch (r.type) {
    case 0:
      return std::make_unique<PressCommand>(r);
    case 1:
      return std::make_unique<ScriptedAnimationCommand>(r);
    case 2:
      return std::make_unique<WaitCommand>(r);
    case 3:
      return std::make_unique<PlaySoundCommand>(r);
    case 4:
    case 5:
      return std::make_unique<EffectCommand>(r);
    case 6:
      return std::make_unique<CompleteLevelCommand>(r);
    case 7:
      return std::make_unique<ShowCharacterCommand>(r);
    case 9:
      return std::make_unique<LoopCommand>(r);
    case 10:
      return std::make_unique<HudScreenCommand>(r);
    case 11:
    case 12:
      return std::make_unique<FadeCommand>(r);
    case 13:
      return std::make_unique<CharacterOptionCommand>(r);
    case 14:
      return std::make_unique<SwitchOnCommand>(r);
    default:
      return std::make_unique<ListCommand>(r);
  }
}
