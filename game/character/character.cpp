#include "game/character/character.h"

#include <cstring>
#include <iterator>
#include <string>

#include "game/character/action_registry.h"
#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/material.h"
#include "game/render/mesh/texture_set.h"
#include "game/render/model/animated_model.h"
#include "game/render/model/character_model.h"
#include "game/render/scene/scene_renderer.h"
#include "game/services/progress_data.h"
#include "game/world/level_info.h"
#include "game/world/world.h"

// A texture set is the three pairs of a drawable's texture substitutions.
static_assert(sizeof(TextureSet) == sizeof(TextureSubstitutionList));
static_assert(kTextureSetSlots == 2 * 3);

namespace {

Renderer* EngineRenderer() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->renderer() : nullptr;
}

int32_t FileId(const char* name) {
  ArchiveManager* archives = GetArchiveManager();
  return archives != nullptr ? archives->FindFile(name) : -1;
}

TextureSet* MakeTextureSet(const int32_t (&ids)[kTextureSetSlots]) {
  auto* set = new TextureSet();
  set->Load(ids, EngineRenderer());
  return set;
}

void DeleteTextureSet(TextureSet*& set) {
  if (set == nullptr) return;
  set->Release();
  delete set;
  set = nullptr;
}

bool ReadSigned(MemoryStream& stream, int32_t* out) {
  uint32_t word = 0;
  if (!record_reader::ReadWord(stream, &word)) return false;
  *out = static_cast<int32_t>(word);
  return true;
}

// Hides every frame the comma-separated list names (a name with '*' is a pattern).
void HideFrames(AnimatedModel* model, const uint8_t* bytes, int n) {
  if (model == nullptr || n <= 0) return;
  const std::string list(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(start, end - start);
    model->SetFrameFlags(item.c_str(), 0);
    start = end + 1;
  }
}

}  // namespace

Character::Character(int32_t type_code, World* owner) : ModelEntity(type_code, owner) {
  flags = kEntityInteractionTarget | kEntityInteractionInitiator;
  for (float& v : attachmentSegment) v = guest_data::kRestValue;
}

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
  Renderer* renderer = EngineRenderer();

  characterModel = new CharacterModel();
  if (renderer != nullptr) characterModel->Init(renderer);
  SceneRenderer* scene = world != nullptr ? world->GetDrawList() : nullptr;
  if (scene != nullptr) {
    scene->AddDrawable(characterModel);
  }

  kind = typeCode;
  typeCode = kCharacterTypeCode;

  uint32_t facing_word = 0;
  int32_t health_value = 0;
  int32_t side_value = 0;
  if (!record_reader::ReadWord(stream, &facing_word) || !ReadSigned(stream, &health_value) ||
      !ReadSigned(stream, &side_value)) {
    return false;
  }
  facing = facing_word == 0 ? -1 : 1;
  maxHealth = health_value;
  if (side_value > 0) {
    sideIndex = side_value - 1;
    side = 1;
  } else if (side_value == 0) {
    sideIndex = 0;
    side = 0;
  } else {
    sideIndex = side_value;
    side = -1;
  }
  if (side_value > 0 && health_value >= 0) {
    constexpr int32_t kSides = static_cast<int32_t>(std::size(guest_data::kSideHealthTable));
    if (sideIndex >= kSides) {
      QuitOnDataFault(stream.source_name(), "character \"%s\" has side value %d; the side-health table has %d",
                      name != nullptr ? name : "", side_value, kSides);
      return false;
    }
    const LevelInfo* level = world != nullptr ? world->levelInfo : nullptr;
    const int32_t level_value = level != nullptr ? static_cast<int32_t>(level->settingWords[0]) : 0;
    maxHealth = WrappingAdd(guest_data::kSideHealthTable[sideIndex], level_value);
  }
  return ReadRecordTail(stream);
}

bool Character::ReadRecordTail(MemoryStream& stream) {
  const char* file = stream.source_name();

  uint32_t option = 0;
  int32_t visibility = 0;
  if (!record_reader::ReadWord(stream, &option) || !ReadSigned(stream, &visibility)) return false;
  recordOption = option != 0 ? 1 : 0;
  visible = visibility > 0 ? 1 : 0;
  if (visibility < 0) {
    startHidden = 1;
    SetShown(0);
  }

  const LevelInfo* level = world != nullptr ? world->levelInfo : nullptr;
  const int32_t level_index = level != nullptr ? level->index : -1;
  if (kind == 4 && world != nullptr && world->progress != nullptr) {
    maxHealth = WrappingAdd(maxHealth, static_cast<int32_t>(world->progress->SumColumn(5, level_index)));
    health = maxHealth;
  } else {
    health = maxHealth > 0 ? maxHealth : 2;
  }

  int32_t command_list_id = -1;
  if (!ReadSigned(stream, &command_list_id)) return false;
  if (command_list_id != -1) CreateCommandList(command_list_id);

  int32_t texture_ids[kTextureSetSlots];
  for (int32_t& id : texture_ids) {
    if (!ReadSigned(stream, &id)) return false;
  }
  bool pair_complete = false;
  for (int p = 0; p < kTextureSetSlots; p += 2) pair_complete |= texture_ids[p] >= 0 && texture_ids[p + 1] >= 0;
  if (pair_complete) {
    DeleteTextureSet(recordTextureSet);
    recordTextureSet = MakeTextureSet(texture_ids);
    if (model != nullptr) model->SetDrawParam(reinterpret_cast<const TextureSubstitutionList*>(recordTextureSet));
  }

  const uint8_t* list_length = stream.ReadInPlace(1);
  const uint8_t* list = list_length != nullptr ? stream.ReadInPlace(*list_length) : nullptr;
  if (list == nullptr) {
    QuitOnDataFault(file, "character \"%s\" ends inside its list of hidden frames", name != nullptr ? name : "");
    return false;
  }
  HideFrames(model, list, *list_length);

  uint32_t attachment_id = 0;
  if (!record_reader::ReadWord(stream, &attachment_id)) return false;
  attachment1 = AddRenderObject(static_cast<int32_t>(attachment_id));
  if (attachment1 != nullptr && static_cast<int32_t>(attachment_id) == FileId(guest_data::kLitAttachmentFileName)) {
    attachment1->renderFlags |= 0x400;
  }
  if (UsesSpecialModel()) attachment2 = AddRenderObject(FileId(guest_data::kSpecialAttachmentFileName));

  uint32_t value_a = 0;
  uint32_t value_b = 0;
  if (!record_reader::ReadWord(stream, &value_a) || !record_reader::ReadWord(stream, &value_b)) return false;
  recordValueA = static_cast<int32_t>(value_a);
  recordValueB = static_cast<int32_t>(value_b);

  if (kind == 6 && sideIndex < 0) kind = 3;

  registry = new ActionRegistry(this);
  RequestAction(kind == 7 && visible == 0 ? 190 : 0);

  supported = 1;
  w = 0x28F;
  h = 0x16666;
  BuildModels();
  return true;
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
    const int32_t ids[kTextureSetSlots] = {base, FileId(guest_data::kFlashFrameTextureNames[i]), -1, -1, -1, -1};
    flashTextureSets[i] = MakeTextureSet(ids);
  }

  flashFrame = -1;
  attachmentBound = model != nullptr && attachment1 != nullptr &&
                            model->BindFrame(attachment1, guest_data::kAttachmentFrameName)
                        ? 1
                        : 0;
  handFrame = model != nullptr ? model->FindFrame(guest_data::kHandFrameName) : nullptr;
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

  if (sideIndex >= 0 && kind != 6 && recordOption != 0) {
    for (int id = kActionCount - 1; id >= 0; --id) {
      if (CharacterAction* action = registry->GetAction(id)) action->flags |= kActionSideMark;
    }
  }
  const LevelInfo* level = world != nullptr ? world->levelInfo : nullptr;
  if (kind == 4 && level != nullptr && level->index == 1) levelOneFlag = 1;

  if (model != nullptr) {
    const float s = kind == 10 ? guest_data::kModelScaleKind10 : guest_data::kModelScale;
    model->scale = {s, s, s};
    model->matrixValid = 0;
  }

  if (kind == 14) {
    const size_t n = std::strlen(guest_data::kCompanionName);
    delete[] name;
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
    flags = kEntityInteractionInitiator;
  }
}
