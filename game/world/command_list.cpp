#include "game/world/command_list.h"

#include "game/character/character.h"
#include "game/data/memory_stream.h"
#include "game/data/stream.h"
#include "game/world/command_list_file.h"

namespace {

constexpr int32_t kLoopStartType = 8;
constexpr int kSnapshotCapacity = 1024;

}  // namespace

CommandList::CommandList(int32_t file_id) : fileId(file_id) {
  MemoryStream stream = MemoryStream::OpenArchiveFile(file_id);
  std::vector<CommandRecord> records;
  ReadCommandListFile(stream, &records);
  Build(records);
}

CommandList::CommandList(const std::vector<CommandRecord>& records) { Build(records); }

CommandList::~CommandList() = default;

void CommandList::Build(const std::vector<CommandRecord>& records) {
  commandCount = static_cast<int32_t>(records.size());
  for (const CommandRecord& r : records) {
    commands.push_back(MakeListCommand(r));
    // The command as loaded, for the loops to go back to.
    auto snapshot = std::make_unique<MemoryStream>();
    snapshot->Open(kStreamReadWrite, 0, nullptr);
    snapshot->Reserve(kSnapshotCapacity);
    commands.back()->SaveState(*snapshot);
    snapshots.push_back(std::move(snapshot));
  }
}

void CommandList::Apply(EntityRoot& entity) {
  if (auto* character = dynamic_cast<Character*>(&entity)) Update(*character);
}

void CommandList::Update(Character& character) {
  if (running == 0 || character.health == 0 || character.visible == 0) return;
  busy = 0;
  // The later commands first, as long as they stay active.
  for (int32_t i = current; i >= 0; --i) {
    if (commands[static_cast<size_t>(i)]->Update(character) == 0) break;
    busy = 1;
  }
  if (current < commandCount - 1) {
    ListCommand& next = *commands[static_cast<size_t>(current + 1)];
    if (next.startTime == clock || (next.startTime == -1 && busy == 0)) {
      if (next.TakeRepeat()) {
        Rewind();
      } else {
        ++current;
      }
      busy = 1;
    }
  }
  ++clock;
}

void CommandList::Rewind() {
  while (current > 0 && commands[static_cast<size_t>(current)]->type != kLoopStartType) {
    MemoryStream& loaded = *snapshots[static_cast<size_t>(current)];
    loaded.Seek(0, kSeekSet);
    commands[static_cast<size_t>(current)]->LoadState(loaded);
    --current;
  }
}

void CommandList::SaveState(Stream& stream) {
  WriteU32(stream, static_cast<uint32_t>(current));
  WriteU32(stream, static_cast<uint32_t>(clock));
  WriteU8(stream, running);
  WriteU8(stream, busy);
  for (auto& command : commands) command->SaveState(stream);
}

void CommandList::LoadState(Stream& stream) {
  current = static_cast<int32_t>(ReadU32(stream));
  clock = static_cast<int32_t>(ReadU32(stream));
  running = ReadU8(stream) != 0 ? 1 : 0;
  busy = ReadU8(stream) != 0 ? 1 : 0;
  // A state from another list (or a stream cut short) never indexes past the commands.
  if (current < -1 || current >= commandCount) current = commandCount - 1;
  for (auto& command : commands) command->LoadState(stream);
}

// The character's side of its command list: made and started from its record, done once the list stands
// on its last command with nothing busy, and destroyed with nothing left pointing at it.
void Character::CreateCommandList(int32_t file_id) {
  DestroyCommandList();
  commandList = new CommandList(file_id);
  commandList->Start();
  SetTimeOrLink(commandList);
}

uint8_t Character::IsCommandListDone() { return commandList != nullptr ? commandList->IsOnLastCommand() : 0; }

void Character::DestroyCommandList() {
  if (commandList == nullptr) return;
  if (link() == commandList) SetTimeOrLink(nullptr);
  delete commandList;
  commandList = nullptr;
}
