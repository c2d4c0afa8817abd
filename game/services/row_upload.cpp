/*
 * Sends the checkpoints of a row and its partner to the online storage as one packet and blocks
 * while it polls the transfer. Each checkpoint is compressed on its own, and the pair is packed
 * and stored under the lower row's number. Both bits in uploaded_rows are cleared before the
 * attempt and set again only when the progress reaches 100.
 */
#include "game/services/row_upload.h"

#include <vector>

#include "game/data/compression.h"
#include "game/framework/guest_data.h"
#include "game/services/live_services.h"
#include "game/services/progress_data.h"
#include "game/services/row_upload_packet.h"
#include "game/services/storage_support.h"
#include "platform/sdk/sys/sys_storage.h"

namespace {

// Gives no part when the row has no blob, when compression fails, or when the result reaches the
// row's limit; a length equal to the limit is already too long.
std::optional<RowPacketPart> CompressRow(const ProgressData& record, int row) {
  const int32_t size = record.RowBlobSize(row);
  if (size <= 0 || record.RowBlob(row) == nullptr) return std::nullopt;
  const uint32_t bound = GetCompressBound(kCompressionZlib, static_cast<uint32_t>(size));
  std::vector<uint8_t> compressed(bound, 0);
  uint32_t length = bound;
  if (CompressBuffer(kCompressionZlib, record.RowBlob(row), static_cast<uint32_t>(size), compressed.data(), &length) !=
          kCompressOk ||
      length >= guest_data::kRowUploadLimits[row])
    return std::nullopt;
  compressed.resize(length);
  return RowPacketPart{static_cast<uint32_t>(size), record.GetStat(row, 0), record.GetStat(row, 1), std::move(compressed)};
}

std::string ActiveUserName() {
  char name[kRowPacketNameBytes + 1] = {};
  const int32_t user = LiveServices::gActiveUser.load();
  if (user >= 0) Sys_UserGetName(static_cast<uint32_t>(user), name, kRowPacketNameBytes + 1);
  return name;
}

}  // namespace

void PublishRowUpload(ProgressData& record, int row) {
  if (row < 0 || row >= kRowCount) return;
  const int32_t user = LiveServices::gActiveUser.load();
  // The range test also keeps the shift within the mask's 32 bits.
  if (user < 0 || user >= 32 || (LiveServices::gOnlineBits.load() & (1u << user)) == 0) return;
  const int partner = kRowPartner[row];
  if (partner <= 0) return;
  // Either row of a pair gives the same packet: publishing row 4 or row 6 makes lower 4 and higher
  // 6.
  const int lower = row < partner ? row : partner;
  const int higher = row < partner ? partner : row;

  RowPacket packet;
  packet.lower = CompressRow(record, lower);
  packet.higher = CompressRow(record, higher);
  record.uploaded_rows &= ~((1u << lower) | (1u << higher));
  if (!packet.lower && !packet.higher) return;
  packet.user_name = ActiveUserName();
  const std::vector<uint8_t> bytes = BuildRowPacket(packet);

  const uint32_t started =
      LiveServices::UploadRowData(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(lower));
  if (started != LiveServices::kStatusPending && started != LiveServices::kStatusSuccess) return;
  // The wait ends at the deadline, sleeping between polls; only a stored item sets the rows' bits.
  // (The tick is 32 bits and wraps: the time waited is a difference of ticks.)
  const uint32_t start = static_cast<uint32_t>(Sys_Clock());
  int32_t progress = LiveServices::GetUploadProgress();
  while (progress >= 0 && progress < 100) {
    // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 is 32.
    if (static_cast<uint32_t>(Sys_Clock()) - start > guest_data::kRowUploadDeadlineMs) {
      Sys_CancelOverlapped(&LiveServices::gTransferRequest);
      return;
    }
    Sys_Sleep(1);
    progress = LiveServices::GetUploadProgress();
  }
  // A negative progress also ends the loop; both bits then stay cleared.
  if (progress != 100) return;
  if (packet.lower) record.uploaded_rows |= 1u << lower;
  if (packet.higher) record.uploaded_rows |= 1u << higher;
}

void InstallRowUpload() { SetRowPublisher(&PublishRowUpload); }
