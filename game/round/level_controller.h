// Runs one round: starts it by mode, turns hits into points with the bull's-eye streak, shows
// the hit effects, hands bonuses on, ends the round by the mode's rules, stores the result and
// brings the main panel back over the blurred scene. Runs the first launch's tutorial too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/foundation/common.h"
#include "game/foundation/gps_ids.h"

namespace engine {
class AnimationClip;
}

namespace game {

class Bunny;
class GameManager;
class MenuController;
class ObjectsPooler;
class Projectile;
class RandomBackground;
class ScoreManager;
class SimpleBlur;
class SoundFX;
class StarsManager;
class StoneManager;
class TargetSpawner;
class Timer;
class AddScore;

class LevelController : public Component {
public:
    // Where the round stands: none (the menu is up), in play (the tutorial too), or its end
    // decided with the main panel on its way. A round starts once and ends once.
    enum class RoundState : std::int32_t { NONE = 0, PLAYING = 1, ENDING = 2 };

    TargetSpawner* spawner = nullptr;
    const AnimationClip* hitClip = nullptr;
    const AnimationClip* bonusFXClip = nullptr;
    ObjectsPooler* targetPooler = nullptr;
    ObjectsPooler* hitsPooler = nullptr;
    ObjectsPooler* hitFXPooler = nullptr;
    ObjectsPooler* addScorePooler = nullptr;
    ObjectsPooler* centerShotPooler = nullptr;
    ObjectsPooler* bonusFXPooler = nullptr;
    ScoreManager* scoreManager = nullptr;
    StarsManager* starsManager = nullptr;
    MenuController* menuController = nullptr;
    Projectile* projectile = nullptr;
    glm::vec3 scoreSpawnPosition{0.0f};
    glm::vec3 centerShotPosition{0.0f};
    glm::vec3 bonusEffectPosition{0.0f};
    RandomBackground* randomBackground = nullptr;
    SoundFX* soundFX = nullptr;
    GameObject* bunny = nullptr;
    Bunny* bunnyScript = nullptr;
    const AnimationClip* bunnDieClip = nullptr;
    StoneManager* stoneManager = nullptr;
    Timer* timer = nullptr;
    std::string screenShotName;
    GameManager* GM = nullptr;
    int firstHits = 0;
    SimpleBlur* blur = nullptr;
    GameObject* spawnScore = nullptr;
    GameObject* spawnCentershot = nullptr;
    GameObject* hitAnimation = nullptr;
    GameObject* bonusFXAnimation = nullptr;
    AddScore* addScore = nullptr;
    bool centerHit = false;
    int scorePoints = 1;
    int centerHitCount = 0;
    std::vector<std::uint8_t> screenTex;  // the screen's pixels while a record screenshot is made
    std::vector<std::uint8_t> bytes;      // its JPEG
    RoundState roundState = RoundState::NONE;

    void Awake() override;
    void Start() override;

    void StartGame();
    void StartListeners();
    bool IsTimeOver() const;
    // From the start of a round until its main panel is up again.
    bool IsRoundInProgress() const { return roundState != RoundState::NONE; }

    void TargetHit();
    void TargetHitCenter();
    void TargetMiss();
    void BonusHit();
    void TimeHit();
    void BunnyHit();

private:
    // The round's end is decided once: from then on the slingshot takes no shot (stones in
    // flight vanish) and no later hit or miss runs the end steps again. False when it was.
    bool DecideEnd();
    void StopListeners();
    void RoundOver();
    void StopGame();
    void ResetCenterPoints();
    void HandleCenterAchievements();
    void Achievement(std::string_view name);
    void SpawnHit();
    void SpawnHitFX();
    void SpawnScore(int points, Color32 color);
    void SpawnCenterShot();
    void SpawnBonusFX();

    Sequence ShowPanel(bool wait);
    Sequence DelayedStopGame();
    Sequence BunnyDied();
    Sequence TakeScreentShot();
    Sequence DisableScore(GameObject* popup);
    Sequence DisableCenterShot(GameObject* effect);
    Sequence DestroyHit(GameObject* effect);
    Sequence DestroyHitFX(GameObject* hitFX);
    Sequence DestroyBonusFX(GameObject* effect);

    WaitSeconds waiForStop{1.0f};
    WaitSeconds waitDelayedStop{0.5f};
    WaitSeconds scoreWait{1.0f};
    WaitSeconds centerWait{1.0f};
    WaitSeconds hitFXDelay{2.0f};
    WaitSeconds hitDelay;
    WaitSeconds bonusFXDelay;
    WaitSeconds bunnyDieDelay;
    char popupText_[16] = {};
    std::function<void(bool)> achievementDone_;
};

}  // namespace game
