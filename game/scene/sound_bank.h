// The game's sound clips, owned in one place, and the wiring that hands them to SoundFX. Until
// the real sounds are made they are silent buffers of the lengths the sounds will have.
#pragma once

#include <array>

#include "engine/audio/audio_clip.h"
#include "game/effects/sound_fx.h"

namespace game {

class SoundBank {
public:
    static constexpr int RUBBER_SOUNDS = 3;
    static constexpr int SHOT_SOUNDS = 3;
    static constexpr int MISS_SOUNDS = 3;
    static constexpr int HIT_SOUNDS = 3;
    static constexpr int APPLAUSE_SOUNDS = 2;

    SoundBank();
    // Sources and SoundFX hold plain pointers to the clips: a bank stays where it was made.
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    std::array<AudioClip, RUBBER_SOUNDS> rubber;
    std::array<AudioClip, SHOT_SOUNDS> shot;
    AudioClip popup;
    std::array<AudioClip, MISS_SOUNDS> miss;
    std::array<AudioClip, HIT_SOUNDS> hit;
    AudioClip centerHit;
    AudioClip button;
    std::array<AudioClip, APPLAUSE_SOUNDS> applause;
    std::array<AudioClip, SoundFX::APPLAUSE_CENTER_SOUNDS> applauseCenter;
    std::array<AudioClip, SoundFX::MONSTER_SOUNDS> monster;  // element k-1 for monster id k
    AudioClip stars;
    AudioClip spin;
    AudioClip newItem;
    AudioClip handle;
    AudioClip select;
    AudioClip bunny;
};

// Fills every clip field of the SoundFX with the bank's clips.
void WireSoundFX(SoundFX& soundFX, SoundBank& bank);

}  // namespace game
