/*
 * Plays the game's clips over the audio sources found on one object. Awake collects the sources,
 * and Start records their count and the first one's pitch; until Start has run, audioLength is 0
 * and the search for a silent source finds nothing. A play request reports its name, lets
 * ChooseSource set audioNum, then starts a clip on that source. The rubber and monster requests
 * also keep the index, so that their later stop and pause calls can find the source again.
 */
#include "game/effects/sound_fx.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/session.h"

namespace game {

SoundObserver* SoundFX::observer() const { return scene().session().observer<SoundObserver>(); }

void SoundFX::Awake() {
    audio.clear();
    gameObject().GetComponents(audio);
}

// The list is not refreshed after Awake, so a source added to the object later is not used. With
// no source at all, originalPitch keeps its default of 1.
void SoundFX::Start() {
    audioLength = static_cast<int>(audio.size());
    if (!audio.empty()) originalPitch = audio[0]->pitch;
}

// Null for an index outside the list. On an object with no sources audioNum stays 0, Source(0) is
// null, and the requests do nothing beyond their report.
AudioSource* SoundFX::Source(int index) const {
    if (index < 0 || index >= static_cast<int>(audio.size())) return nullptr;
    return audio[static_cast<std::size_t>(index)];
}

// With three sources where 0 plays, 1 is paused and 2 is silent, audioNum becomes 2. When none is
// silent the loop leaves audioNum as the previous request set it, and that source is cut off
// below.
int SoundFX::ChooseSource() {
    for (int i = 0; i < audioLength; ++i) {
        const AudioSource* source = Source(i);
        // A paused source still holds its sound (the monster's loop while the game is paused).
        if (source && !source->isPlaying() && !source->isPaused()) {
            audioNum = i;
            break;
        }
    }
    if (AudioSource* source = Source(audioNum)) {
        if (source->isPlaying() || source->isPaused()) source->Stop();
        // A source taken over from a monster's cry may still have loop on, which would repeat the
        // next clip without end.
        source->loop = false;
    }
    return audioNum;
}

void SoundFX::PlayPitchedSound(const AudioClip* clip) {
    AudioSource* source = Source(audioNum);
    if (!source) return;
    source->clip = clip;
    // Drawn around the pitch saved in Start, not the source's current one, so the variation does
    // not pile up from play to play: 1.0 with a range of 0.2 gives 0.8 to 1.2.
    source->pitch = Random::Range(originalPitch - pitchRange, originalPitch + pitchRange);
    source->Play();
}

void SoundFX::PlaySound(const AudioClip* clip) {
    AudioSource* source = Source(audioNum);
    if (!source) return;
    source->clip = clip;
    source->Play();
}

const AudioClip* SoundFX::ChooseRandomSound(const std::vector<const AudioClip*>& clips) {
    if (clips.empty()) return nullptr;
    return clips[static_cast<std::size_t>(Random::Range(0, static_cast<int>(clips.size())))];
}

void SoundFX::PlayRubberSound() {
    Report("PlayRubberSound");
    rubberSoundID = ChooseSource();
    PlayPitchedSound(ChooseRandomSound(rubberSound));
}

void SoundFX::StopRubberSound() {
    Report("StopRubberSound");
    if (AudioSource* source = Source(rubberSoundID)) source->Stop();
}

void SoundFX::PlayShotSound() {
    Report("PlayShotSound");
    ChooseSource();
    PlayPitchedSound(ChooseRandomSound(shotSound));
}

void SoundFX::PlayMonsterSound(int monsterID) {
    Report("PlayMonsterSound");
    monsterSoundID = ChooseSource();
    AudioSource* source = Source(monsterSoundID);
    if (!source) return;
    // Must follow ChooseSource, which turns loop off on the source it returns.
    source->loop = true;
    // An id with no cry leaves the source cut and silent, as an out-of-range lookup would.
    if (monsterID < 1 || monsterID > MONSTER_SOUNDS) return;
    PlayPitchedSound(monsterSound[static_cast<std::size_t>(monsterID - 1)]);
}

void SoundFX::StopMonsterSound() {
    Report("StopMonsterSound");
    AudioSource* source = Source(monsterSoundID);
    if (!source) return;
    source->loop = false;
    if (source->isPlaying()) source->Stop();
}

void SoundFX::PauseMonsterSound(bool val) {
    Report("PauseMonsterSound");
    AudioSource* source = Source(monsterSoundID);
    if (!source) return;
    if (val) {
        if (source->isPlaying()) source->Pause();
    } else {
        // No isPlaying test here, since a held source reads as not playing.
        source->UnPause();
    }
}

void SoundFX::PlayMissSound() {
    Report("PlayMissSound");
    ChooseSource();
    PlayPitchedSound(ChooseRandomSound(missSound));
}

void SoundFX::PlayHitSound() {
    Report("PlayHitSound");
    ChooseSource();
    PlayPitchedSound(ChooseRandomSound(hitSound));
}

void SoundFX::PlayApplauseSound() {
    Report("PlayApplauseSound");
    ChooseSource();
    PlayPitchedSound(ChooseRandomSound(applauseSound));
}

// The requests from here on have one fixed clip each and go through PlaySound, which does not vary
// the pitch.
void SoundFX::PlayCenterHitSound() {
    Report("PlayCenterHitSound");
    ChooseSource();
    PlaySound(centerHitSound);
}

void SoundFX::PlayApplauseCenter1Sound() {
    Report("PlayApplauseCenter1Sound");
    ChooseSource();
    PlaySound(applauseCenterSound[0]);
}

void SoundFX::PlayApplauseCenter2Sound() {
    Report("PlayApplauseCenter2Sound");
    ChooseSource();
    PlaySound(applauseCenterSound[1]);
}

void SoundFX::PlayBunnySound() {
    Report("PlayBunnySound");
    ChooseSource();
    PlaySound(bunnySound);
}

void SoundFX::PlayNewItemSound() {
    Report("PlayNewItemSound");
    ChooseSource();
    PlaySound(newItemSound);
}

void SoundFX::PlayStarsSound() {
    Report("PlayStarsSound");
    ChooseSource();
    PlaySound(starsSound);
}

void SoundFX::PlaySpinSound() {
    Report("PlaySpinSound");
    ChooseSource();
    PlaySound(spinSound);
}

void SoundFX::PlaySelectSound() {
    Report("PlaySelectSound");
    ChooseSource();
    PlaySound(selectSound);
}

void SoundFX::PlayButtonSound() {
    Report("PlayButtonSound");
    ChooseSource();
    PlaySound(buttonSound);
}

void SoundFX::PlayPopupSound() {
    Report("PlayPopupSound");
    ChooseSource();
    PlaySound(popupSound);
}

void SoundFX::PlayHandleSound() {
    Report("PlayHandleSound");
    ChooseSource();
    PlaySound(handleSound);
}

}  // namespace game
