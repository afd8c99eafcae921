// The pieces the game scene is built from: the slingshot, the play field with its target
// template, the effect templates, and a few small scene-side components. The user interface is
// built from its layouts (ui_screens.h).
#pragma once

#include <array>

#include "engine/render/sprite.h"

#include "game/foundation/common.h"

namespace engine {
class AnimationCurve;
class AnimatorController;
class Animator;
class Button;
class LineRenderer;
class Material;
class Rigidbody;
class Text;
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

// How the pull looks, beside what the pouch's rules do: the pouch's leather stretches along the
// pull and tilts across it, the bands thin as they lengthen, and a stone sits in the pouch while a
// shot can be made, from the moment the pouch is back at rest until the release. Runs before the
// pouch's own Update, so the bands it draws this frame meet the pouch as it looks now.
class SlingshotLook : public Component {
public:
    const Projectile* projectile = nullptr;
    const Rigidbody* pouchBody = nullptr;
    Transform* pouchLook = nullptr;     // the leather: scaled and tilted, carries the bands' ends
    GameObject* loadedStone = nullptr;  // the stone in the pouch
    std::array<LineRenderer*, 2> rubbers{};
    std::array<const Transform*, 2> rubberStarts{};  // on the fork
    std::array<const Transform*, 2> rubberEnds{};    // on the leather

    void Start() override;
    void Update() override;

    bool loaded() const { return loaded_; }

private:
    float restLength_ = 1.0f;
    double reloadAt_ = 0.0;
    bool wasHeld_ = false;
    bool loaded_ = false;
};

struct SlingshotParts {
    Projectile* projectile = nullptr;
    Transform* pouchRest = nullptr;
    ObjectsPooler* stonePool = nullptr;
    SlingshotLook* look = nullptr;
};
// Both bands share rubberMaterial (a skin sets its "_Color"); the frame, a quad of frameSize,
// draws frameMaterial (a skin sets its main texture).
SlingshotParts BuildSlingshot(Scene& scene, Transform& camera, Material& frameMaterial, glm::vec2 frameSize,
                              const Sprite& fork, const Sprite& pouch, const Sprite& stone,
                              const Material& rubberMaterial, SoundFX& soundFX);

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
// A target's look (its picture and the idle motion its animator gives it) is the child "Look", so
// that its motion never moves its volumes or fights the glide that carries it in.
FieldParts BuildField(Scene& scene, Transform& playField, const Transform& slingshot, const Sprite& target,
                      const Sprite& shadeSquare,
                      const Sprite& shadeCircle, const Sprite& star, const AnimatorController& targetController,
                      const AnimationCurve& approach);

// A sprite object; with a controller it plays that controller from its default state each time it
// is shown (the effects).
Prefab SpritePrefab(const char* name, const Sprite* sprite, const AnimatorController* controller = nullptr);
Prefab ScorePopupPrefab();
Prefab FlyingStarPrefab(const Sprite* sprite);

}  // namespace game
