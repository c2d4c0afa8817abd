/*
 * Passes one step's contact on to a named entity. Read stores the name, ResolveLinks turns it into
 * a pointer once the world can be searched, Interact records the contact, and Update hands it to
 * SetShown and clears it.
 */
#include "game/world/objects/show_link.h"

#include <cstring>

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/world/world.h"

ShowLink::~ShowLink() { delete[] targetName; }

bool ShowLink::Read(MemoryStream& stream) {
  if (!Entity::Read(stream)) return false;
  // A plain u8 length: the name may run to 255 bytes.
  const int at = stream.Tell();
  const uint8_t* length = stream.ReadInPlace(1);
  // An empty name reuses the length pointer as a non-null marker, so null means only that the
  // record ran out.
  const uint8_t* text = length != nullptr && *length > 0 ? stream.ReadInPlace(*length) : length;
  if (text == nullptr) {
    QuitOnDataFault(stream.source_name(), "show link \"%s\" ends inside its target name at offset %d", name, at);
    return false;
  }
  delete[] targetName;
  // The extra byte holds the terminator: a length of 3 allocates 4.
  targetName = new char[size_t{*length} + 1];
  if (*length > 0) std::memcpy(targetName, text, *length);
  targetName[*length] = '\0';
  return true;
}

void ShowLink::ResolveLinks() { target = world != nullptr ? world->FindEntityByName(targetName) : nullptr; }

void ShowLink::Update() {
  // A link whose name matched nothing has no effect.
  if (target != nullptr) target->SetShown(interacted);
  ApplyPendingFlags();
  interacted = 0;
}

void ShowLink::Interact(Entity* initiator) {
  // The null test keeps a null initiator from matching an unresolved target.
  if (initiator != nullptr && initiator == target) interacted = 1;
}
