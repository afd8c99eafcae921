/*
 * Keeps the star count in step with its label and the profile, and plays the effects of a gain.
 * Changes go through SetCount, after which the gaining and spending methods write the profile and
 * then the label. Rewards and target bonuses are timed by sequences, so the count rises when the
 * star arrives, not when it sets off. Star moves the flying sprite itself, frame by frame, towards
 * the flyTo that SpawnBonus gives it.
 */
#include "game/stars_skins/stars_manager.h"

#include <cstdio>
#include <limits>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/animation/smooth_damp.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/widgets.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/game_trace.h"
#include "game/foundation/hash_ids.h"
#include "game/foundation/objects_pooler.h"

namespace game {

namespace {

// A hand-edited profile can hold the largest count; more stars keep it there (a sum past either
// end of an int is undefined).
int AddSaturated(int count, int more) {
    constexpr int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    // Compares against most - more because count + more could itself overflow: with count at most
    // - 2 and more = 5, count exceeds most - 5 and the result stays at most.
    if (more > 0 && count > most - more) return most;
    if (more < 0 && count < least - more) return least;
    return count + more;
}

}  // namespace

void StarsManager::Awake() {
    GM = GameManager::Instance();
    starsPooler->Init("");
}

void StarsManager::Start() {
    starFlyTime = WaitSeconds{1.0f};
    starBlinkStartTime = WaitSeconds{1.0f};
    starBlinkTime = WaitSeconds{2.0f};
    starFlyFromShareTime = WaitSeconds{starFlyFromShareClip ? starFlyFromShareClip->length : 0.0f};
}

void StarsManager::OnEnable() {
    // The target is set on the first enabling only, so a position assigned later survives the
    // component being switched off and on.
    if (!flySet) {
        flyToPosition = glm::vec3(-15.0f, 10.3f, 5.0f);
        flySet = true;
    }
    EventManager::StartListening(Constants::EVENT_TARGET_BONUS, Listener::Of<&StarsManager::SpawnBonus>(this));
}

void StarsManager::OnDisable() {
    EventManager::StopListening(Constants::EVENT_TARGET_BONUS, Listener::Of<&StarsManager::SpawnBonus>(this));
}

// Changes the number and tells the trace, if there is one. The label and the profile are left to
// the caller.
void StarsManager::SetCount(int count) {
    starsCount = count;
    if (GameTrace::sink) GameTrace::sink->Stars(count);
}

// Shows a given count without writing it to the profile, unlike AddStar and SpendStars.
void StarsManager::SetStars(int count) {
    SetCount(count);
    SetStarsText();
}

void StarsManager::SetStarsText() {
    if (!starsText) return;
    std::snprintf(label_, sizeof label_, "X %d", starsCount);
    starsText->SetText(label_);
}

void StarsManager::AddStar() {
    SetCount(AddSaturated(starsCount, 1));
    GM->SetStarsCount(starsCount);
    SetStarsText();
}

// Returns before the stars are counted: the sum is made in AddStarFromShare, once the flight
// clip's length has passed.
void StarsManager::AddStars(int count) {
    if (starFlyAnim) starFlyAnim->SetTrigger(hash->flyFromShareTrigger);
    StartSequence(AddStarFromShare(count));
}

// Does nothing, and reports nothing, when the count is too small, so callers check the balance
// first. Spending 100 of 250 leaves 150; with 99 nothing changes.
void StarsManager::SpendStars(int count) {
    if (starsCount < count) return;
    SetCount(starsCount - count);
    GM->SetStarsCount(starsCount);
    SetStarsText();
}

Sequence StarsManager::AddStarFromShare(int count) {
    co_await starFlyFromShareTime;
    SetCount(AddSaturated(starsCount, count));
    GM->SetStarsCount(starsCount);
    SetStarsText();
    soundFX->PlayStarsSound();
    if (starsAnim) starsAnim->SetTrigger(hash->shakeTrigger);
    if (starBlink) starBlink->SetActive(true);
    // Started after the blink is switched on, so here the blink lasts the full 2 seconds.
    StartSequence(DisableBlink());
}

void StarsManager::SpawnBonus() {
    star = starsPooler->GetPooledObject();
    if (star) {
        star->SetActive(true);
        starScript = star->GetComponent<Star>();
        if (starScript) starScript->flyTo = flyToPosition;
        star->transform().localPosition = startStarPosition;
    }
    // Without a free star object (a pool that may not grow) the flight is skipped, not the star.
    StartSequence(AddBlinkingStar());
    // Timed from the spawn, not from the blink: the star is counted and the blink lit after 1
    // second, and this puts it out at 2, leaving about 1 second of blinking.
    StartSequence(DisableBlink());
    if (star) StartSequence(DisableStar(star));
}

Sequence StarsManager::AddBlinkingStar() {
    co_await starBlinkStartTime;
    AddStar();
    soundFX->PlayStarsSound();
    if (starsAnim) starsAnim->SetTrigger(hash->shakeTrigger);
    if (starBlink) starBlink->SetActive(true);
}

Sequence StarsManager::DisableBlink() {
    co_await starBlinkTime;
    if (starBlink) starBlink->SetActive(false);
}

// The object comes as a parameter because the member star may point to another one by the time the
// wait ends.
Sequence StarsManager::DisableStar(GameObject* flying) {
    co_await starFlyTime;
    flying->SetActive(false);
}

void Star::OnEnable() {
    // The sprite's own colour is read once, before initColor overwrites it; on a reused star it
    // would already be the faded one.
    if (firstActivation_) {
        sprite = gameObject().GetComponent<SpriteRenderer>();
        if (sprite) baseColor = sprite->color;
        firstActivation_ = false;
    }
    isFlying = true;
    if (sprite) sprite->color = initColor;
    currAlpha = 0.0f;
    currScale = 1.0f;
    fTime = 0.0f;
    transform().localScale = vector1;
}

void Star::Update() {
    // A paused game has a time scale of zero. The fade and growth below count frames, not seconds,
    // so without this test they would go on during a pause.
    if (!isFlying || time().timeScale <= std::numeric_limits<float>::denorm_min()) return;
    // At the default step of 0.01 the fade takes about 80 frames and stops near 0.8, so the star
    // stays slightly transparent.
    if (currAlpha < 0.8f) {
        if (sprite) sprite->color = glm::vec4(baseColor.r, baseColor.g, baseColor.b, currAlpha);
        currAlpha += alphaStep;
    }
    transform().localScale = glm::vec3(currScale, currScale, transform().localScale.z);
    currScale += scaleStep;
    const float dt = time().deltaTime;
    fTime += dt * CurveSpeed;
    // x and y swing in opposite directions, which makes the star wobble along a diagonal while
    // SmoothDamp draws it to flyTo.
    vSin = glm::vec3(std::sin(fTime), -std::sin(fTime), 0.0f);
    transform().localPosition =
        SmoothDamp(transform().localPosition, flyTo, velocity, 0.3f, std::numeric_limits<float>::infinity(), dt) +
        (vSin + vLin) * dt;
}

}  // namespace game
