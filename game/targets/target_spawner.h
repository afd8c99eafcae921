// Puts up one target at a time: where it enters, how it moves (by mode and score), its look,
// whether it carries a star; and places the bonus when the player runs low.
#pragma once

#include "game/foundation/common.h"
#include "game/round/target.h"
#include "game/targets/target_animation.h"

namespace engine {
class Animator;
}

namespace game {

class Bonus;
class GameManager;
class HashIDs;
class LevelController;
class ObjectsPooler;
class ScoreManager;
class SoundFX;
class StoneManager;
class Timer;

class TargetSpawner : public Component {
public:
    ObjectsPooler* targetsPooler = nullptr;
    LevelController* levelController = nullptr;
    HashIDs* hash = nullptr;
    ScoreManager* scoreManager = nullptr;
    StoneManager* stoneManager = nullptr;
    // Limits for target and bonus positions, used as local coordinates. PositionCamera overwrites
    // them when it measures the screen, so these values hold only until then.
    float minX = -14.02f;
    float maxX = -3.66f;
    float minY = 1.5f;
    float maxY = 7.92f;
    float z = 5.0f;
    float bonusZ = 5.7f;
    SoundFX* soundFX = nullptr;
    GameObject* bonus = nullptr;
    Timer* timer = nullptr;
    // Computed by Init from the bounds; 0 before that.
    float midX = 0.0f;
    float midY = 0.0f;
    // Belongs to the object last taken from the pool and is replaced with the next one.
    Target* trg = nullptr;
    // Targets made since the last star draw.
    int bonusCounter = 0;
    // Counted hits, and misses in time mode, towards bonusHitsValue.
    int hitsBonusCounter = 0;
    // Highest draw that still places a bonus; set for the endless and time modes.
    int bonusChance = 0;
    int bonusHitsValue = 0;
    // Makes the next target draw for a star at once; used up by that draw.
    bool getStar = false;
    GameObject* target = nullptr;
    Animator* anim = nullptr;
    TargetAnimation* targetAnim = nullptr;
    Bonus* bonusScript = nullptr;
    GameManager* GM = nullptr;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void Init();
    void StartSpawningTargets();
    void StopSpawningTargets();
    Sequence CreateStableTarget(float delay);
    void CreateFirstTarget(float delay);

    void TargetHit();
    void TargetMiss();
    void TargetHitCenter() { getStar = true; }

private:
    int GetBonusHitsValue();
    void HandleBonusCreation();
    Sequence CreateNonMovingTarget(WaitSeconds delay);
    // Returns null when the pool has no object to give, and then leaves trg and the star count
    // alone.
    GameObject* CreateTargetObject(bool stable);
    void StartTargetAnimation(GameObject* t, float startX, float startY, float destX, float destY, bool xEqual,
                              bool yEqual);
    void TargetAnimatinMoving(GameObject* t, TargetAnimation* ta, float destX, float destY, bool xEqual, bool yEqual,
                              TargetAnimation::MoveType type);
    void RandomTargetAnimation(GameObject* t, TargetAnimation* ta, float destX, float destY, bool xEqual, bool yEqual);
    void HuntForBunnyAnimation(GameObject* t, TargetAnimation* ta);
    // Returns the monster id drawn, or 0 for the default look when initial is true.
    int SetAnimationAndCollider(GameObject* t, bool initial);
    void MakeColliderBoxOrCapsule(GameObject* t, Target::TargetShape shape);
    Sequence DisableBonusLater();
    Sequence DisableTargetsLater();

    WaitSeconds stopDelay{1.0f};
    WaitSeconds createDelay{0.5f};
    WaitSeconds zeroDelay{0.5f};
    // Changed only by moving targets, and read once their animation is set up.
    const char* entry_ = "stable";  // for the trace: where the target being made comes from
};

}  // namespace game
