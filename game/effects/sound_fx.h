// The game's sound player: a few AudioSources on one object; each request takes the first silent
// one (or cuts off the one used last) and plays a clip on it, repeated sounds at a varied pitch.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "game/foundation/common.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace game {

// Told the name of every SoundFX operation as it is called; the headless trace listens here.
class SoundObserver {
public:
    virtual ~SoundObserver() = default;
    virtual void OnSound(std::string_view op) = 0;
};

class SoundFX : public Component {
public:
    static constexpr int APPLAUSE_CENTER_SOUNDS = 2;
    static constexpr int MONSTER_SOUNDS = 16;  // one per monster id 1..16

    float pitchRange = 0.2f;
    std::vector<const AudioClip*> rubberSound;
    std::vector<const AudioClip*> shotSound;
    const AudioClip* popupSound = nullptr;
    std::vector<const AudioClip*> missSound;
    std::vector<const AudioClip*> hitSound;
    const AudioClip* centerHitSound = nullptr;
    const AudioClip* buttonSound = nullptr;
    std::vector<const AudioClip*> applauseSound;
    std::array<const AudioClip*, APPLAUSE_CENTER_SOUNDS> applauseCenterSound{};
    std::array<const AudioClip*, MONSTER_SOUNDS> monsterSound{};  // element k-1 for monster id k
    const AudioClip* starsSound = nullptr;
    const AudioClip* spinSound = nullptr;
    const AudioClip* newItemSound = nullptr;
    const AudioClip* handleSound = nullptr;
    const AudioClip* selectSound = nullptr;
    const AudioClip* bunnySound = nullptr;

    std::vector<AudioSource*> audio;  // the sources on this object, in component order
    int audioLength = 0;
    float originalPitch = 1.0f;
    int audioNum = 0;
    int rubberSoundID = 0;
    int monsterSoundID = 0;

    // Told of every operation; installed on the session: `session.SetObserver<SoundObserver>(&o)`.
    SoundObserver* observer() const;

    void Awake() override;
    void Start() override;

    // The slingshot's creak while it is drawn; StopRubberSound silences the source it took, even
    // if another sound plays there by now.
    void PlayRubberSound();
    void StopRubberSound();
    void PlayShotSound();
    // A monster's cry loops on its source until stopped; the pause of a round holds it. A held
    // source reads as silent, so a request made meanwhile may take it and end the cry.
    void PlayMonsterSound(int monsterID);
    void StopMonsterSound();
    void PauseMonsterSound(bool val);
    void PlayMissSound();
    void PlayHitSound();
    void PlayApplauseSound();
    void PlayCenterHitSound();
    void PlayApplauseCenter1Sound();
    void PlayApplauseCenter2Sound();
    void PlayBunnySound();
    void PlayNewItemSound();
    void PlayStarsSound();
    void PlaySpinSound();
    void PlaySelectSound();
    void PlayButtonSound();
    void PlayPopupSound();
    void PlayHandleSound();

private:
    // The first silent source, else the one chosen last, stopped and with loop off.
    int ChooseSource();
    AudioSource* Source(int index) const;
    void PlayPitchedSound(const AudioClip* clip);
    void PlaySound(const AudioClip* clip);
    static const AudioClip* ChooseRandomSound(const std::vector<const AudioClip*>& clips);
    void Report(std::string_view op) const {
        if (SoundObserver* o = observer()) o->OnSound(op);
    }
};

}  // namespace game
