// The game's sound clips, owned in one place, and the wiring that hands them to SoundFX. Every
// clip is rendered at start by the synthesizer from its definition in sound/<list>.json; a
// clip's length is the rendered clip's.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "game/effects/sound_fx.h"

namespace platform {
class Resources;
}  // namespace platform

namespace game {

class SoundBank {
public:
    // One clip of the bank with where it came from: its list (the definition file's name), its
    // index in the list, its loudness family and whether it loops.
    struct Entry {
        std::string_view list;
        int index = 0;
        const AudioClip* clip = nullptr;
        std::string family;
        bool loop = false;
    };

    // Reads and renders every list. On failure returns null and says in *error, in one sentence,
    // which file is missing or wrong and how.
    static std::unique_ptr<SoundBank> Load(const platform::Resources& resources, std::string* error);
    // A bank with no sound in it (its lists empty, its clips without samples): what a scene plays
    // when its sounds could not be had.
    static std::unique_ptr<SoundBank> Empty();
    // The list names, in the order of the SoundFX fields they fill.
    static const std::vector<std::string_view>& ListNames();

    // Sources and SoundFX hold plain pointers to the clips: a bank stays where it was made.
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    std::vector<AudioClip> rubber;
    std::vector<AudioClip> shot;
    AudioClip popup;
    std::vector<AudioClip> miss;
    std::vector<AudioClip> hit;
    AudioClip centerHit;
    AudioClip button;
    std::vector<AudioClip> applause;
    std::array<AudioClip, SoundFX::APPLAUSE_CENTER_SOUNDS> applauseCenter;
    std::array<AudioClip, SoundFX::MONSTER_SOUNDS> monster;  // element k-1 for monster id k
    AudioClip stars;
    AudioClip spin;
    AudioClip newItem;
    AudioClip handle;
    AudioClip select;
    AudioClip bunny;

    // Every clip, list by list in ListNames order.
    const std::vector<Entry>& entries() const { return entries_; }
    // Wall-clock seconds the rendering took.
    double renderSeconds() const { return renderSeconds_; }

private:
    SoundBank() = default;
    static std::span<AudioClip> Slots(SoundBank& bank, std::string_view list, std::size_t count);
    std::vector<Entry> entries_;
    double renderSeconds_ = 0;
};

// Fills every clip field of the SoundFX with the bank's clips.
void WireSoundFX(SoundFX& soundFX, const SoundBank& bank);

}  // namespace game
