#pragma once
// A character's scripted controller: a timed list of commands from a command list file. Each step it
// updates the commands it has started (the later ones first, as long as they report themselves active)
// and starts the next one at its step of the list's clock, or as soon as nothing is busy. Loops go back
// to the last loop-start marker, restoring each command in between from its state right after loading.
// The character destroys the list once it stands on its last command with nothing busy.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/data/entity_root.h"

class Character;
class MemoryStream;
class Stream;
struct CommandRecord;

// The base of every command, and the loop-start marker (type 8) itself: it does nothing and has no state.
class ListCommand {
 public:
  explicit ListCommand(const CommandRecord& record);
  virtual ~ListCommand() = default;
  // 1 while the command is still active.
  virtual uint8_t Update(Character& /*character*/) { return 0; }
  virtual void LoadState(Stream& /*stream*/) {}
  virtual void SaveState(Stream& /*stream*/) {}
  // When it starts: a loop end with repeats left takes one and answers true; any other command false.
  virtual bool TakeRepeat() { return false; }

  int32_t type;
  // The step of the list's clock at which it starts; negative (-1): as soon as nothing is busy.
  int32_t startTime;
};

// A new command of the record's type.
std::unique_ptr<ListCommand> MakeListCommand(const CommandRecord& record);

class CommandList : public Controller {
 public:
  // The list of that archive file, stopped. A file that is malformed (a data fault naming it) gives the
  // commands read before the fault.
  explicit CommandList(int32_t file_id);
  // The list of these records, for the file's reader and tests.
  explicit CommandList(const std::vector<CommandRecord>& records);
  ~CommandList() override;
  CommandList(const CommandList&) = delete;
  CommandList& operator=(const CommandList&) = delete;

  void Start() { running = 1; }
  // The controller's step (CommandList::Update with the driven character; nothing for another entity).
  void Apply(EntityRoot& entity) override;
  void Update(Character& character);
  uint8_t IsOnLastCommand() const { return current == commandCount - 1 && busy == 0 ? 1 : 0; }
  void SaveState(Stream& stream);
  void LoadState(Stream& stream);

  // Fields in order.
  int32_t commandCount = 0;
  std::vector<std::unique_ptr<ListCommand>> commands;
  std::vector<std::unique_ptr<MemoryStream>> snapshots;
  int32_t current = -1;
  int32_t clock = 0;
  uint8_t running = 0;
  uint8_t busy = 0;
  // The file the list was read from (-1 for records).
  int32_t fileId = -1;

 private:
  void Build(const std::vector<CommandRecord>& records);
  // The commands after the last loop-start marker before `current` back in their loaded state.
  void Rewind();
};
