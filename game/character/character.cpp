/*
 * Builds a character from its stream record and frees what it owns. Read drives the order: the
 * base entity, the record, ApplyRecord for health, side and attachments, then the action registry,
 * the first action, and BuildModels for effects, frames and per-kind settings. Later stages depend
 * on fields set by earlier ones, above all kind, recordOption and shown. Objects that come from
 * absent files or models stay null and are tested before use.
 */
#include "game/character/character.h"

#include <cstring>
#include <string>

#include "game/character/action_registry.h"
#include "game/character/character_record.h"
#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/material.h"
#include "game/render/mesh/texture_set.h"
#include "game/render/model/animated_model.h"
#include "game/services/progress_data.h"
#include "game/world/level_info.h"
#include "game/world/world.h"

// A texture set is the three pairs of a drawable's texture substitutions.
static_assert(sizeof(TextureSet) == sizeof(TextureSubstitutionList));
// ApplyRecord passes a texture set to the model as a substitution list through a reinterpret_cast,
// which relies on these two layouts matching.
static_assert(kTextureSetSlots == 2 * 3);

namespace {

Renderer* EngineRenderer() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->renderer() : nullptr;
}

// Gives -1 when there is no archive manager, so callers handle that like any other absent id.
int32_t FileId(const char* name) {
  ArchiveManager* archives = GetArchiveManager();
  return archives != nullptr ? archives->FindFile(name) : -1;
}

TextureSet* MakeTextureSet(const int32_t (&ids)[kTextureSetSlots]) {
  auto* set = new TextureSet();
  set->Load(ids, EngineRenderer());
  return set;
}

// Takes the pointer by reference and clears it, so a second call on the same member does nothing.
void DeleteTextureSet(TextureSet*& set) {
  if (set == nullptr) return;
  set->Release();
  delete set;
  set = nullptr;
}

// Hides every frame the comma-separated list names (a name with '*' is a pattern).
void HideFrames(AnimatedModel* model, const std::string& list) {
  if (model == nullptr || list.empty()) return;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    // For "hat,belt" the first end is 3 and the next start 4; the second end is the size, 8, and
    // start 9 ends the loop.
    if (end == std::string::npos) end = list.size();
    model->SetFrameFlags(list.substr(start, end - start).c_str(), 0);
    start = end + 1;
  }
}

}  // namespace

Character::Character(int32_t type_code, World* owner) : ModelEntity(type_code, owner) {
  flags = kEntityInteractionTarget | kEntityInteractionInitiator;
  for (float& v : attachmentSegment) v = guest_data::kRestValue;
}

// The models and attachments are not deleted here; only the texture sets, registry, command list,
// owned controller and auxiliary state are.
Character::~Character() {
  for (TextureSet*& set : flashTextureSets) DeleteTextureSet(set);
  delete registry;
  registry = nullptr;
  DestroyCommandList();
  delete ownedController;
  delete auxState;
  ownedController = nullptr;
  auxState = nullptr;
  DeleteTextureSet(recordTextureSet);
}

bool Character::Read(MemoryStream& stream) {
  if (!ModelEntity::Read(stream)) return false;
  CharacterRecord record;
  if (!ReadCharacterRecord(stream, &record)) return false;

  // The scene owns the trail model; without a scene there is none.
  characterModel = world != nullptr ? world->CreateCharacterModel() : nullptr;

  // The record's type code must be saved as kind before it is overwritten, because ApplyRecord and
  // BuildModels choose by kind.
  kind = typeCode;
  typeCode = kCharacterTypeCode;
  ApplyRecord(record);
  // The registry has to exist before the first action is requested and before BuildModels marks
  // its actions.
  registry = new ActionRegistry(this);
  RequestAction(kind == 7 && visible == 0 ? 190 : 0);
  supported = 1;
  w = 0x28F;
  h = 0x16666;
  BuildModels();
  return true;
}

void Character::ApplyRecord(const CharacterRecord& record) {
  const LevelInfo* level = world != nullptr ? world->levelInfo : nullptr;
  facing = record.facing == 0 ? -1 : 1;
  maxHealth = record.health;
  // Record side 3 gives index 2 and side 1, 0 gives 0 and 0, and -2 gives -2 and -1. An index of 0
  // therefore does not prove a positive side.
  sideIndex = record.side > 0 ? record.side - 1 : record.side;
  side = record.side > 0 ? 1 : record.side < 0 ? -1 : 0;
  // A negative record health skips the table and stays in maxHealth; outside kind 4 the current
  // health then becomes 2.
  if (record.side > 0 && record.health >= 0) {
    // The record reader bounds the side value by the table.
    const int32_t level_value = level != nullptr ? static_cast<int32_t>(level->settingWords[0]) : 0;
    maxHealth = WrappingAdd(guest_data::kSideHealthTable[sideIndex], level_value);
  }

  recordOption = record.option != 0 ? 1 : 0;
  visible = record.visibility > 0 ? 1 : 0;
  // Zero only leaves visible at 0; a negative value also starts the character hidden.
  if (record.visibility < 0) {
    startHidden = 1;
    SetShown(0);
  }

  if (kind == 4 && world != nullptr && world->progress != nullptr) {
    const int32_t level_index = level != nullptr ? level->index : -1;
    // The progress sum is added on top of any table health, and here health takes the maximum
    // without the fallback to 2.
    maxHealth = WrappingAdd(maxHealth, static_cast<int32_t>(world->progress->SumColumn(5, level_index)));
    health = maxHealth;
  } else {
    health = maxHealth > 0 ? maxHealth : 2;
  }

  if (record.commandList != -1) CreateCommandList(record.commandList);

  bool pair_complete = false;
  // One pair with both ids present is enough. Ids 5 and 7 in slots 0 and 3 complete no pair, so no
  // set is made.
  for (int p = 0; p < kTextureSetSlots; p += 2) pair_complete |= record.textures[p] >= 0 && record.textures[p + 1] >= 0;
  if (pair_complete) {
    DeleteTextureSet(recordTextureSet);
    recordTextureSet = MakeTextureSet(record.textures);
    if (model != nullptr) model->SetDrawParam(reinterpret_cast<const TextureSubstitutionList*>(recordTextureSet));
  }

  HideFrames(model, record.hiddenFrames);

  const auto attachment_id = static_cast<int32_t>(record.attachment);
  attachment1 = AddRenderObject(attachment_id);
  if (attachment1 != nullptr && attachment_id == FileId(guest_data::kLitAttachmentFileName)) attachment1->renderFlags |= 0x400;
  if (UsesSpecialModel()) attachment2 = AddRenderObject(FileId(guest_data::kSpecialAttachmentFileName));

  recordValueA = static_cast<int32_t>(record.valueA);
  recordValueB = static_cast<int32_t>(record.valueB);
  // A kind 6 without a side index becomes 3 before BuildModels runs, so it gets no kind frame
  // there.
  if (kind == 6 && sideIndex < 0) kind = 3;
}

void Character::BuildModels() {
  namedModel = static_cast<AnimatedModel*>(AddModelObject(FileId(guest_data::kNamedModelFileName)));
  if (namedModel != nullptr) {
    namedModel->renderFlags |= 0x800;
    namedAnimA = namedModel->FindAnimation(guest_data::kNamedModelAnimationNames[0]);
    namedAnimB = namedModel->FindAnimation(guest_data::kNamedModelAnimationNames[1]);
  }
  extraRenderObject = AddRenderObject(FileId(guest_data::kFlashRenderFileName));
  if (extraRenderObject != nullptr) extraRenderObject->renderFlags |= 0x80 | 0x800;
  flashFrameCount = kFlashFrameCapacity;
  const int32_t base = FileId(guest_data::kFlashBaseTextureName);
  for (int32_t i = 0; i < kFlashFrameCapacity; ++i) {
    // Each flash frame pairs the shared base texture with its own; the other two pairs stay empty.
    const int32_t ids[kTextureSetSlots] = {base, FileId(guest_data::kFlashFrameTextureNames[i]), -1, -1, -1, -1};
    flashTextureSets[i] = MakeTextureSet(ids);
  }

  flashFrame = -1;
  attachmentBound = model != nullptr && attachment1 != nullptr &&
                            model->BindFrame(attachment1, guest_data::kAttachmentFrameName)
                        ? 1
                        : 0;
  handFrame = model != nullptr ? model->FindFrame(guest_data::kHandFrameName) : nullptr;
  // The second attachment shares this value, so it stays hidden when the first one could not be
  // bound.
  const uint8_t attachment_visible = recordOption != 0 && attachmentBound != 0 && shown != 0 ? 1 : 0;
  if (attachment1 != nullptr) attachment1->visible = attachment_visible;
  if (attachment2 != nullptr) {
    if (model != nullptr) model->BindFrame(attachment2, guest_data::kAttachmentFrameName);
    attachment2->visible = attachment_visible;
  }
  if (model != nullptr) {
    if (kind == 4 || kind == 6) kindFrame = model->FindFrame(guest_data::kKindFrameNames[0]);
    if (kind == 7) kindFrame = model->FindFrame(guest_data::kKindFrameNames[1]);
  }

  // Tested before the kind 14 block resets sideIndex, so the marks follow the index taken from the
  // record.
  if (sideIndex >= 0 && kind != 6 && recordOption != 0) {
    for (int id = kActionCount - 1; id >= 0; --id) {
      if (CharacterAction* action = registry->GetAction(id)) action->flags |= kActionSideMark;
    }
  }
  const LevelInfo* level = world != nullptr ? world->levelInfo : nullptr;
  // Action2 and Action4 read this flag on entry to choose their variants.
  if (kind == 4 && level != nullptr && level->index == 1) levelOneFlag = 1;

  if (model != nullptr) {
    const float s = kind == 10 ? guest_data::kModelScaleKind10 : guest_data::kModelScale;
    model->scale = {s, s, s};
    // The scale was written directly, so the cached matrix has to be marked stale.
    model->matrixValid = 0;
  }

  if (kind == 14) {
    const size_t n = std::strlen(guest_data::kCompanionName);
    delete[] name;
    // Allocated with room for the terminator and as an array, to match the delete[] above.
    name = new char[n + 1];
    std::memcpy(name, guest_data::kCompanionName, n + 1);
    const GfxVector4 tint{guest_data::kCompanionTint[0], guest_data::kCompanionTint[1],
                          guest_data::kCompanionTint[2], guest_data::kCompanionTint[3]};
    for (Drawable* object : {static_cast<Drawable*>(model), attachment1}) {
      if (object == nullptr) continue;
      object->renderFlags = (object->renderFlags & ~0x20u) | 0x100u;
      object->targetOpacity = guest_data::kRestValue;
      object->SetTint(tint);
    }
    if (attachment1 != nullptr) attachment1->renderFlags |= 0x2000;
    sideIndex = 0;
    side = 0;
    // Replaces the constructor's flags, so this kind can start interactions but is no longer a
    // target of them.
    flags = kEntityInteractionInitiator;
  }
}
