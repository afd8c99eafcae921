/*
 * Assembles the slingshot, the play field and the templates for targets, stones and effects out of
 * scene objects, and runs the small components that keep them looking right. The builders create
 * the objects, point their components at one another and hand back plain pointers into the scene.
 * Templates are closures that build one object per call, so the sprites, controllers and curve
 * they refer to must outlive every later call. Once running, SlingshotLook reads the pouch's
 * position and body each frame and from them shapes the leather, the bands and the waiting stone.
 */
#include "game/scene/scene_parts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/spring_joint.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_trace.h"
#include "game/foundation/hash_ids.h"
#include "game/foundation/objects_pooler.h"
#include "game/menus/menu_controller.h"
#include "game/round/add_score.h"
#include "game/round/center_hit.h"
#include "game/round/hit.h"
#include "game/round/projectile.h"
#include "game/round/target.h"
#include "game/scene/scene_values.h"
#include "game/stars_skins/stars_manager.h"
#include "game/targets/target_animation.h"
#include "game/targets/target_spawner.h"

namespace game {

namespace sv = scene_values;

// With no sink set, activations go unreported and nothing else changes.
void TracedPanel::OnEnable() {
    if (GameTrace::sink) GameTrace::sink->Panel(field, true);
}

void TracedPanel::OnDisable() {
    if (GameTrace::sink) GameTrace::sink->Panel(field, false);
}

// Finds the direction from the slingshot to this object and applies the shortest rotation that
// carries +z onto it. For an offset of (3, 0, 4) the direction is (0.6, 0, 0.8), a turn of about
// 37 degrees about y. It runs on enabling and again in each LateUpdate, so the zone follows a
// target that moves.
void FaceTheSlingshot::Turn() {
    if (!slingshot) return;
    const glm::vec3 line = transform().position() - slingshot->position();
    // Normalizing a vector of nearly no length would put NaN into the rotation, so the old
    // rotation stays.
    if (glm::length(line) < 1e-4f) return;
    transform().SetRotation(glm::quat(glm::vec3(0.0f, 0.0f, 1.0f), glm::normalize(line)));
}

// Copies the measurement once, so the spawner must have set midX, midY and z before this runs;
// later changes to them are not followed.
void PlaceAtFieldCentre::Start() {
    if (spawner) transform().localPosition = glm::vec3(spawner->midX, spawner->midY, spawner->z);
}

// Measures the first band only and uses the result for both, which works because the fork ties and
// the leather's sides mirror each other in x. The pouch must be at rest and unscaled here: the
// offsets are then 0.23 across and 0.42 up, about 0.48 long. The floor of 1e-3 keeps the stretch
// ratio above zero.
void SlingshotLook::Start() {
    if (rubberStarts[0] && rubberEnds[0])
        restLength_ = std::max(1e-3f, glm::length(rubberStarts[0]->position() - rubberEnds[0]->position()));
}

// The order matters: the leather is scaled and turned first, because the bands' ends are its
// children and the lengths measured afterwards must include that pose.
void SlingshotLook::Update() {
    if (!projectile || !pouchBody || !pouchLook) return;
    // The pouch and its rest point are both children of the slingshot: its local position is the
    // pull in the slingshot's own axes, x and y across the screen.
    const glm::vec3 pull = projectile->transform().localPosition;
    // Share of a full pull, held to 0..1 so that pulling past magnitudeBase deforms the leather no
    // further. At half of magnitudeBase the scale becomes 0.9 across and 1.175 along.
    const float amount = std::clamp(glm::length(pull) / projectile->magnitudeBase, 0.0f, 1.0f);
    pouchLook->localScale = glm::vec3(1.0f - sv::POUCH_NARROWING * amount, 1.0f + sv::POUCH_STRETCH * amount, 1.0f);
    // Across the pull: the leather lies square to the line from the fork's middle to the finger.
    float tilt = 0.0f;
    // The angle that turns the leather's own down axis onto the pull: straight down gives 0, and
    // (1, -1) gives 45 degrees, cut to 35. Near rest the direction is mostly noise, so the tilt
    // stays 0 there.
    if (glm::length(glm::vec2(pull)) > 1e-4f)
        tilt = std::clamp(std::atan2(pull.x, -pull.y), -glm::radians(sv::POUCH_MAX_TILT), glm::radians(sv::POUCH_MAX_TILT));
    // Scaling by the amount lets the tilt grow with the pull instead of jumping in once the pull
    // passes the threshold.
    pouchLook->localRotation = glm::angleAxis(tilt * amount, glm::vec3(0.0f, 0.0f, 1.0f));

    // Rubber keeps its volume: stretched to k times its rest length it is 1/sqrt(k) as wide.
    for (std::size_t i = 0; i < rubbers.size(); ++i) {
        if (!rubbers[i] || !rubberStarts[i] || !rubberEnds[i]) continue;
        const float length = glm::length(rubberStarts[i]->position() - rubberEnds[i]->position());
        // At four times the rest length the factor is 0.5; from about 4.9 times on, the 0.45 floor
        // holds. The upper limit keeps a band shorter than at rest from growing thicker than
        // normal, and the inner floor prevents a division by zero.
        const float thin = std::clamp(std::sqrt(restLength_ / std::max(length, 1e-3f)), sv::RUBBER_MIN_WIDTH_SCALE, 1.0f);
        rubbers[i]->startWidth = sv::RUBBER_WIDTH;  // where it is tied, the fork holds it
        rubbers[i]->endWidth = sv::RUBBER_WIDTH * thin;
    }

    // A release sends the stone; the next one lies in the pouch once it is back at rest.
    const bool held = pouchBody->isKinematic;
    const double now = time().time;
    // Fires only on the frame where the body goes from kinematic, which counts as held, to free. A
    // release seen at 10.0 s keeps the next stone away until at least 10.3 s. wasHeld_ must be
    // updated after this test, or the change would never be seen.
    if (wasHeld_ && !held) reloadAt_ = now + sv::RELOAD_SECONDS;
    wasHeld_ = held;
    // Both tests are needed: a pouch swinging through its rest point is close to it but still
    // fast.
    const bool settled = glm::length(pull) < sv::POUCH_SETTLED && glm::length(pouchBody->velocity) < sv::POUCH_SETTLED_SPEED;
    // A held pouch shows its stone whatever the timer says, while an inactive projectile shows
    // none even when held.
    const bool loaded = projectile->isActive && (held || (now >= reloadAt_ && settled));
    // Switches the object only on a change. This relies on the stone starting inactive, as
    // BuildSlingshot leaves it, to agree with loaded_ starting false.
    if (loaded != loaded_ && loadedStone) loadedStone->SetActive(loaded);
    loaded_ = loaded;
}


// Hangs everything but the stone pool under the camera, so the slingshot moves with it. The
// materials, sprites and sound object are kept by address and must outlive what is built here.
SlingshotParts BuildSlingshot(Scene& scene, Transform& camera, Material& frameMaterial, glm::vec2 frameSize,
                              const Sprite& forkSprite, const Sprite& pouchSprite, const Sprite& stoneSprite,
                              const Material& rubberMaterial, SoundFX& soundFX) {
    SlingshotParts parts;
    GameObject& slingshot = scene.CreateObject("Slingshot", &camera);
    slingshot.transform().localPosition = sv::SLINGSHOT_LOCAL;
    auto& frame = slingshot.AddComponent<MeshRenderer>();
    frame.sharedMaterial = &frameMaterial;
    frame.size = frameSize;
    // The wraps over the bands' ends, on the tie points' line of sight from the camera and as much
    // nearer as smaller: they look the same, and no pulled band comes nearer than them.
    GameObject& fork = scene.CreateObject("Fork", &slingshot.transform());
    // Worked through: the ties' middle is (0, 0.316, 3) from the camera, and 0.4 of that is (0,
    // 0.126, 1.2). Subtracting the slingshot's place gives the local position (0, 0.230, -1.8).
    // Size and distance shrink by the same factor, so the size on screen is unchanged.
    const glm::vec3 tiesFromCamera = sv::SLINGSHOT_LOCAL + glm::vec3(0.0f, sv::FORK_LEFT_LOCAL.y, 0.0f);
    fork.transform().localPosition = tiesFromCamera * sv::FORK_SIGHT_SCALE - sv::SLINGSHOT_LOCAL;
    fork.transform().localScale = glm::vec3(sv::FORK_SIGHT_SCALE);
    fork.AddComponent<SpriteRenderer>().sprite = &forkSprite;
    GameObject& leftRig = scene.CreateObject("LeftRig", &slingshot.transform());
    leftRig.transform().localPosition = sv::FORK_LEFT_LOCAL;
    GameObject& rightRig = scene.CreateObject("RightRig", &slingshot.transform());
    rightRig.transform().localPosition = sv::FORK_RIGHT_LOCAL;
    GameObject& rest = scene.CreateObject("PouchRest", &slingshot.transform());

    GameObject& pouch = scene.CreateObject("Pouch", &slingshot.transform());
    pouch.AddComponent<SphereCollider>().radius = sv::POUCH_PRESS_RADIUS;
    auto& body = pouch.AddComponent<Rigidbody>();
    body.mass = sv::POUCH_MASS;
    // Gravity would make the spring settle below the rest point, leaving a small pull that never
    // goes away.
    body.useGravity = false;
    auto& spring = pouch.AddComponent<SpringJoint>();
    spring.spring = sv::POUCH_SPRING;
    spring.damper = sv::POUCH_DAMPER;
    spring.anchorTransform = &rest.transform();
    // The leather is a child of its own so that its stretch and tilt leave the press collider, the
    // body and the loaded stone untouched.
    GameObject& leather = scene.CreateObject("PouchLook", &pouch.transform());
    leather.AddComponent<SpriteRenderer>().sprite = &pouchSprite;
    GameObject& leftSide = scene.CreateObject("LeftSide", &leather.transform());
    leftSide.transform().localPosition = sv::BAND_END_LEFT_LOCAL;
    GameObject& rightSide = scene.CreateObject("RightSide", &leather.transform());
    rightSide.transform().localPosition = sv::BAND_END_RIGHT_LOCAL;
    GameObject& loaded = scene.CreateObject("LoadedStone", &pouch.transform());
    loaded.transform().localPosition = sv::LOADED_STONE_LOCAL;
    loaded.AddComponent<SpriteRenderer>().sprite = &stoneSprite;
    loaded.SetActive(false);

    auto rubber = [&](const char* name) -> LineRenderer& {
        auto& line = scene.CreateObject(name, &slingshot.transform()).AddComponent<LineRenderer>();
        line.startWidth = line.endWidth = sv::RUBBER_WIDTH;
        line.sharedMaterial = &rubberMaterial;
        return line;
    };
    LineRenderer& leftRubber = rubber("LeftRubber");
    LineRenderer& rightRubber = rubber("RightRubber");

    auto& stones = scene.CreateObject("Stones").AddComponent<ObjectsPooler>();
    stones.pooledAmount = sv::STONE_POOL;
    // Only the sprite is captured, by reference; scene and parent arrive with each call, so one
    // template serves the whole pool.
    stones.pooledObject = [&stoneSprite](Scene& s, Transform* parent) -> GameObject& {
        GameObject& stone = s.CreateObject("Stone", parent);
        stone.SetTag(std::string(Tags::Projectile));  // clones made by growth carry it too
        stone.AddComponent<SpriteRenderer>().sprite = &stoneSprite;
        stone.AddComponent<SphereCollider>().radius = sv::STONE_RADIUS;
        auto& rb = stone.AddComponent<Rigidbody>();
        rb.mass = sv::STONE_MASS;
        rb.drag = sv::STONE_DRAG;
        stone.AddComponent<Hit>();
        return stone;
    };

    // Before the pouch's own component, so that it shapes the pouch before the bands are drawn.
    auto& look = pouch.AddComponent<SlingshotLook>();
    look.pouchBody = &body;
    look.pouchLook = &leather.transform();
    look.loadedStone = &loaded;
    look.rubbers = {&leftRubber, &rightRubber};
    look.rubberStarts = {&leftRig.transform(), &rightRig.transform()};
    look.rubberEnds = {&leftSide.transform(), &rightSide.transform()};

    auto& projectile = pouch.AddComponent<Projectile>();
    // Filled in late because the look has to be added before the projectile it reads.
    look.projectile = &projectile;
    projectile.leftRubber = &leftRubber;
    projectile.rightRubber = &rightRubber;
    projectile.leftRig = &leftRig.transform();
    projectile.leftSide = &leftSide.transform();
    projectile.rightRig = &rightRig.transform();
    projectile.rightSide = &rightSide.transform();
    projectile.projectilePooler = &stones;
    projectile.soundFX = &soundFX;
    parts.projectile = &projectile;
    parts.pouchRest = &rest.transform();
    parts.stonePool = &stones;
    parts.look = &look;
    return parts;
}

// Creates the markers and the test target under the play field, then a pool whose template builds
// one complete target. The slingshot's transform is kept in each target's centre zone and must
// outlive them.
FieldParts BuildField(Scene& scene, Transform& playField, const Transform& slingshot, const Sprite& targetSprite,
                      const Sprite& shadeSquare, const Sprite& shadeCircle, const Sprite& star,
                      const AnimatorController& targetController, const AnimationCurve& approach) {
    FieldParts parts;
    parts.leftVisiblePoint = &scene.CreateObject("LeftVisiblePoint", &playField);
    parts.leftVisiblePoint->transform().localPosition = sv::LEFT_VISIBLE_POINT;
    parts.rightVisiblePoint = &scene.CreateObject("RightVisiblePoint", &playField);
    parts.rightVisiblePoint->transform().localPosition = sv::RIGHT_VISIBLE_POINT;
    parts.flyToPosition = &scene.CreateObject("FlyToPosition", &playField);
    parts.flyToPosition->transform().localPosition = sv::FLY_TO_START;

    GameObject& test = scene.CreateObject("TestTarget", &playField);
    test.transform().localPosition = sv::TEST_TARGET_START;
    // The edge markers are children of the test target, so sliding it carries them along: with the
    // target at x = -8.84 the left one stands at -9.64 and the right one at -8.04.
    auto marker = [&](const char* name, glm::vec3 local) {
        GameObject& m = scene.CreateObject(name, &test.transform());
        m.transform().localPosition = local;
        return &m;
    };
    parts.testTarget = &test;
    parts.testTargetLeftSide = marker("LeftSide", {-sv::TEST_TARGET_HALF, 0.0f, 0.0f});
    parts.testTargetRightSide = marker("RightSide", {sv::TEST_TARGET_HALF, 0.0f, 0.0f});
    parts.testTargetUpSide = marker("UpSide", {0.0f, sv::TEST_TARGET_HALF, 0.0f});

    auto& pool = scene.CreateObject("Targets", &playField).AddComponent<ObjectsPooler>();
    pool.pooledAmount = sv::TARGET_POOL;
    // This local array is copied into the closure, which outlives this call; the sprites it points
    // to are not copied.
    const Sprite* sprites[4] = {&targetSprite, &shadeSquare, &shadeCircle, &star};
    const Transform* aimFrom = &slingshot;
    pool.pooledObject = [sprites, &targetController, &approach, aimFrom](Scene& s, Transform* parent) -> GameObject& {
        GameObject& t = s.CreateObject("Target", parent);
        t.SetTag(std::string(Tags::Target));
        GameObject& look = s.CreateObject("Look", &t.transform());
        auto& lookRenderer = look.AddComponent<SpriteRenderer>();
        lookRenderer.sprite = sprites[0];
        auto& box = t.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = sv::TARGET_BOX;
        auto& capsule = t.AddComponent<CapsuleCollider>();
        capsule.isTrigger = true;
        capsule.radius = sv::TARGET_CAPSULE_RADIUS;
        capsule.height = sv::TARGET_CAPSULE_HEIGHT;
        // A new target starts as a square: the box is on, the capsule off, and the shade below
        // starts with the square picture. Keep the three in agreement when changing any of them.
        capsule.SetEnabled(false);
        // Kinematic, so neither gravity nor a stone's impact pushes the target off the path its
        // animation gives it.
        t.AddComponent<Rigidbody>().isKinematic = true;

        GameObject& shade = s.CreateObject("Shade", &t.transform());
        shade.transform().localPosition = sv::SHADE_LOCAL;
        auto& shadeRenderer = shade.AddComponent<SpriteRenderer>();
        shadeRenderer.sprite = sprites[1];
        shadeRenderer.sortingOrder = -1;
        GameObject& starDecor = s.CreateObject("Star", &t.transform());
        starDecor.transform().localPosition = sv::STAR_DECOR_LOCAL;
        starDecor.AddComponent<SpriteRenderer>().sprite = sprites[3];
        starDecor.SetActive(false);

        GameObject& center = s.CreateObject("Center", &t.transform());
        auto& zone = center.AddComponent<BoxCollider>();
        zone.isTrigger = true;
        // Half the depth is 1.2, against 0.1 for the target's box, so along the line of flight the
        // zone begins about 1.1 units earlier.
        zone.size = sv::CENTER_ZONE_BOX;
        center.AddComponent<FaceTheSlingshot>().slingshot = aimFrom;
        auto& centerHit = center.AddComponent<CenterHit>();
        // The centre gets both outer volumes, because which of them is enabled can differ from the
        // one set here.
        centerHit.parentBoxCollider = &box;
        centerHit.parentCapsuleCollider = &capsule;

        auto& target = t.AddComponent<Target>();
        target.spriteRenderer = &lookRenderer;
        target.customShade = &shade;
        target.bonusObject = &starDecor;
        target.shadeRenderer = &shadeRenderer;
        // Same order as the volumes they go with: square first, then circle.
        target.shades = {sprites[1], sprites[2]};
        t.AddComponent<TargetAnimation>().sideMoveCurve = &approach;
        t.AddComponent<Animator>().controller = &targetController;
        return t;
    };
    parts.targetPool = &pool;
    return parts;
}

// The name is captured as a bare pointer, so pass a string literal or other text that lives as
// long as the template. Without a controller no Animator is added and the sprite stands still.
Prefab SpritePrefab(const char* name, const Sprite* sprite, const AnimatorController* controller) {
    return [name, sprite, controller](Scene& s, Transform* parent) -> GameObject& {
        GameObject& o = s.CreateObject(name, parent);
        o.AddComponent<SpriteRenderer>().sprite = sprite;
        if (controller) o.AddComponent<Animator>().controller = controller;
        return o;
    };
}

// Captures nothing, so it depends on no object's lifetime. The text is left unset here; whoever
// shows the pop-up has to supply it.
Prefab ScorePopupPrefab() {
    return [](Scene& s, Transform* parent) -> GameObject& {
        GameObject& o = s.CreateObject("ScorePopup", parent);
        auto& text = o.AddComponent<TextMesh>();
        text.characterSize = 0.12f;
        text.outlineWidth = sv::POPUP_OUTLINE;
        text.outlineColor = sv::INK;
        o.AddComponent<AddScore>();
        return o;
    };
}

// The sprite is held by pointer and must stay valid for as long as stars are made from this
// template or shown.
Prefab FlyingStarPrefab(const Sprite* sprite) {
    return [sprite](Scene& s, Transform* parent) -> GameObject& {
        GameObject& o = s.CreateObject("FlyingStar", parent);
        o.AddComponent<SpriteRenderer>().sprite = sprite;
        o.AddComponent<Star>();
        return o;
    };
}

}  // namespace game
