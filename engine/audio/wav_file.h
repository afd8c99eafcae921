// A clip as a WAV file: 16-bit PCM at the clip's rate and channels, samples clamped to -1..1.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class AudioClip;

std::vector<std::uint8_t> EncodeWav16(const AudioClip& clip);

}  // namespace engine
