#include "game/scene/scene_parts.h"

#include <algorithm>
#include <string>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/spring_joint.h"
#include "engine/render/line_renderer.h"
#include "engine/render/screen.h"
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

namespace {

AnimationClip Clip(const char* name, float length, bool loop = false) {
    AnimationClip clip;
    clip.name = name;
    clip.length = length;
    clip.loop = loop;
    return clip;
}

// A state that plays once after its trigger and returns to rest.
void OneShot(AnimatorController& ctl, const char* rest, const char* trigger, const AnimationClip* clip,
             bool backToRest) {
    ctl.AddState({rest, nullptr, 1.0f, ""});
    ctl.AddState({trigger, clip, 1.0f, backToRest ? rest : ""});
    ctl.AddAnyStateTransition(trigger, trigger);
    ctl.SetDefaultState(rest);
}

GameObject& UiObject(Scene& scene, const char* name, Transform* parent, glm::vec2 position, glm::vec2 size) {
    GameObject& o = scene.CreateObject(name, parent);
    auto& rect = o.AddComponent<RectTransform>();
    rect.anchoredPosition = position;
    rect.size = size;
    return o;
}

Text& Label(Scene& scene, const char* name, Transform* parent, glm::vec2 position, int fontSize, std::string_view text = {}) {
    GameObject& o = UiObject(scene, name, parent, position, {600.0f, static_cast<float>(fontSize) * 1.4f});
    auto& label = o.AddComponent<Text>();
    label.fontSize = fontSize;
    label.SetText(text);
    return label;
}

Button& MakeButton(Scene& scene, const char* name, Transform* parent, glm::vec2 position, glm::vec2 size,
                   const Sprite* sprite) {
    GameObject& o = UiObject(scene, name, parent, position, size);
    o.AddComponent<Image>().sprite = sprite;
    return o.AddComponent<Button>();
}

void Trace(GameObject& panel, const char* field) { panel.AddComponent<TracedPanel>().field = field; }

}  // namespace

void BuildClipsAndControllers(AnimationClip& hit, AnimationClip& bonusFX, AnimationClip& miss, AnimationClip& stoneIcon,
                              AnimationClip& mainPanel, AnimationClip& starFly, AnimationClip& shake,
                              AnimationClip& timerUp, AnimationClip& bunnyIdle1, AnimationClip& bunnyIdle2,
                              AnimationClip& bunnyDie, AnimationClip& targetAppear, AnimatorController& target,
                              AnimatorController& bunny, AnimatorController& mainPanelCtl,
                              AnimatorController& stoneIconCtl, AnimatorController& timerCtl,
                              AnimatorController& starsCounter, AnimatorController& starFlyCtl,
                              AnimatorController& scoreRecord) {
    hit = Clip("Hit", sv::HIT_CLIP);
    bonusFX = Clip("BonusFX", sv::BONUS_FX_CLIP);
    miss = Clip("Miss", sv::MISS_CLIP);
    stoneIcon = Clip("StoneDisappear", sv::STONE_ICON_CLIP);
    stoneIcon.AddTrack("", "localScale", AnimationCurve::EaseInOut(0.0f, 1.0f, sv::STONE_ICON_CLIP, 0.0f));
    mainPanel = Clip("MainPanelOut", sv::MAIN_PANEL_CLIP);
    mainPanel.AddTrack("", "localScale", AnimationCurve::EaseInOut(0.0f, 1.0f, sv::MAIN_PANEL_CLIP, 0.0f));
    starFly = Clip("FlyFromShare", sv::STAR_FLY_FROM_SHARE_CLIP);
    shake = Clip("Shake", sv::SHAKE_CLIP);
    shake.AddTrack("", "localEulerAngles.z",
                   AnimationCurve({{0.0f, 0.0f}, {0.1f, 12.0f}, {0.2f, -12.0f}, {0.3f, 6.0f}, {sv::SHAKE_CLIP, 0.0f}}));
    timerUp = Clip("TimerUp", sv::TIMER_UP_CLIP);
    timerUp.AddTrack("", "localScale",
                     AnimationCurve({{0.0f, 1.0f}, {sv::TIMER_UP_CLIP * 0.5f, 1.3f}, {sv::TIMER_UP_CLIP, 1.0f}}));
    bunnyIdle1 = Clip("BunnyIdle1", 2.0f, true);
    bunnyIdle2 = Clip("BunnyIdle2", 1.5f);
    bunnyDie = Clip("BunnyDamage", sv::BUNNY_DIE_SECONDS);
    targetAppear = Clip("TargetAppear", 0.3f);
    targetAppear.AddTrack("", "localScale", AnimationCurve::EaseInOut(0.0f, 0.6f, 0.3f, 1.0f));

    // Targets: every look is its own state, entered from any state by its trigger.
    target.name = "Target";
    target.AddState({"Idle", nullptr, 1.0f, ""});
    target.AddState({"TargetDefault", &targetAppear, 1.0f, ""});
    target.AddAnyStateTransition("TargetDefault", "TargetDefault");
    for (int id = 1; id <= Constants::MAX_TARGET_ANIMATIONS; ++id) {
        const std::string look = "TargetMonster" + std::to_string(id);
        target.AddState({look, &targetAppear, 1.0f, ""});
        target.AddAnyStateTransition(look, look);
    }
    target.SetDefaultState("Idle");

    bunny.name = "Bunny";
    bunny.AddState({"BunnyIdle1", &bunnyIdle1, 1.0f, ""});
    bunny.AddState({"BunnyIdle2", &bunnyIdle2, 1.0f, "BunnyIdle1"});
    bunny.AddState({"BunnyDamage", &bunnyDie, 1.0f, ""});
    bunny.AddTransition("BunnyIdle1", "BunnyIdle2", "BunnyIdle2");
    bunny.AddAnyStateTransition("BunnyDamage", "BunnyDamage");
    bunny.SetDefaultState("BunnyIdle1");

    mainPanelCtl.name = "MainPanel";
    OneShot(mainPanelCtl, "Shown", "MainPanelOut", &mainPanel, false);
    stoneIconCtl.name = "StoneIcon";
    OneShot(stoneIconCtl, "Shown", "StoneDisappear", &stoneIcon, false);
    timerCtl.name = "Timer";
    OneShot(timerCtl, "Idle", "TimerUp", &timerUp, true);
    starsCounter.name = "StarsCounter";
    OneShot(starsCounter, "Idle", "Shake", &shake, true);
    starFlyCtl.name = "StarFly";
    OneShot(starFlyCtl, "Idle", "FlyFromShare", &starFly, true);
    scoreRecord.name = "ScoreRecord";
    scoreRecord.AddState({"Pulse", &timerUp, 1.0f, "Pulse"});
}

SlingshotParts BuildSlingshot(Scene& scene, Transform& camera, const Sprite& slingshotSprite, const Sprite& pouchSprite,
                              const Sprite& stoneSprite, SoundFX& soundFX) {
    SlingshotParts parts;
    GameObject& slingshot = scene.CreateObject("Slingshot", &camera);
    slingshot.transform().localPosition = sv::SLINGSHOT_LOCAL;
    slingshot.AddComponent<SpriteRenderer>().sprite = &slingshotSprite;
    GameObject& leftRig = scene.CreateObject("LeftRig", &slingshot.transform());
    leftRig.transform().localPosition = sv::FORK_LEFT_LOCAL;
    GameObject& rightRig = scene.CreateObject("RightRig", &slingshot.transform());
    rightRig.transform().localPosition = sv::FORK_RIGHT_LOCAL;
    GameObject& rest = scene.CreateObject("PouchRest", &slingshot.transform());

    GameObject& pouch = scene.CreateObject("Pouch", &slingshot.transform());
    pouch.AddComponent<SpriteRenderer>().sprite = &pouchSprite;
    pouch.AddComponent<SphereCollider>().radius = sv::POUCH_PRESS_RADIUS;
    auto& body = pouch.AddComponent<Rigidbody>();
    body.mass = sv::POUCH_MASS;
    body.useGravity = false;
    auto& spring = pouch.AddComponent<SpringJoint>();
    spring.spring = sv::POUCH_SPRING;
    spring.damper = sv::POUCH_DAMPER;
    spring.anchorTransform = &rest.transform();
    GameObject& leftSide = scene.CreateObject("LeftSide", &pouch.transform());
    leftSide.transform().localPosition = sv::BAND_END_LEFT_LOCAL;
    GameObject& rightSide = scene.CreateObject("RightSide", &pouch.transform());
    rightSide.transform().localPosition = sv::BAND_END_RIGHT_LOCAL;

    auto rubber = [&](const char* name) -> LineRenderer& {
        auto& line = scene.CreateObject(name, &slingshot.transform()).AddComponent<LineRenderer>();
        line.startWidth = line.endWidth = sv::RUBBER_WIDTH;
        line.color = sv::RUBBER_COLOR;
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

    auto& projectile = pouch.AddComponent<Projectile>();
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
        t.AddComponent<SpriteRenderer>().sprite = sprites[0];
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

Prefab SpritePrefab(const char* name, const Sprite* sprite) {
    return [name, sprite](Scene& s, Transform* parent) -> GameObject& {
        GameObject& o = s.CreateObject(name, parent);
        o.AddComponent<SpriteRenderer>().sprite = sprite;
        return o;
    };
}

Prefab ScorePopupPrefab() {
    return [](Scene& s, Transform* parent) -> GameObject& {
        GameObject& o = s.CreateObject("ScorePopup", parent);
        o.AddComponent<TextMesh>().characterSize = 0.12f;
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

UiParts BuildUi(Scene& scene, const Sprite& stoneIcon, const Sprite& button, const Sprite& hand,
                const AnimatorController& stoneIconCtl, const AnimatorController& timerCtl,
                const AnimatorController& starsCounter, const AnimatorController& starFlyCtl,
                const AnimatorController& mainPanelCtl, const AnimatorController& scoreRecord) {
    UiParts ui;
    GameObject& canvas = UiObject(scene, "Canvas", nullptr, {540.0f, 960.0f}, {1080.0f, 1920.0f});
    Transform* root = &canvas.transform();
    ui.canvas = &canvas;

    // In-round heads-up display.
    ui.scoreText = &Label(scene, "ScoreText", root, {0.0f, 840.0f}, 96, "0");
    ui.scoreText->gameObject().SetActive(false);
    auto& scoreAnim = ui.scoreText->gameObject().AddComponent<Animator>();
    scoreAnim.controller = &scoreRecord;
    scoreAnim.SetEnabled(false);
    ui.scoreAnim = &scoreAnim;
    ui.pauseButton = &MakeButton(scene, "PauseButton", root, {440.0f, 860.0f}, {130.0f, 130.0f}, &button);
    ui.pauseButton->gameObject().SetActive(false);
    ui.configButton = &MakeButton(scene, "ConfigButton", root, {440.0f, 860.0f}, {130.0f, 130.0f}, &button);
    ui.configButton->gameObject().SetActive(false);

    GameObject& stonesPanel = UiObject(scene, "StonesPanel", root, {-400.0f, 740.0f}, {260.0f, 90.0f});
    for (int i = 0; i < 3; ++i) {
        GameObject& icon = UiObject(scene, i == 0 ? "Stone1" : i == 1 ? "Stone2" : "Stone3", &stonesPanel.transform(),
                                    {-85.0f + 85.0f * static_cast<float>(i), 0.0f}, {70.0f, 70.0f});
        icon.AddComponent<Image>().sprite = &stoneIcon;
        icon.AddComponent<Animator>().controller = &stoneIconCtl;
        icon.SetActive(false);
        ui.stoneIcons[static_cast<std::size_t>(i)] = &icon;
    }
    ui.stonesPanel = &stonesPanel;

    GameObject& timerObject = UiObject(scene, "Timer", root, {0.0f, 720.0f}, {300.0f, 100.0f});
    ui.timerText = &timerObject.AddComponent<Text>();
    ui.timerText->fontSize = 72;
    ui.timerAnim = &timerObject.AddComponent<Animator>();
    ui.timerAnim->controller = &timerCtl;
    timerObject.SetActive(false);
    ui.timerObject = &timerObject;

    GameObject& starsPanel = UiObject(scene, "StarsPanel", root, {-380.0f, 860.0f}, {300.0f, 110.0f});
    Trace(starsPanel, "starsPanel");
    ui.starsText = &Label(scene, "StarsText", &starsPanel.transform(), {40.0f, 0.0f}, 64, "X 0");
    ui.starsAnim = &starsPanel.AddComponent<Animator>();
    ui.starsAnim->controller = &starsCounter;
    ui.starBlink = &UiObject(scene, "StarBlink", &starsPanel.transform(), {-90.0f, 0.0f}, {140.0f, 140.0f});
    ui.starBlink->AddComponent<Image>();
    ui.starBlink->SetActive(false);
    GameObject& starFly = UiObject(scene, "RewardStar", &starsPanel.transform(), {0.0f, -400.0f}, {120.0f, 120.0f});
    starFly.AddComponent<Image>();
    ui.starFlyAnim = &starFly.AddComponent<Animator>();
    ui.starFlyAnim->controller = &starFlyCtl;
    ui.starsPanel = &starsPanel;

    // Welcome panel of the first launch: a hand showing the pull.
    GameObject& welcome = UiObject(scene, "WelcomePanel", root, {0.0f, -500.0f}, {400.0f, 400.0f});
    welcome.AddComponent<Image>().sprite = &hand;
    Trace(welcome, "welcomePanel");
    welcome.SetActive(false);
    ui.welcomePanel = &welcome;

    // Main panel: best and last score, play.
    GameObject& mainPanel = UiObject(scene, "MainPanel", root, {0.0f, 0.0f}, {900.0f, 1100.0f});
    mainPanel.AddComponent<Image>();
    ui.mainPanelAnim = &mainPanel.AddComponent<Animator>();
    ui.mainPanelAnim->controller = &mainPanelCtl;
    Trace(mainPanel, "mainPanel");
    Transform* mp = &mainPanel.transform();
    ui.bestScoreCaption = &Label(scene, "BestScoreCaption", mp, {-200.0f, 330.0f}, 56);
    ui.bestScoreText = &Label(scene, "BestScoreText", mp, {-200.0f, 230.0f}, 96, "0");
    ui.lastScoreCaption = &Label(scene, "LastScoreCaption", mp, {200.0f, 330.0f}, 56);
    ui.lastScoreText = &Label(scene, "LastScoreText", mp, {200.0f, 230.0f}, 96, "0");
    // Below the pouch, so the panel's last moments do not take a press meant for it.
    ui.playButton = &MakeButton(scene, "PlayButton", mp, {0.0f, -420.0f}, {420.0f, 200.0f}, &button);
    mainPanel.SetActive(false);
    ui.mainPanel = &mainPanel;

    // High scores of every mode (their window comes with the menus).
    GameObject& highScores = UiObject(scene, "HighScores", root, {0.0f, 0.0f}, {800.0f, 900.0f});
    Trace(highScores, "highScores");
    ui.highScoreEndless = &Label(scene, "HighScoreEndless", &highScores.transform(), {0.0f, 200.0f}, 72, "0");
    ui.highScoreTime = &Label(scene, "HighScoreTime", &highScores.transform(), {0.0f, 0.0f}, 72, "0");
    ui.highScoreBunny = &Label(scene, "HighScoreBunny", &highScores.transform(), {0.0f, -200.0f}, 72, "0");
    highScores.SetActive(false);

    // Pause panel.
    GameObject& paused = UiObject(scene, "PausedPanel", root, {0.0f, 0.0f}, {1080.0f, 1920.0f});
    paused.AddComponent<Image>().color = {0.0f, 0.0f, 0.0f, 0.5f};
    Trace(paused, "pausedPanel");
    ui.resumeButton = &MakeButton(scene, "ResumeButton", &paused.transform(), {0.0f, 0.0f}, {420.0f, 200.0f}, &button);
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

bool UiHitTest(const Scene& scene, glm::vec2 screenPoint) {
    // The canvas is scaled to fit the screen and centred.
    const float scale = std::min(static_cast<float>(Screen::width) / 1080.0f, static_cast<float>(Screen::height) / 1920.0f);
    const glm::vec2 origin((static_cast<float>(Screen::width) - 1080.0f * scale) * 0.5f,
                           (static_cast<float>(Screen::height) - 1920.0f * scale) * 0.5f);
    const glm::vec2 canvasPoint = (screenPoint - origin) / scale;
    for (auto& object : scene.objects()) {
        if (!object->activeInHierarchy()) continue;
        const auto* buttonComponent = object->GetComponent<Button>();
        const auto* rect = object->GetComponent<RectTransform>();
        if (buttonComponent && rect && buttonComponent->isActiveAndEnabled() && buttonComponent->interactable &&
            rect->Contains(canvasPoint))
            return true;
    }
    return false;
}

}  // namespace game
