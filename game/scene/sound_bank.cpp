#include "game/scene/sound_bank.h"

#include <string>

namespace game {

namespace {

// Clip lengths in seconds.
constexpr std::array<float, SoundBank::RUBBER_SOUNDS> RUBBER_LENGTHS = {0.55f, 0.6f, 0.65f};
constexpr std::array<float, SoundBank::SHOT_SOUNDS> SHOT_LENGTHS = {0.3f, 0.32f, 0.35f};
constexpr float POPUP_LENGTH = 0.3f;
constexpr std::array<float, SoundBank::MISS_SOUNDS> MISS_LENGTHS = {0.5f, 0.45f, 0.55f};
constexpr std::array<float, SoundBank::HIT_SOUNDS> HIT_LENGTHS = {0.4f, 0.42f, 0.38f};
constexpr float CENTER_HIT_LENGTH = 0.8f;
constexpr float BUTTON_LENGTH = 0.15f;
constexpr std::array<float, SoundBank::APPLAUSE_SOUNDS> APPLAUSE_LENGTHS = {2.5f, 2.8f};
constexpr std::array<float, SoundFX::APPLAUSE_CENTER_SOUNDS> APPLAUSE_CENTER_LENGTHS = {3.0f, 3.5f};
// A monster's cry is a loop; monster id k's lasts MONSTER_BASE_LENGTH + k * MONSTER_LENGTH_STEP.
constexpr float MONSTER_BASE_LENGTH = 1.2f;
constexpr float MONSTER_LENGTH_STEP = 0.05f;
constexpr float STARS_LENGTH = 0.6f;
constexpr float SPIN_LENGTH = 2.0f;
constexpr float NEW_ITEM_LENGTH = 1.0f;
constexpr float HANDLE_LENGTH = 0.5f;
constexpr float SELECT_LENGTH = 0.2f;
constexpr float BUNNY_LENGTH = 1.0f;

// Numbered clips are named from 1: "rubber1", "rubber2", ...
template <std::size_t N>
void FillSilent(std::array<AudioClip, N>& clips, const char* name, const std::array<float, N>& lengths) {
    for (std::size_t i = 0; i < N; ++i) clips[i] = AudioClip::Silent(name + std::to_string(i + 1), lengths[i]);
}

template <std::size_t N>
std::vector<AudioClip*> Pointers(std::array<AudioClip, N>& clips) {
    std::vector<AudioClip*> out;
    out.reserve(N);
    for (AudioClip& c : clips) out.push_back(&c);
    return out;
}

}  // namespace

SoundBank::SoundBank()
    : popup(AudioClip::Silent("popup", POPUP_LENGTH)),
      centerHit(AudioClip::Silent("centerHit", CENTER_HIT_LENGTH)),
      button(AudioClip::Silent("button", BUTTON_LENGTH)),
      stars(AudioClip::Silent("stars", STARS_LENGTH)),
      spin(AudioClip::Silent("spin", SPIN_LENGTH)),
      newItem(AudioClip::Silent("newItem", NEW_ITEM_LENGTH)),
      handle(AudioClip::Silent("handle", HANDLE_LENGTH)),
      select(AudioClip::Silent("select", SELECT_LENGTH)),
      bunny(AudioClip::Silent("bunny", BUNNY_LENGTH)) {
    FillSilent(rubber, "rubber", RUBBER_LENGTHS);
    FillSilent(shot, "shot", SHOT_LENGTHS);
    FillSilent(miss, "miss", MISS_LENGTHS);
    FillSilent(hit, "hit", HIT_LENGTHS);
    FillSilent(applause, "applause", APPLAUSE_LENGTHS);
    FillSilent(applauseCenter, "applauseCenter", APPLAUSE_CENTER_LENGTHS);
    for (std::size_t i = 0; i < monster.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        monster[i] = AudioClip::Silent("monster" + std::to_string(id),
                                       MONSTER_BASE_LENGTH + static_cast<float>(id) * MONSTER_LENGTH_STEP);
    }
}

void WireSoundFX(SoundFX& soundFX, SoundBank& bank) {
    soundFX.rubberSound = Pointers(bank.rubber);
    soundFX.shotSound = Pointers(bank.shot);
    soundFX.popupSound = &bank.popup;
    soundFX.missSound = Pointers(bank.miss);
    soundFX.hitSound = Pointers(bank.hit);
    soundFX.centerHitSound = &bank.centerHit;
    soundFX.buttonSound = &bank.button;
    soundFX.applauseSound = Pointers(bank.applause);
    for (std::size_t i = 0; i < bank.applauseCenter.size(); ++i) soundFX.applauseCenterSound[i] = &bank.applauseCenter[i];
    for (std::size_t i = 0; i < bank.monster.size(); ++i) soundFX.monsterSound[i] = &bank.monster[i];
    soundFX.starsSound = &bank.stars;
    soundFX.spinSound = &bank.spin;
    soundFX.newItemSound = &bank.newItem;
    soundFX.handleSound = &bank.handle;
    soundFX.selectSound = &bank.select;
    soundFX.bunnySound = &bank.bunny;
}

}  // namespace game
