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

void TracedPanel::OnEnable() {
    if (GameTrace::sink) GameTrace::sink->Panel(field, true);
}

void TracedPanel::OnDisable() {
    if (GameTrace::sink) GameTrace::sink->Panel(field, false);
}

void FaceTheSlingshot::Turn() {
    if (!slingshot) return;
    const glm::vec3 line = transform().position() - slingshot->position();
    if (glm::length(line) < 1e-4f) return;
    transform().SetRotation(glm::quat(glm::vec3(0.0f, 0.0f, 1.0f), glm::normalize(line)));
}

void PlaceAtFieldCentre::Start() {
    if (spawner) transform().localPosition = glm::vec3(spawner->midX, spawner->midY, spawner->z);
}

void SlingshotLook::Start() {
    if (rubberStarts[0] && rubberEnds[0])
        restLength_ = std::max(1e-3f, glm::length(rubberStarts[0]->position() - rubberEnds[0]->position()));
}

void SlingshotLook::Update() {
    if (!projectile || !pouchBody || !pouchLook) return;
    // The pouch and its rest point are both children of the slingshot: its local position is the
    // pull in the slingshot's own axes, x and y across the screen.
    const glm::vec3 pull = projectile->transform().localPosition;
    const float amount = std::clamp(glm::length(pull) / projectile->magnitudeBase, 0.0f, 1.0f);
    pouchLook->localScale = glm::vec3(1.0f - sv::POUCH_NARROWING * amount, 1.0f + sv::POUCH_STRETCH * amount, 1.0f);
    // Across the pull: the leather lies square to the line from the fork's middle to the finger.
    float tilt = 0.0f;
    if (glm::length(glm::vec2(pull)) > 1e-4f)
        tilt = std::clamp(std::atan2(pull.x, -pull.y), -glm::radians(sv::POUCH_MAX_TILT), glm::radians(sv::POUCH_MAX_TILT));
    pouchLook->localRotation = glm::angleAxis(tilt * amount, glm::vec3(0.0f, 0.0f, 1.0f));

    // Rubber keeps its volume: stretched to k times its rest length it is 1/sqrt(k) as wide.
    for (std::size_t i = 0; i < rubbers.size(); ++i) {
        if (!rubbers[i] || !rubberStarts[i] || !rubberEnds[i]) continue;
        const float length = glm::length(rubberStarts[i]->position() - rubberEnds[i]->position());
        const float thin = std::clamp(std::sqrt(restLength_ / std::max(length, 1e-3f)), sv::RUBBER_MIN_WIDTH_SCALE, 1.0f);
        rubbers[i]->startWidth = sv::RUBBER_WIDTH;  // where it is tied, the fork holds it
        rubbers[i]->endWidth = sv::RUBBER_WIDTH * thin;
    }

    // A release sends the stone; the next one lies in the pouch once it is back at rest.
    const bool held = pouchBody->isKinematic;
    const double now = time().time;
    if (wasHeld_ && !held) reloadAt_ = now + sv::RELOAD_SECONDS;
    wasHeld_ = held;
    const bool settled = glm::length(pull) < sv::POUCH_SETTLED && glm::length(pouchBody->velocity) < sv::POUCH_SETTLED_SPEED;
    const bool loaded = projectile->isActive && (held || (now >= reloadAt_ && settled));
    if (loaded != loaded_ && loadedStone) loadedStone->SetActive(loaded);
    loaded_ = loaded;
}

namespace {

GameObject& UiObject(Scene& scene, const char* name, Transform* parent, glm::vec2 position, glm::vec2 size) {
    GameObject& o = scene.CreateObject(name, parent);
    auto& rect = o.AddComponent<RectTransform>();
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return o;
}

// Anchors the object's rectangle at one point of its parent's (0..1 on each axis).
void Anchor(GameObject& o, glm::vec2 anchor) {
    auto* rect = o.GetComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = anchor;
}
void Anchor(Component& c, glm::vec2 anchor) { Anchor(c.gameObject(), anchor); }

Text& Label(Scene& scene, const char* name, Transform* parent, glm::vec2 position, int fontSize, std::string_view text = {}) {
    GameObject& o = UiObject(scene, name, parent, position, {600.0f, static_cast<float>(fontSize) * 1.4f});
    auto& label = o.AddComponent<Text>();
    label.fontSize = fontSize;
    label.SetText(text);
    return label;
}

Button& MakeButton(Scene& scene, const char* name, Transform* parent, glm::vec2 position, glm::vec2 size,
                   const UiSprites::Looks& looks) {
    GameObject& o = UiObject(scene, name, parent, position, size);
    auto& image = o.AddComponent<Image>();
    image.sprite = &looks.normal;
    image.type = looks.sliced ? ImageType::Sliced : ImageType::Simple;
    auto& button = o.AddComponent<Button>();
    // The kit draws each look whole: no tint on top.
    button.pressedLook = {&looks.pressed, glm::vec4(1.0f)};
    button.disabledLook = {&looks.disabled, glm::vec4(1.0f)};
    return button;
}

void Trace(GameObject& panel, const char* field) { panel.AddComponent<TracedPanel>().field = field; }

// Cream with an Ink outline: a label that stands on the field rather than on a panel.
void OverTheField(Text& label) {
    label.color = sv::CREAM;
    label.outlineWidth = sv::HUD_OUTLINE;
    label.outlineColor = sv::INK;
}

}  // namespace

SlingshotParts BuildSlingshot(Scene& scene, Transform& camera, const Sprite& slingshotSprite, const Sprite& forkSprite,
                              const Sprite& pouchSprite, const Sprite& stoneSprite, const Material& rubberMaterial,
                              SoundFX& soundFX) {
    SlingshotParts parts;
    GameObject& slingshot = scene.CreateObject("Slingshot", &camera);
    slingshot.transform().localPosition = sv::SLINGSHOT_LOCAL;
    slingshot.AddComponent<SpriteRenderer>().sprite = &slingshotSprite;
    // The wraps over the bands' ends, on the tie points' line of sight from the camera and as much
    // nearer as smaller: they look the same, and no pulled band comes nearer than them.
    GameObject& fork = scene.CreateObject("Fork", &slingshot.transform());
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
    body.useGravity = false;
    auto& spring = pouch.AddComponent<SpringJoint>();
    spring.spring = sv::POUCH_SPRING;
    spring.damper = sv::POUCH_DAMPER;
    spring.anchorTransform = &rest.transform();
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
        capsule.SetEnabled(false);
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
        zone.size = sv::CENTER_ZONE_BOX;
        center.AddComponent<FaceTheSlingshot>().slingshot = aimFrom;
        auto& centerHit = center.AddComponent<CenterHit>();
        centerHit.parentBoxCollider = &box;
        centerHit.parentCapsuleCollider = &capsule;

        auto& target = t.AddComponent<Target>();
        target.spriteRenderer = &lookRenderer;
        target.customShade = &shade;
        target.bonusObject = &starDecor;
        target.shadeRenderer = &shadeRenderer;
        target.shades = {sprites[1], sprites[2]};
        t.AddComponent<TargetAnimation>().sideMoveCurve = &approach;
        t.AddComponent<Animator>().controller = &targetController;
        return t;
    };
    parts.targetPool = &pool;
    return parts;
}

Prefab SpritePrefab(const char* name, const Sprite* sprite, const AnimatorController* controller) {
    return [name, sprite, controller](Scene& s, Transform* parent) -> GameObject& {
        GameObject& o = s.CreateObject(name, parent);
        o.AddComponent<SpriteRenderer>().sprite = sprite;
        if (controller) o.AddComponent<Animator>().controller = controller;
        return o;
    };
}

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

Prefab FlyingStarPrefab(const Sprite* sprite) {
    return [sprite](Scene& s, Transform* parent) -> GameObject& {
        GameObject& o = s.CreateObject("FlyingStar", parent);
        o.AddComponent<SpriteRenderer>().sprite = sprite;
        o.AddComponent<Star>();
        return o;
    };
}

UiParts BuildUi(Scene& scene, const UiSprites& sprites, const AnimatorController& stoneIconCtl,
                const AnimatorController& timerCtl, const AnimatorController& starsCounter,
                const AnimatorController& starFlyCtl, const AnimatorController& mainPanelCtl,
                const AnimatorController& scoreRecord) {
    UiParts ui;
    // The canvas is the whole screen in reference units; the HUD is anchored to its edges, so it
    // stays there on a taller or a wider screen.
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>().referenceResolution = sv::CANVAS_REFERENCE;
    Transform* root = &canvas.transform();
    ui.canvas = &canvas;
    const glm::vec2 top(0.5f, 1.0f), topLeft(0.0f, 1.0f), topRight(1.0f, 1.0f), bottom(0.5f, 0.0f);

    // In-round heads-up display.
    ui.scoreText = &Label(scene, "ScoreText", root, {0.0f, -120.0f}, 96, "0");
    Anchor(*ui.scoreText, top);
    OverTheField(*ui.scoreText);
    ui.scoreText->gameObject().SetActive(false);
    auto& scoreAnim = ui.scoreText->gameObject().AddComponent<Animator>();
    scoreAnim.controller = &scoreRecord;
    scoreAnim.SetEnabled(false);
    ui.scoreAnim = &scoreAnim;
    ui.pauseButton = &MakeButton(scene, "PauseButton", root, {-100.0f, -100.0f}, {130.0f, 140.0f}, sprites.roundButton);
    Anchor(*ui.pauseButton, topRight);
    ui.pauseButton->gameObject().SetActive(false);
    ui.configButton = &MakeButton(scene, "ConfigButton", root, {-100.0f, -100.0f}, {130.0f, 140.0f}, sprites.roundButton);
    Anchor(*ui.configButton, topRight);
    ui.configButton->gameObject().SetActive(false);

    GameObject& stonesPanel = UiObject(scene, "StonesPanel", root, {140.0f, -220.0f}, {260.0f, 90.0f});
    Anchor(stonesPanel, topLeft);
    for (int i = 0; i < 3; ++i) {
        GameObject& icon = UiObject(scene, i == 0 ? "Stone1" : i == 1 ? "Stone2" : "Stone3", &stonesPanel.transform(),
                                    {-85.0f + 85.0f * static_cast<float>(i), 0.0f}, {70.0f, 70.0f});
        icon.AddComponent<Image>().sprite = &sprites.stoneIcon;
        icon.AddComponent<Animator>().controller = &stoneIconCtl;
        icon.SetActive(false);
        ui.stoneIcons[static_cast<std::size_t>(i)] = &icon;
    }
    ui.stonesPanel = &stonesPanel;

    GameObject& timerObject = UiObject(scene, "Timer", root, {0.0f, -240.0f}, {300.0f, 100.0f});
    Anchor(timerObject, top);
    ui.timerText = &timerObject.AddComponent<Text>();
    ui.timerText->fontSize = 72;
    OverTheField(*ui.timerText);
    ui.timerText->color = sv::TIMER_TEXT_COLOR;
    ui.timerAnim = &timerObject.AddComponent<Animator>();
    ui.timerAnim->controller = &timerCtl;
    timerObject.SetActive(false);
    ui.timerObject = &timerObject;

    GameObject& starsPanel = UiObject(scene, "StarsPanel", root, {160.0f, -100.0f}, {300.0f, 110.0f});
    Anchor(starsPanel, topLeft);
    Trace(starsPanel, "starsPanel");
    ui.starsText = &Label(scene, "StarsText", &starsPanel.transform(), {40.0f, 0.0f}, 64, "X 0");
    OverTheField(*ui.starsText);
    ui.starsAnim = &starsPanel.AddComponent<Animator>();
    ui.starsAnim->controller = &starsCounter;
    ui.starBlink = &UiObject(scene, "StarBlink", &starsPanel.transform(), {-90.0f, 0.0f}, {140.0f, 140.0f});
    ui.starBlink->AddComponent<Image>().sprite = &sprites.star;
    ui.starBlink->SetActive(false);
    GameObject& starFly = UiObject(scene, "RewardStar", &starsPanel.transform(), {0.0f, -400.0f}, {120.0f, 120.0f});
    starFly.AddComponent<Image>().sprite = &sprites.star;
    ui.starFlyAnim = &starFly.AddComponent<Animator>();
    ui.starFlyAnim->controller = &starFlyCtl;
    ui.starsPanel = &starsPanel;

    // Welcome panel of the first launch: a hand showing the pull.
    GameObject& welcome = UiObject(scene, "WelcomePanel", root, {0.0f, 460.0f}, {400.0f, 400.0f});
    Anchor(welcome, bottom);
    welcome.AddComponent<Image>().sprite = &sprites.hand;
    Trace(welcome, "welcomePanel");
    welcome.SetActive(false);
    ui.welcomePanel = &welcome;

    // Main panel: best and last score, play.
    GameObject& mainPanel = UiObject(scene, "MainPanel", root, {0.0f, 0.0f}, {900.0f, 1100.0f});
    auto& panelImage = mainPanel.AddComponent<Image>();
    panelImage.sprite = &sprites.panel;
    panelImage.type = ImageType::Sliced;
    ui.mainPanelAnim = &mainPanel.AddComponent<Animator>();
    ui.mainPanelAnim->controller = &mainPanelCtl;
    Trace(mainPanel, "mainPanel");
    Transform* mp = &mainPanel.transform();
    ui.bestScoreCaption = &Label(scene, "BestScoreCaption", mp, {-200.0f, 330.0f}, 56);
    ui.bestScoreText = &Label(scene, "BestScoreText", mp, {-200.0f, 230.0f}, 96, "0");
    ui.lastScoreCaption = &Label(scene, "LastScoreCaption", mp, {200.0f, 330.0f}, 56);
    ui.lastScoreText = &Label(scene, "LastScoreText", mp, {200.0f, 230.0f}, 96, "0");
    for (Text* label : {ui.bestScoreCaption, ui.bestScoreText, ui.lastScoreCaption, ui.lastScoreText})
        label->color = sv::INK;  // on the Cream panel
    // Below the pouch, so the panel's last moments do not take a press meant for it.
    ui.playButton = &MakeButton(scene, "PlayButton", mp, {0.0f, -420.0f}, {480.0f, 200.0f}, sprites.button);
    mainPanel.SetActive(false);
    ui.mainPanel = &mainPanel;

    // High scores of every mode (their window comes with the menus).
    GameObject& highScores = UiObject(scene, "HighScores", root, {0.0f, 0.0f}, {800.0f, 900.0f});
    Trace(highScores, "highScores");
    ui.highScoreEndless = &Label(scene, "HighScoreEndless", &highScores.transform(), {0.0f, 200.0f}, 72, "0");
    ui.highScoreTime = &Label(scene, "HighScoreTime", &highScores.transform(), {0.0f, 0.0f}, 72, "0");
    ui.highScoreBunny = &Label(scene, "HighScoreBunny", &highScores.transform(), {0.0f, -200.0f}, 72, "0");
    highScores.SetActive(false);

    // Pause panel, over the whole screen.
    GameObject& paused = UiObject(scene, "PausedPanel", root, {0.0f, 0.0f}, {0.0f, 0.0f});
    paused.GetComponent<RectTransform>()->StretchToParent();
    paused.AddComponent<Image>().color = {0.0f, 0.0f, 0.0f, 0.5f};
    Trace(paused, "pausedPanel");
    ui.resumeButton =
        &MakeButton(scene, "ResumeButton", &paused.transform(), {0.0f, 0.0f}, {480.0f, 200.0f}, sprites.button);
    paused.SetActive(false);
    ui.pausedPanel = &paused;
    return ui;
}

void UiParts::Wire(MenuController& menu) const {
    menu.welcomePanel = welcomePanel;
    menu.mainPanel = mainPanel;
    menu.pauseButton = pauseButton;
    menu.configButton = configButton;
    menu.pausedPanel = pausedPanel;
    menu.scoreText = scoreText;
    menu.lastScoreText = lastScoreText;
    menu.lastScoreCaption = lastScoreCaption;
    menu.bestScoreCaption = bestScoreCaption;
    menu.bestScoreText = bestScoreText;
    menu.starsPanel = starsPanel;
    menu.mainPanelAnim = mainPanelAnim;
    menu.highScoreEndless = highScoreEndless;
    menu.highScoreTime = highScoreTime;
    menu.highScoreBunny = highScoreBunny;
}

}  // namespace game
