// The pieces the game scene is built from: the slingshot, the play field with its target
// template, the effect templates, the user interface, and two small scene-side components.
#pragma once

#include <array>

#include "game/foundation/common.h"

namespace engine {
class AnimationClip;
class AnimationCurve;
class AnimatorController;
class Animator;
class Button;
class Text;
struct Sprite;
}  // namespace engine

namespace game {

class HashIDs;
class MenuController;
class ObjectsPooler;
class Projectile;
class SoundFX;
class TargetSpawner;

// Reports a panel's or window's activation to the trace, named by its field.
class TracedPanel : public Component {
public:
    const char* field = "";
    void OnEnable() override;
    void OnDisable() override;
};

// Turns a target's centre zone to look down the line from the slingshot, so that a stone aimed
// at the centre meets the zone before the target's own volumes from any angle.
class FaceTheSlingshot : public Component {
public:
    const Transform* slingshot = nullptr;
    void OnEnable() override { Turn(); }
    void LateUpdate() override { Turn(); }

private:
    void Turn();
};

// Keeps the bunny at the centre of the field as the spawner measured it.
class PlaceAtFieldCentre : public Component {
public:
    TargetSpawner* spawner = nullptr;
    void Start() override;
};

void BuildClipsAndControllers(AnimationClip& hit, AnimationClip& bonusFX, AnimationClip& miss, AnimationClip& stoneIcon,
                              AnimationClip& mainPanel, AnimationClip& starFly, AnimationClip& shake,
                              AnimationClip& timerUp, AnimationClip& bunnyIdle1, AnimationClip& bunnyIdle2,
                              AnimationClip& bunnyDie, AnimationClip& targetAppear, AnimatorController& target,
                              AnimatorController& bunny, AnimatorController& mainPanelCtl,
                              AnimatorController& stoneIconCtl, AnimatorController& timerCtl,
                              AnimatorController& starsCounter, AnimatorController& starFlyCtl,
                              AnimatorController& scoreRecord);

struct SlingshotParts {
    Projectile* projectile = nullptr;
    Transform* pouchRest = nullptr;
    ObjectsPooler* stonePool = nullptr;
};
SlingshotParts BuildSlingshot(Scene& scene, Transform& camera, const Sprite& slingshot, const Sprite& pouch,
                              const Sprite& stone, SoundFX& soundFX);

struct FieldParts {
    ObjectsPooler* targetPool = nullptr;
    GameObject* leftVisiblePoint = nullptr;
    GameObject* rightVisiblePoint = nullptr;
    GameObject* flyToPosition = nullptr;
    GameObject* testTarget = nullptr;
    GameObject* testTargetLeftSide = nullptr;
    GameObject* testTargetRightSide = nullptr;
    GameObject* testTargetUpSide = nullptr;
};
FieldParts BuildField(Scene& scene, Transform& playField, const Transform& slingshot, const Sprite& target,
                      const Sprite& shadeSquare,
                      const Sprite& shadeCircle, const Sprite& star, const AnimatorController& targetController,
                      const AnimationCurve& approach);

Prefab SpritePrefab(const char* name, const Sprite* sprite);
Prefab ScorePopupPrefab();
Prefab FlyingStarPrefab(const Sprite* sprite);

struct UiParts {
    GameObject* canvas = nullptr;
    GameObject* welcomePanel = nullptr;
    GameObject* mainPanel = nullptr;
    GameObject* pausedPanel = nullptr;
    GameObject* starsPanel = nullptr;
    GameObject* stonesPanel = nullptr;
    std::array<GameObject*, 3> stoneIcons{};
    GameObject* timerObject = nullptr;
    GameObject* starBlink = nullptr;
    Text* scoreText = nullptr;
    Text* timerText = nullptr;
    Text* starsText = nullptr;
    Text* lastScoreText = nullptr;
    Text* lastScoreCaption = nullptr;
    Text* bestScoreCaption = nullptr;
    Text* bestScoreText = nullptr;
    Text* highScoreEndless = nullptr;
    Text* highScoreTime = nullptr;
    Text* highScoreBunny = nullptr;
    Animator* scoreAnim = nullptr;
    Animator* timerAnim = nullptr;
    Animator* starsAnim = nullptr;
    Animator* starFlyAnim = nullptr;
    Animator* mainPanelAnim = nullptr;
    Button* playButton = nullptr;
    Button* pauseButton = nullptr;
    Button* resumeButton = nullptr;
    Button* configButton = nullptr;

    void Wire(MenuController& menu) const;
};
UiParts BuildUi(Scene& scene, const Sprite& stoneIcon, const Sprite& button, const Sprite& hand,
                const AnimatorController& stoneIconCtl, const AnimatorController& timerCtl,
                const AnimatorController& starsCounter, const AnimatorController& starFlyCtl,
                const AnimatorController& mainPanelCtl, const AnimatorController& scoreRecord);

// Whether a press at this screen point lands on an active button (which then takes it).
bool UiHitTest(const Scene& scene, glm::vec2 screenPoint);

}  // namespace game
