#pragma once
// Publishing a progress row: the checkpoint of a row and of its partner row, compressed, go to the
// online per-user storage in one packet, and the record's uploaded-rows mask remembers what arrived.

#include <cstdint>

class ProgressData;

inline constexpr int kRowCount = 23;
// The row each row is paired with; -1 when none.
inline constexpr int kRowPartner[kRowCount] = {-1, 3,  -1, 1,  6,  -1, 4,  9,  -1, 7,  12, -1,
                                               10, -1, 15, 14, 18, -1, 16, 20, 19, -1, -1};

// Blocks the calling thread until the transfer ended or its deadline passed.
void PublishRowUpload(ProgressData& record, int row);
// Makes the storage manager's row publishing go through PublishRowUpload.
void InstallRowUpload();
