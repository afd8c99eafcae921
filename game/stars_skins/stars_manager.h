// The stars wallet: the live count and its label, written through to the profile, with the two
// effects of a gain (a star flying from the hit target, a reward star flying in).
#pragma once

#include "game/foundation/common.h"

namespace engine {
class AnimationClip;
class Animator;
class SpriteRenderer;
class Text;
}  // namespace engine

namespace game {

class GameManager;
class HashIDs;
class ObjectsPooler;
class SoundFX;
class Star;

class StarsManager : public Component {
public:
    Text* starsText = nullptr;
    ObjectsPooler* starsPooler = nullptr;
    glm::vec3 startStarPosition{0.0f};
    GameObject* starBlink = nullptr;
    Animator* starsAnim = nullptr;
    HashIDs* hash = nullptr;
    Animator* starFlyAnim = nullptr;
    const AnimationClip* starFlyFromShareClip = nullptr;
    SoundFX* soundFX = nullptr;
    int starsCount = 0;
    GameObject* star = nullptr;
    Star* starScript = nullptr;
    glm::vec3 flyToPosition{0.0f};
    bool flySet = false;
    GameManager* GM = nullptr;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void SetStars(int count);
    void SetStarsText();
    void AddStar();
    void AddStars(int count);
    void SpendStars(int count);
    bool EnoughStarsForPurchase() const { return starsCount >= Constants::STAR_PRICE_SLINGHOT; }
    int GetStarsCount() const { return starsCount; }
    void SpawnBonus();

private:
    void SetCount(int count);
    Sequence AddStarFromShare(int count);
    Sequence AddBlinkingStar();
    Sequence DisableBlink();
    Sequence DisableStar(GameObject* flying);

    WaitSeconds starFlyTime{1.0f};
    WaitSeconds starBlinkTime{2.0f};
    WaitSeconds starBlinkStartTime{1.0f};
    WaitSeconds starFlyFromShareTime;
    char label_[24] = {};
};

// A star sprite flying from a hit target to the counter: fades in, grows and wobbles.
class Star : public Component {
public:
    glm::vec3 flyTo{0.0f};
    float alphaStep = 0.01f;
    float scaleStep = 0.01f;
    glm::vec3 velocity{0.0f};
    bool isFlying = false;
    SpriteRenderer* sprite = nullptr;
    glm::vec4 baseColor{1.0f};
    glm::vec4 initColor{0.0f};
    float currAlpha = 0.0f;
    float currScale = 1.0f;
    float fTime = 0.0f;
    float MoveSpeed = 1.0f;
    float CurveSpeed = 50.0f;
    glm::vec3 vector1{1.0f};
    glm::vec3 vLin{0.0f};
    glm::vec3 vSin{0.0f};

    void Start() override { vLin = glm::vec3(MoveSpeed, MoveSpeed, 0.0f); }
    void OnEnable() override;
    void OnDisable() override { isFlying = false; }
    void Update() override;

private:
    bool firstActivation_ = true;
};

}  // namespace game
