/*
 * Keeps a chain of targets going through a round and places the bonus beside it.
 * StartSpawningTargets registers for hits and queues the first target, and TargetHit then queues
 * each following one. CreateNonMovingTarget takes an object from the pool and draws the side it
 * enters from, StartTargetAnimation picks the movement by mode and score, and TargetAnimatinMoving
 * turns that into a target point and hands over to TargetAnimation. The bounds must be set and
 * Init called before targets are placed, since midX and midY steer these choices.
 */
#include "game/targets/target_spawner.h"

#include "engine/animation/animator.h"
#include "engine/physics/collider.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/game_trace.h"
#include "game/foundation/hash_ids.h"
#include "game/foundation/objects_pooler.h"
#include "game/round/bonus.h"
#include "game/round/level_controller.h"
#include "game/round/score_manager.h"
#include "game/round/stone_manager.h"
#include "game/round/target.h"
#include "game/round/timer.h"

namespace game {

namespace {

using MoveType = TargetAnimation::MoveType;

const char* MoveName(MoveType type) {
    switch (type) {
        case MoveType::NONE: return "NONE";
        case MoveType::SIDE: return "SIDE";
        case MoveType::UPDOWN: return "UPDOWN";
        case MoveType::DIAG: return "DIAG";
        case MoveType::RAND: return "RAND";
        case MoveType::TO_CENTER: return "TO_CENTER";
    }
    // Reached only by a value outside the enum.
    return "NONE";
}

// The look of each monster id 1..16 fixes its collider and shadow.
Target::TargetShape ShapeOfMonster(int id) {
    switch (id) {
        case 1: case 2: case 5: case 7: return Target::TargetShape::Square;
        case 3: case 4: case 6: return Target::TargetShape::Circle;
        case 8: return Target::TargetShape::Pumpkin;
        case 9: return Target::TargetShape::Snowman;
        // Ids from 10 up map by offset, so 12 becomes Monster10 + 2. This needs the shapes from
        // Monster10 on to be numbered in id order without gaps.
        default: return static_cast<Target::TargetShape>(static_cast<int>(Target::TargetShape::Monster10) + (id - 10));
    }
}

// Entry points outside the field; fixed, they do not follow the fitted bounds.
constexpr float kEntryLeftX = -16.5f;
constexpr float kEntryRightX = -1.0f;
constexpr float kEntryTopY = 13.0f;

}  // namespace

void TargetSpawner::Awake() {
    GM = GameManager::Instance();
    if (bonus) bonusScript = bonus->GetComponent<Bonus>();
}

void TargetSpawner::Start() {
    stopDelay = WaitSeconds{1.0f};
    createDelay = WaitSeconds{0.5f};
    zeroDelay = WaitSeconds{0.5f};
}

void TargetSpawner::OnEnable() {
    // Centre hits are followed while the component is enabled; plain hits and misses only between
    // StartSpawningTargets and StopSpawningTargets.
    EventManager::StartListening(Constants::EVENT_TARGET_HIT_CENTER, Listener::Of<&TargetSpawner::TargetHitCenter>(this));
}

void TargetSpawner::OnDisable() {
    EventManager::StopListening(Constants::EVENT_TARGET_HIT_CENTER, Listener::Of<&TargetSpawner::TargetHitCenter>(this));
}

void TargetSpawner::Init() {
    // With the default bounds midX is -14.02 + 10.36 * 0.5 = -8.84 and midY is 1.5 + 6.42 * 0.5 =
    // 4.71. Both go stale when the bounds change, so Init has to run again after that.
    midX = minX + (maxX - minX) * 0.5f;
    midY = minY + (maxY - minY) * 0.5f;
}

void TargetSpawner::StartSpawningTargets() {
    // A centre hit left over from before must not give the new round an early star draw.
    // bonusCounter is not reset here, so the star rhythm carries on from where it stood.
    getStar = false;
    EventManager::StartListening(Constants::EVENT_TARGET_HIT, Listener::Of<&TargetSpawner::TargetHit>(this));
    if (GM->mode == Constants::MODE_TIME)
        EventManager::StartListening(Constants::EVENT_TARGET_MISSED, Listener::Of<&TargetSpawner::TargetMiss>(this));
    hitsBonusCounter = 0;
    if (GM->mode == Constants::MODE_ENDLESS) bonusChance = Constants::BONUS_STONE_CHANCE;
    if (GM->mode == Constants::MODE_TIME) bonusChance = Constants::BONUS_TIME_CHANCE;
    bonusHitsValue = GetBonusHitsValue();
    if (GM->mode == Constants::MODE_ENDLESS) bonusScript->SetType(Bonus::BonusType::Stones);
    if (GM->mode == Constants::MODE_TIME) bonusScript->SetType(Bonus::BonusType::Time);
    if (GameTrace::sink) GameTrace::sink->Spawning(true);
    StartSequence(CreateNonMovingTarget(zeroDelay));
}

void TargetSpawner::StopSpawningTargets() {
    if (GameTrace::sink) GameTrace::sink->Spawning(false);
    soundFX->StopMonsterSound();
    EventManager::StopListening(Constants::EVENT_TARGET_HIT, Listener::Of<&TargetSpawner::TargetHit>(this));
    // Mirrors the test in StartSpawningTargets: the mode has to be the same at both calls, or the
    // miss listener stays registered.
    if (GM->mode == Constants::MODE_TIME)
        EventManager::StopListening(Constants::EVENT_TARGET_MISSED, Listener::Of<&TargetSpawner::TargetMiss>(this));
    if (GM->mode == Constants::MODE_ENDLESS || GM->mode == Constants::MODE_TIME) StartSequence(DisableBonusLater());
    // The wait of 1 s is longer than createDelay's 0.5 s, so a target queued by a hit just before
    // the stop is already out and is deactivated with the rest.
    StartSequence(DisableTargetsLater());
}

Sequence TargetSpawner::DisableBonusLater() {
    co_await stopDelay;
    bonus->SetActive(false);
}

Sequence TargetSpawner::DisableTargetsLater() {
    co_await stopDelay;
    targetsPooler->DeactivateAll();
}

void TargetSpawner::TargetHit() {
    soundFX->StopMonsterSound();
    // When the time has run out in time mode no further target is queued, but the hit still goes
    // on to the bonus count.
    if (!(GM->mode == Constants::MODE_TIME && timer->timeRunOut)) StartSequence(CreateNonMovingTarget(createDelay));
    HandleBonusCreation();
}

void TargetSpawner::TargetMiss() { HandleBonusCreation(); }

int TargetSpawner::GetBonusHitsValue() {
    return Random::Range(Constants::HITS_BETWEEN_BONUS_MIN, Constants::HITS_BETWEEN_BONUS_MAX);
}

void TargetSpawner::HandleBonusCreation() {
    if (GM->mode == Constants::MODE_BUNNY || GM->firstStart || bonus->activeInHierarchy()) return;
    // Calls made while the player has enough leave the counter as it was. In endless mode that
    // means two stones or more; with one or none the call counts.
    if (GM->mode == Constants::MODE_ENDLESS && stoneManager->stonesCount > 1) return;
    if (GM->mode == Constants::MODE_TIME && timer->HasEnoughTime()) return;
    ++hitsBonusCounter;
    // Drawn ahead of the threshold test, so every counted call uses up one random number even when
    // no bonus is due.
    const int r = Random::Range(0, 100);
    if (hitsBonusCounter < bonusHitsValue) return;
    // Reset before the draw is judged: after a lost draw the player has to work through a whole
    // new threshold, not just one more hit.
    hitsBonusCounter = 0;
    bonusHitsValue = GetBonusHitsValue();
    if (r <= bonusChance) {
        const float x = Random::Range(minX, maxX);
        const float y = Random::Range(minY, maxY);
        bonus->transform().localPosition = glm::vec3(x, y, bonusZ);
        bonus->SetActive(true);
        if (GameTrace::sink)
            GameTrace::sink->BonusPlaced(bonusScript->bonusType == Bonus::BonusType::Time ? "Time" : "Stones",
                                         glm::vec2(x, y));
    }
}

void TargetSpawner::CreateFirstTarget(float delay) { StartSequence(CreateStableTarget(delay)); }

Sequence TargetSpawner::CreateStableTarget(float delay) {
    co_await WaitSeconds{delay};
    target = CreateTargetObject(true);
    // With no object from the pool the sequence ends and nothing retries.
    if (!target) co_return;
    const glm::vec3 p(midX, midY, z);
    target->transform().localPosition = p;
    levelController->scoreSpawnPosition = p;
    target->SetActive(true);
    trg->SetBonus(false);  // a stable target never carries a star, whatever the draw said
    SetAnimationAndCollider(target, true);
    if (GameTrace::sink) GameTrace::sink->TargetCreated("stable", "NONE", 0, false, glm::vec2(p), glm::vec2(p));
}

// The delay is taken by value, so the suspended sequence holds its own copy.
Sequence TargetSpawner::CreateNonMovingTarget(WaitSeconds delay) {
    co_await delay;
    target = CreateTargetObject(false);
    if (!target) co_return;
    const int r = Random::Range(0, 100);
    const bool bunnyMode = GM->mode == Constants::MODE_BUNNY;
    float startX, startY, destX, destY;
    bool xEqual = false, yEqual = false;
    // Draws of 0 to 32 enter from the left, 33 to 66 from the top and higher ones from the right,
    // about a third each.
    if (r <= 32) {
        entry_ = "left";
        startX = kEntryLeftX;
        startY = Random::Range(minY, maxY);
        if (bunnyMode) {
            destX = minX;
            destY = 0.0f;
        } else {
            // A target from the left aims for the left half and one from the right for the right
            // half. yEqual keeps the entry height where the movement type allows it, in place of
            // destY.
            destX = Random::Range(minX, midX);
            destY = 0.0f;
            yEqual = true;
        }
    } else if (r <= 66) {
        entry_ = "top";
        startX = Random::Range(minX, maxX);
        startY = kEntryTopY;
        if (bunnyMode) {
            destX = 0.0f;
            destY = minY;
        } else {
            destX = 0.0f;
            destY = Random::Range(minY, maxY);
            xEqual = true;
        }
    } else {
        entry_ = "right";
        startX = kEntryRightX;
        startY = Random::Range(minY, maxY);
        if (bunnyMode) {
            destX = maxX;
            destY = 0.0f;
        } else {
            destX = Random::Range(midX, maxX);
            destY = 0.0f;
            yEqual = true;
        }
    }
    StartTargetAnimation(target, startX, startY, destX, destY, xEqual, yEqual);
}

// Stable or not, every target takes part in the star rhythm.
GameObject* TargetSpawner::CreateTargetObject(bool /*stable*/) {
    GameObject* t = targetsPooler->GetPooledObject();
    if (!t) return nullptr;
    trg = t->GetComponent<Target>();
    ++bonusCounter;
    // Targets below the count get no star, and the one that reaches BONUS_ITERATIONS draws for it.
    // getStar brings the draw forward to this target, and either way the count starts over. The
    // star is switched off explicitly because a pooled object may still carry one from its last
    // use.
    if (bonusCounter < Constants::BONUS_ITERATIONS && !getStar) {
        trg->SetBonus(false);
        return t;
    }
    getStar = false;
    bonusCounter = 0;
    trg->SetBonus(Random::Range(0, 100) < Constants::STAR_CHANCE);
    return t;
}

void TargetSpawner::StartTargetAnimation(GameObject* t, float startX, float startY, float destX, float destY,
                                         bool xEqual, bool yEqual) {
    targetAnim = t->GetComponent<TargetAnimation>();
    // Only the start point and the target's z are fixed here; TargetAnimatinMoving fills in the
    // target's x and y.
    targetAnim->startPoint = glm::vec3(startX, startY, z);
    targetAnim->targetPoint.z = z;
    const int score = scoreManager->score;
    switch (GM->mode) {
        case Constants::MODE_ENDLESS:
            // The limits are inclusive and tested in order, so the constants have to rise from one
            // to the next. After the centre step, a constant is the last score before the movement
            // it names: side movement begins one point above SCORE_MOVING_SIDE_TARGET.
            if (score <= Constants::SCORE_CENTER_TARGET)
                TargetAnimatinMoving(t, targetAnim, midX, midY, false, false, MoveType::NONE);
            else if (score <= Constants::SCORE_MOVING_SIDE_TARGET)
                TargetAnimatinMoving(t, targetAnim, destX, destY, xEqual, yEqual, MoveType::NONE);
            else if (score <= Constants::SCORE_MOVING_UP_DOWN_TARGET)
                TargetAnimatinMoving(t, targetAnim, destX, destY, xEqual, yEqual, MoveType::SIDE);
            else if (score <= Constants::SCORE_MOVING_DIAG_TARGET)
                TargetAnimatinMoving(t, targetAnim, destX, destY, xEqual, yEqual, MoveType::UPDOWN);
            else if (score <= Constants::SCORE_MOVING_RAND_TARGET)
                TargetAnimatinMoving(t, targetAnim, destX, destY, xEqual, yEqual, MoveType::DIAG);
            else
                RandomTargetAnimation(t, targetAnim, destX, destY, xEqual, yEqual);
            break;
        case Constants::MODE_TIME: RandomTargetAnimation(t, targetAnim, destX, destY, xEqual, yEqual); break;
        case Constants::MODE_BUNNY: HuntForBunnyAnimation(t, targetAnim); break;
        default: break;
    }
    // Activated only after the movement is armed and the object stands at its entry point, so it
    // does not show up at the place it was last used.
    t->SetActive(true);
    const int monster = SetAnimationAndCollider(t, false);
    if (GameTrace::sink)
        GameTrace::sink->TargetCreated(entry_, MoveName(targetAnim->moveType), monster, trg->HasBonus(),
                                       glm::vec2(targetAnim->startPoint), glm::vec2(targetAnim->targetPoint));
}

void TargetSpawner::RandomTargetAnimation(GameObject* t, TargetAnimation* ta, float destX, float destY, bool xEqual,
                                          bool yEqual) {
    const int r = Random::Range(0, 100);
    // Draws of 0 to 24, 25 to 49, 50 to 74 and 75 up give the four types, 25 values each for draws
    // up to 99.
    const MoveType type = r <= 24 ? MoveType::NONE : r <= 49 ? MoveType::SIDE : r <= 74 ? MoveType::UPDOWN : MoveType::DIAG;
    TargetAnimatinMoving(t, ta, destX, destY, xEqual, yEqual, type);
}

// Bunny targets head for the middle from whichever side they enter, so no destination is passed
// in.
void TargetSpawner::HuntForBunnyAnimation(GameObject* t, TargetAnimation* ta) {
    TargetAnimatinMoving(t, ta, midX, midY, false, false, MoveType::TO_CENTER);
}

void TargetSpawner::TargetAnimatinMoving(GameObject* t, TargetAnimation* ta, float destX, float destY, bool xEqual,
                                         bool yEqual, MoveType type) {
    const glm::vec3 start = ta->startPoint;
    glm::vec3& to = ta->targetPoint;
    switch (type) {
        case MoveType::NONE:
            to.x = xEqual ? start.x : destX;
            to.y = yEqual ? start.y : destY;
            break;
        case MoveType::SIDE:
            // x must be exactly a bound, because TargetAnimation compares it with minX to tell
            // which way to swing. A target from the left with destX -12 and midX -8.84 goes to
            // minX first.
            to.x = destX < midX ? minX : maxX;
            to.y = yEqual ? start.y : destY;
            break;
        case MoveType::UPDOWN:
            // Side entries bring destY 0, which lies below a midY such as 4.71 and so leads to
            // minY. A top entry brings a drawn height and can lead to either bound.
            to.y = destY < midY ? minY : maxY;
            to.x = xEqual ? start.x : destX;
            break;
        case MoveType::DIAG: {
            // The draw picks one of the four corners, regardless of the entry side.
            // TargetAnimation recognises the corner by its exact coordinates and swings to the
            // opposite one.
            const int r = Random::Range(0, 100);
            if (r <= 24) {
                to.x = minX;
                to.y = maxY;
            } else if (r <= 49) {
                to.x = minX;
                to.y = minY;
            } else if (r <= 74) {
                to.x = maxX;
                to.y = minY;
            } else {
                to.x = maxX;
                to.y = maxY;
            }
            break;
        }
        case MoveType::TO_CENTER:
            to.x = midX;
            to.y = midY;
            break;
        case MoveType::RAND: break;
    }
    t->transform().localPosition = start;
    // Passes the same bounds that were used for the target point, which the comparisons on arrival
    // depend on.
    ta->StartMoving(type, minX, maxX, minY, maxY,
                    type == MoveType::TO_CENTER ? Constants::TARGET_MOVE_SPEED_BUNNY : Constants::TARGET_MOVE_SPEED);
}

int TargetSpawner::SetAnimationAndCollider(GameObject* t, bool initial) {
    anim = t->GetComponent<Animator>();
    if (initial) {
        if (anim) anim->SetTrigger(hash->targetDefaultTrigger);
        MakeColliderBoxOrCapsule(t, Target::TargetShape::Square);
        return 0;
    }
    // One id decides the trigger, the sound and the shape, so the three match. Raising
    // MAX_TARGET_ANIMATIONS needs ShapeOfMonster to cover the new ids.
    const int id = Random::Range(1, Constants::MAX_TARGET_ANIMATIONS + 1);
    if (anim) anim->SetTrigger(hash->targetMonsterTrigger(id));
    soundFX->PlayMonsterSound(id);
    MakeColliderBoxOrCapsule(t, ShapeOfMonster(id));
    return id;
}

void TargetSpawner::MakeColliderBoxOrCapsule(GameObject* t, Target::TargetShape shape) {
    Target* look = t->GetComponent<Target>();
    // The two colliders are switched in opposite directions: square shapes use the box and all
    // others the capsule. Both are set each time, since a pooled object keeps the state of its
    // previous shape.
    if (look->boxCollider) look->boxCollider->SetEnabled(shape == Target::TargetShape::Square);
    if (look->capsuleCollider) look->capsuleCollider->SetEnabled(shape != Target::TargetShape::Square);
    look->SetShadow(shape);
}

}  // namespace game
