#pragma once
// Test access to a movie player: what it decoded and drew.

#include <cstdint>
#include <vector>

struct MoviePlayer;

namespace sdk::movie::control {

// Pictures decoded, and pictures drawn (each picture counted once, however often it was drawn again).
uint32_t PicturesDecoded(MoviePlayer* player);
uint32_t PicturesShown(MoviePlayer* player);
// Stereo sound frames decoded at the output rate.
uint64_t SoundFramesDecoded(MoviePlayer* player);
// Whether the sound goes to an audio output (only while the kernel clock runs in real time).
bool SoundOutputOpen(MoviePlayer* player);
// The last picture drawn, B, G, R, A bytes; empty before the first.
std::vector<uint8_t> LastPicture(MoviePlayer* player);

}  // namespace sdk::movie::control
