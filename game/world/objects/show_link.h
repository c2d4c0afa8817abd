#pragma once
// The level object of type code 29: an invisible link to one named entity, which it keeps shown in exactly
// the steps in which that entity takes part in the level's interaction with it as an initiator, and hides
// in every other step.

#include <cstdint>

#include "game/world/entity.h"

inline constexpr int32_t kShowLinkTypeCode = 29;

class ShowLink : public Entity {
 public:
  ShowLink(int32_t type_code, World* world) : Entity(type_code, world) { flags = kEntityInteractionTarget; }
  ~ShowLink() override;

  // The common record, then the target's name (a one-byte length and the bytes). False after a data fault.
  bool Read(MemoryStream& stream) override;
  // Finds the target only: the common link of a show link is not resolved and its flags stay.
  void ResolveLinks() override;
  void Update() override;
  void Interact(Entity* initiator) override;

  // Fields in order, after the entity.
  char* targetName = nullptr;
  Entity* target = nullptr;
  uint8_t interacted = 0;
};
