// The rival card's download thread: the stored item of the selected level's pair, fetched with
// every size checked, and its checkpoint kept for play.
#include <algorithm>
#include <vector>

#include "game/data/data_support.h"
#include "game/framework/guest_data.h"
#include "game/services/live_services.h"
#include "game/services/row_upload.h"
#include "game/states/frontend/elements/rival_card.h"
#include "game/states/frontend/elements/rival_card_checkpoint.h"

namespace {

// The status word as the thread's own calls last left it (read at once after each call that writes it).
struct OwnStatus {
  uint32_t left = 0;
  void Note() { left = LiveServices::gLastStatus.load(); }
};

void Refuse(const char* fault) {
  DataLog("The rival's checkpoint is refused: %s.", fault);
}

// The transfer into the buffer, polled with a pause until it is done, failed, past its deadline or no
// longer wanted; a transfer given up is ended before its buffer goes.
bool Transfer(RivalCard& card, std::vector<uint8_t>& buffer, uint32_t storage_row, OwnStatus& own) {
  const uint32_t size = static_cast<uint32_t>(buffer.size());
  LiveServices::StartRowDataDownload(buffer.data(), &size, storage_row, card.rivalUserId);
  own.Note();
  const uint32_t start = Sys_GetTickCount();
  for (;;) {
    // Only a transfer that ended writes the word.
    const int32_t progress = LiveServices::GetTransferProgress();
    if (progress >= 100 || progress == LiveServices::kTransferFailed) own.Note();
    if (progress >= 100) return true;
    if (progress == LiveServices::kTransferFailed) {
      Refuse("the transfer failed");
      return false;
    }
    if (card.downloadCancel.load()) break;
    if (Sys_GetTickCount() - start >= guest_data::kRivalDownloadTimeoutMs) {
      Refuse("the transfer did not finish in time");
      break;
    }
    Sys_Sleep(guest_data::kRivalDownloadPollMs);
  }
  LiveServices::CancelTransfer();
  return false;
}

int32_t Download(RivalCard& card, OwnStatus& own) {
  const int32_t row = RivalCard::RankedRow(card.downloadIndex);
  const int32_t storage_row = RivalCard::StorageRow(row);
  const uint32_t size = LiveServices::QueryRowDataSize(static_cast<uint32_t>(storage_row), card.rivalUserId);
  own.Note();
  if (size == 0) return RivalCard::kFailed;
  if (size > kMaxRivalItemBytes) {
    Refuse("larger than two checkpoints");
    return RivalCard::kFailed;
  }
  std::vector<uint8_t> buffer(size, 0);
  if (!Transfer(card, buffer, static_cast<uint32_t>(storage_row), own)) return RivalCard::kFailed;
  RivalCheckpoint checkpoint = ReadRivalCheckpoint(buffer.data(), buffer.size(), row != storage_row);
  if (checkpoint.fault != nullptr) {
    Refuse(checkpoint.fault);
    return RivalCard::kFailed;
  }
  auto* copy = new uint8_t[checkpoint.data.size()];
  std::copy(checkpoint.data.begin(), checkpoint.data.end(), copy);
  delete[] card.checkpointBuffer;
  card.checkpointBuffer = copy;
  card.checkpointSize = static_cast<uint32_t>(checkpoint.data.size());
  return RivalCard::kDownloaded;
}

}  // namespace

uint32_t RivalCardDownloadThread(void* argument) {
  auto* card = static_cast<RivalCard*>(argument);
  if (card == nullptr || card->downloadState.load() != RivalCard::kDownloading) return 0;
  // The transfer's own failure is the card's failure message, not a lost connection: the status word
  // the card's online test reads is put back as the thread found it. A status another caller wrote
  // since the thread's last call (the connection lost meanwhile) stays.
  const uint32_t status = LiveServices::gLastStatus.load();
  OwnStatus own{status};
  const int32_t result = Download(*card, own);
  if (result != RivalCard::kDownloaded) LiveServices::gLastStatus.compare_exchange_strong(own.left, status);
  card->downloadState.store(result);
  return 0;
}
