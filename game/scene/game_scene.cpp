/*
 * Builds the whole playable scene in code: it creates the objects, adds their components and
 * connects them by pointers. The assets come first, since everything else refers to them; then the
 * world, the user interface from its layouts, the managers that need the interface's elements, and
 * last the links between them. A picture or manifest that cannot be read does not stop the build
 * but is noted in a list of failures that the caller can ask for. Destroying the scene also takes
 * its service screens back from the application.
 */
#include "game/scene/game_scene.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animation_library.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/assets/asset_cache.h"
#include "engine/assets/standard_loaders.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/spring_joint.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/null_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/text/ui_fonts.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/effects/random_background.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/hash_ids.h"
#include "game/foundation/objects_pooler.h"
#include "game/menus/menu_controller.h"
#include "game/round/add_score.h"
#include "game/round/bonus.h"
#include "game/round/bunny.h"
#include "game/round/center_hit.h"
#include "game/round/hit.h"
#include "game/round/level_controller.h"
#include "game/round/missed_collider.h"
#include "game/round/projectile.h"
#include "game/round/score_manager.h"
#include "game/round/stone_manager.h"
#include "game/round/target.h"
#include "game/round/timer.h"
#include "game/scene/menu_screens.h"
#include "game/scene/scene_parts.h"
#include "game/scene/scene_values.h"
#include "game/scene/skin_screens.h"
#include "game/scene/service_overlay.h"
#include "game/scene/sound_bank.h"
#include "game/scene/ui_screens.h"
#include "game/services/messages.h"
#include "game/stars_skins/share_sheet_screen.h"
#include "game/stars_skins/stars_manager.h"
#include "game/targets/position_camera.h"
#include "game/targets/target_animation.h"
#include "game/targets/target_spawner.h"
#include "platform/files/files.h"
#include "platform/log/log.h"

namespace game {

namespace sv = scene_values;

namespace {

// The field's backdrops, in the order the random background picks them by.
constexpr const char* kBackdrops[] = {"art/backdrops/meadow_day.svg", "art/backdrops/meadow_dusk.svg",
                                      "art/backdrops/forest_day.svg", "art/backdrops/hills_day.svg",
                                      "art/backdrops/lake_dusk.svg",  "art/backdrops/orchard_day.svg"};

}  // namespace

// Everything the scene refers to that is not an object: systems, sprites, clips, controllers,
// curves, sounds, the mixer. Owned here so it outlives the scene's objects.
struct GameScene::Assets {
    struct KitPicture {
        std::string name, file;
        glm::vec4 border;  // left, bottom, right, top; none for a picture the kit does not slice
    };

    // Members are initialised in the order they are declared, not in the order of this list. The
    // sprites load their pictures before this body runs, but `frames` is filled only here, so a
    // FindSprite call made earlier would not see the animation frames.
    Assets(Scene& scene, const GameSceneOptions& options)
        : physics(scene),
          input(scene),
          ui(scene),
          audio(options.audioBackend ? *options.audioBackend : audioBackendFallback),
          ownCache(options.assets ? nullptr : HeadlessCache()),
          cache(options.assets ? *options.assets : *ownCache),
          renderer(scene, options.renderDevice ? *options.renderDevice : nullDevice),
          animation(Application::services().resources, [this](std::string_view image) { return FindSprite(image); }) {
        // The pictures animations show as frames, at the size of the sprite they stand in for.
        for (int id = 1; id <= Constants::MAX_TARGET_ANIMATIONS; ++id) {
            char path[40];
            // The name carries the plain number and the file two digits: id 3 gives the sprite
            // monster_3 from monster_03.svg.
            std::snprintf(path, sizeof path, "art/targets/monster_%02d.svg", id);
            frames.push_back(MakeSprite(("monster_" + std::to_string(id)).c_str(), path, sv::TARGET_SIZE));
        }
        for (const char* look : {"blink", "ears", "hurt", "ko"})
            frames.push_back(MakeSprite((std::string("bunny_") + look).c_str(),
                                        (std::string("art/field/bunny_") + look + ".svg").c_str(), sv::BUNNY_SIZE));
        // Starts at 2 because the first picture of the burst, hit_1.svg, is already the hitBurst
        // sprite.
        for (int i = 2; i <= 4; ++i)
            frames.push_back(MakeSprite(("hit_" + std::to_string(i)).c_str(),
                                        ("art/effects/hit_" + std::to_string(i) + ".svg").c_str(), sv::HIT_SIZE));
        // The UI's pictures fill their rectangles; the kit's manifest gives each its 9-slice frame.
        ReadKit();
        // A backdrop that fails to load is left out, so the ones after it move up by one index.
        for (const char* path : kBackdrops)
            if (const Texture* t = Picture(path)) backdrops.push_back(t);
        rubberMaterial.SetColor(shader_property::COLOR, sv::RUBBER_COLOR);
        slingshotMaterial.mainTexture = slingshot.texture;
        blurMaterial.shader = shader_name::BLUR;
        // Uploaded now, so that play creates no device texture.
        for (const Texture* t : pictures) renderer.Upload(t);
    }

    // The world's sprites by picture; the heads-up display's own sizes are not frames of anything.
    const Sprite* FindSprite(std::string_view image) const {
        // Compares the texture's path, not the sprite's name. A sprite whose picture failed to
        // load has no texture and can never match.
        auto is = [image](const Sprite& s) { return s.texture && s.texture->path == image; };
        for (const Sprite* s : {&target, &bunny, &hitBurst, &hitFX, &centerShot, &bonusFX, &missMark, &starFly})
            if (is(*s)) return s;
        for (const Sprite& s : frames)
            if (is(s)) return &s;
        // Null tells the animation library that no world sprite shows this picture. The pointers
        // returned above stay valid as long as the assets do, since they lead to members or into a
        // deque.
        return nullptr;
    }

    // The backend may outlive the scene: it lets go of the clips before they go.
    ~Assets() {
        // The body of a destructor runs before any member is destroyed, so the audio system and a
        // bank owned here both still exist. `sounds` is null until the scene's constructor has
        // chosen a bank.
        if (sounds)
            for (const SoundBank::Entry& e : sounds->entries()) audio.backend().ReleaseClip(*e.clip);
    }

    // Used when the caller brings no asset cache. It is static because it runs while the members
    // are still being initialised, and it reads the application's resources directly, so those
    // must be installed by then.
    static std::unique_ptr<AssetCache> HeadlessCache() {
        auto cache = std::make_unique<AssetCache>(*Application::services().resources);
        RegisterHeadlessLoaders(*cache);
        return cache;
    }

    // The picture at this path from the asset cache; a failure is kept for the start-up check.
    const Texture* Picture(const char* path) {
        // The texture belongs to the cache; callers get a plain pointer, or null after a failure.
        const Asset<Texture>& asset = cache.GetResource<Texture>(path);
        if (!asset.ok()) {
            std::string failure = std::string(path) + ": " + asset.error();
            // Several sprites may ask for the same broken file, and the failure is listed once.
            if (std::find(failures.begin(), failures.end(), failure) == failures.end())
                failures.push_back(std::move(failure));
            return nullptr;
        }
        // Keeps one entry for each texture, however many sprites share it, so that the upload loop
        // does not handle a texture twice.
        if (std::find(pictures.begin(), pictures.end(), asset.get()) == pictures.end()) pictures.push_back(asset.get());
        return asset.get();
    }
    // A failed picture still yields a sprite, with a null texture. The member initialisers call
    // this, so `cache`, `pictures` and `failures` must be declared before the sprites.
    Sprite MakeSprite(const char* name, const char* path, glm::vec2 size) { return Sprite{name, Picture(path), size}; }

    // art/ui/kit.json: {"pictures": [{"name", "file", "size", "slice": [left, top, right, bottom]}]}.
    void ReadKit() {
        const Asset<TextAsset>& manifest = cache.GetResource<TextAsset>("art/ui/kit.json");
        if (!manifest.ok()) {
            failures.push_back("art/ui/kit.json: " + manifest.error());
            return;
        }
        // With exceptions turned off, malformed text gives a discarded value instead of a throw.
        // That value is not an object, so the check below reports it together with a document of
        // the wrong shape.
        const nlohmann::json doc = nlohmann::json::parse(manifest.get()->text, nullptr, false);
        if (!doc.is_object() || !doc.contains("pictures") || !doc["pictures"].is_array()) {
            failures.push_back("art/ui/kit.json: not the kit's manifest");
            return;
        }
        for (const nlohmann::json& p : doc["pictures"]) {
            // An entry without a text name and file is passed over without a failure; the rest of
            // the manifest is still read.
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("file") ||
                !p["file"].is_string())
                continue;
            KitPicture picture{p["name"].get<std::string>(), p["file"].get<std::string>(), glm::vec4(0.0f)};
            if (p.contains("slice")) {
                const nlohmann::json& sl = p["slice"];
                // The manifest's order differs from the border's, so the numbers are rearranged: a
                // slice of [10, 20, 30, 40] becomes the border (10, 40, 30, 20). Anything but an
                // array of four numbers leaves the border at zero, and the picture is then not
                // sliced.
                if (sl.is_array() && sl.size() == 4 &&
                    std::all_of(sl.begin(), sl.end(), [](const auto& v) { return v.is_number(); }))
                    picture.border = glm::vec4(sl[0].get<float>(), sl[3].get<float>(), sl[2].get<float>(), sl[1].get<float>());
            }
            kit.push_back(std::move(picture));
        }
    }
    // Returns a pointer into the vector, which is valid because ReadKit has finished filling it
    // before any lookup. If a name appears twice, the first entry wins.
    const KitPicture* Kit(std::string_view name) const {
        for (const KitPicture& k : kit)
            if (k.name == name) return &k;
        return nullptr;
    }
    // A layout's picture: the kit's by name, or a drawing of the game's by its path under art/.
    static bool ArtPath(std::string_view p) {
        // Accepts art/field/stone.svg but not art/../stone.svg: the two dots are refused so that a
        // layout's name cannot lead out of the art folder.
        return p.starts_with("art/") && p.ends_with(".svg") && p.find("..") == std::string_view::npos;
    }
    // A name from the kit counts as known without opening its file. A path under art/ is known
    // only if it loads, so this question may itself create and upload the sprite.
    bool KnownUiPicture(std::string_view name) { return Kit(name) || (ArtPath(name) && UiPicture(name)); }
    // Creates each sprite at its first request and returns the same one afterwards. Null means
    // that the name is neither in the kit nor a valid path, or that the picture did not load; a
    // failure is not remembered here, so the next request tries again.
    const Sprite* UiPicture(std::string_view name) {
        for (const Sprite& s : uiPictures)
            if (s.name == name) return &s;
        const KitPicture* k = Kit(name);
        if (!k && !ArtPath(name)) return nullptr;
        const std::string path = k ? k->file : std::string(name);
        if (!Picture(path.c_str())) return nullptr;
        Sprite& s = uiPictures.emplace_back(MakeSprite(std::string(name).c_str(), path.c_str(), {1.0f, 1.0f}));
        if (k) s.border = k->border;
        // The constructor's upload loop covers only the pictures known at that time; one first
        // asked for later has to be uploaded here.
        renderer.Upload(s.texture);
        return &s;
    }

    PhysicsWorld physics;
    InputSystem input;
    UiSystem ui;
    // Stands before `audio`, which may be built on it when the options bring no backend. The null
    // device before the renderer and the owned cache before the cache reference follow the same
    // rule.
    NullAudioBackend audioBackendFallback;
    AudioSystem audio;
    NullRenderDevice nullDevice;
    std::unique_ptr<AssetCache> ownCache;
    // Refers to the caller's cache when one is given, which then has to outlive the scene, and
    // otherwise to `ownCache`.
    AssetCache& cache;
    Renderer renderer;
    AudioMixer mixer;
    // Filled only when the options give no sounds; `sounds` points to whichever bank is in use.
    std::unique_ptr<SoundBank> ownSounds;
    const SoundBank* sounds = nullptr;

    // Before the sprites, which fill them as they load their pictures.
    std::vector<const Texture*> pictures;
    std::vector<std::string> failures;
    std::vector<KitPicture> kit;
    std::deque<Sprite> uiPictures;  // stable: images keep pointers to them
    UiScreens screens;
    UiScreens overlayScreens;

    // These initialisers run before the constructor's body, so their textures are already in
    // `pictures` when the body uploads them.
    Sprite stone = MakeSprite("stone", "art/field/stone.svg", {0.3f, 0.3f});
    Sprite slingshot = MakeSprite("slingshot", "art/slingshot/skin0_frame.svg", {1.0f, 1.4f});
    Sprite fork = MakeSprite("fork", "art/slingshot/skin0_fork.svg", {1.0f, 0.14f});
    Sprite pouch = MakeSprite("pouch", "art/slingshot/skin0_pouch.svg", {0.3f, 0.2f});
    Sprite target = MakeSprite("target", "art/targets/target_default.svg", sv::TARGET_SIZE);
    Sprite shadeSquare = MakeSprite("shade_square", "art/targets/shade_square.svg", sv::TARGET_SIZE);
    Sprite shadeCircle = MakeSprite("shade_circle", "art/targets/shade_circle.svg", sv::TARGET_SIZE);
    Sprite starDecor = MakeSprite("star", "art/targets/star_decor.svg", {0.6f, 0.6f});
    Sprite starFly = MakeSprite("star_fly", "art/effects/star_fly.svg", {0.6f, 0.6f});
    Sprite stoneBonus = MakeSprite("bonus_stone", "art/field/bonus_stone.svg", {1.0f, 1.0f});
    Sprite clockBonus = MakeSprite("bonus_clock", "art/field/bonus_clock.svg", {1.0f, 1.0f});
    Sprite stoneBonusShade = MakeSprite("bonus_stone_shade", "art/field/bonus_stone_shade.svg", {1.0f, 1.0f});
    Sprite clockBonusShade = MakeSprite("bonus_clock_shade", "art/field/bonus_clock_shade.svg", {1.0f, 1.0f});
    Sprite bunny = MakeSprite("bunny", "art/field/bunny_idle.svg", sv::BUNNY_SIZE);
    Sprite hitBurst = MakeSprite("hit", "art/effects/hit_1.svg", sv::HIT_SIZE);
    Sprite hitFX = MakeSprite("hit_fx", "art/effects/hit_fx.svg", {2.0f, 2.0f});
    Sprite centerShot = MakeSprite("bulls_eye", "art/effects/bulls_eye.svg", {1.8f, 1.8f});
    Sprite bonusFX = MakeSprite("bonus_fx", "art/effects/bonus_fx.svg", {2.0f, 2.0f});
    Sprite missMark = MakeSprite("miss", "art/effects/miss.svg", {0.8f, 0.8f});
    std::vector<const Texture*> backdrops;
    Material rubberMaterial;  // both bands'; a skin sets its "_Color"
    Material slingshotMaterial;  // the frame's; a skin sets its main texture
    Material blurMaterial;
    std::deque<Sprite> frames;  // stable addresses: clips keep pointers to them

    AnimationLibrary animation;  // after every sprite it may name
    AnimationCurve approachCurve;
};

namespace {

// A scene given no clips renders them; without them it still runs, silent, and says why.
std::unique_ptr<SoundBank> LoadSounds() {
    // This text is what gets logged when there are no resources at all; a failed load is given the
    // same string to put its own reason in.
    std::string error = "No resources are installed to read the sounds from.";
    if (Application::HasServices() && Application::services().resources) {
        if (auto bank = SoundBank::Load(*Application::services().resources, &error)) return bank;
    }
    platform::Log::Error(error);
    // An empty bank instead of null, so the caller can go through its entries without a check.
    return SoundBank::Empty();
}

// Only sets the size and the template. For the miss markers, for example, it is MissedCollider's
// Start that calls Init on the pool, so both values must be in place by then.
void Pool(ObjectsPooler& pool, int amount, Prefab prefab) {
    pool.pooledAmount = amount;
    pool.pooledObject = std::move(prefab);
}

}  // namespace

GameScene::~GameScene() {
    // Withdraws the screens only if this scene installed them; otherwise the application would be
    // left with pointers to an overlay that goes away with the scene. The services are checked
    // again because they may have been removed since.
    if (installedScreens_ && Application::HasServices() && Application::services().setServiceScreens)
        Application::services().setServiceScreens(nullptr, nullptr);
}

// Joins the failures of pictures, layouts and wiring with those of the animation library. The
// result is a copy, so problems noted afterwards appear only in a new call.
std::vector<std::string> GameScene::assetFailures() const {
    std::vector<std::string> all = assets_->failures;
    for (const std::string& f : assets_->animation.failures()) all.push_back(f);
    return all;
}

AnimationLibrary& GameScene::animation() { return assets_->animation; }

GameScene::GameScene(Scene& scene, const GameSceneOptions& options)
    : scene_(scene), assets_(std::make_unique<Assets>(scene, options)) {
    Application::SetActiveScene(&scene);
    Assets& a = *assets_;
    a.physics.gravity = sv::GRAVITY;
    a.audio.Install(scene);
    a.input.pointerLayer = &a.ui;
    // `refs_` gathers plain pointers to what is built here. The scene or the assets own the
    // objects behind them.
    refs_.renderer = &a.renderer;
    // Numbers, titles and buttons are bold; the face itself is the app's to find.
    if (options.fonts) a.renderer.SetFont(options.fonts->bold.get());
    refs_.physics = &a.physics;
    refs_.input = &a.input;
    refs_.ui = &a.ui;
    refs_.audio = &a.audio;
    refs_.assets = &a.cache;
    a.mixer.ExposeVolume("SFXVolume", 0.0f);
    // A bank loaded here is moved into `ownSounds` first, so the pointer stays valid after this
    // statement.
    a.sounds = options.sounds ? options.sounds : (a.ownSounds = LoadSounds()).get();
    // Each clip loaded here is released again in the destructor of Assets, which goes through the
    // same bank.
    for (const SoundBank::Entry& e : a.sounds->entries()) a.audio.backend().LoadClip(*e.clip);

    // Clips and controllers are files; each wait below is the length of the clip its animator plays.
    AnimationLibrary& anim = a.animation;
    a.approachCurve = AnimationCurve({{0.0f, 0.0f, 0.0f, 2.0f}, {sv::APPROACH_CURVE_TIME, 1.0f, 0.0f, 0.0f}});

    // Lives until the end of the constructor. StoneManager's Awake, for example, reads a clip that
    // is assigned only after the component has been added, and Target's Awake looks for objects by
    // tag, so no component may wake before the wiring is done.
    Scene::Construction block(scene);

    // Shared services of the scene.
    refs_.eventManager = &scene.CreateObject("EventManager").AddComponent<EventManager>();
    GameObject& gmObject = scene.CreateObject("GameManager");
    auto& gm = gmObject.AddComponent<GameManager>();
    gm.mixer = &a.mixer;
    refs_.gameManager = &gm;

    // Sound player.
    GameObject& soundObject = scene.CreateObject("SoundFX");
    soundObject.SetTag(std::string(Tags::SoundFX));
    // The sources are on the object before SoundFX is added, and each plays through the mixer that
    // the game manager also holds.
    for (int i = 0; i < sv::SOUND_SOURCES; ++i) soundObject.AddComponent<AudioSource>().outputMixer = &a.mixer;
    auto& soundFX = soundObject.AddComponent<SoundFX>();
    WireSoundFX(soundFX, *a.sounds);
    refs_.soundFX = &soundFX;

    // Camera, with the slingshot as its child.
    GameObject& cameraObject = scene.CreateObject("MainCamera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().localPosition = sv::CAMERA_START;
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.fieldOfView = sv::CAMERA_FOV;
    auto& blur = cameraObject.AddComponent<SimpleBlur>();
    blur.BlurMaterial = &a.blurMaterial;
    blur.Iterations = sv::BLUR_ITERATIONS;
    blur.DownRes = sv::BLUR_DOWN_RES;
    blur.SetEnabled(false);
    auto& positionCamera = cameraObject.AddComponent<PositionCamera>();
    positionCamera.baseDistance = sv::CAMERA_BACK_STEP;
    refs_.camera = &camera;
    refs_.positionCamera = &positionCamera;

    // The materials and the fork and pouch sprites given here are the same objects that WireSkins
    // receives further down, so a skin changes the slingshot already standing in the scene.
    SlingshotParts sling =
        BuildSlingshot(scene, cameraObject.transform(), a.slingshotMaterial, a.slingshot.size, a.fork, a.pouch, a.stone,
                       a.rubberMaterial, soundFX);
    refs_.projectile = sling.projectile;
    refs_.stonePool = sling.stonePool;

    // Background.
    GameObject& background = scene.CreateObject("Background");
    background.transform().localPosition = sv::BACKGROUND_POSITION;
    background.AddComponent<MeshRenderer>().size = sv::BACKGROUND_SIZE;
    auto& randomBackground = background.AddComponent<RandomBackground>();
    randomBackground.textures = a.backdrops;
    // White, morning, warm sun, fresh, peach, lavender: light enough never to darken the field.
    randomBackground.tintColors = {{1.0f, 1.0f, 1.0f, 1.0f},  {0.92f, 0.97f, 1.0f, 1.0f}, {1.0f, 0.95f, 0.86f, 1.0f},
                                   {0.93f, 1.0f, 0.9f, 1.0f}, {1.0f, 0.92f, 0.88f, 1.0f}, {0.95f, 0.93f, 1.0f, 1.0f}};

    // The round's objects: the controller (with the id table), spawner, wallet, stones, score.
    GameObject& lcObject = scene.CreateObject("LevelController");
    // Target finds the controller by this tag when it wakes; without it a hit would no longer set
    // the place of the score popup.
    lcObject.SetTag(std::string(Tags::LevelController));
    auto& hash = lcObject.AddComponent<HashIDs>();
    auto& lc = lcObject.AddComponent<LevelController>();
    refs_.levelController = &lc;
    randomBackground.hash = &hash;

    // The common parent of the bonus, the bunny and the effect pools, also given to BuildField. A
    // target passes on its local position for the score and the star, which fits only where both
    // sides measure from the same parent.
    GameObject& playField = scene.CreateObject("PlayField");
    refs_.playField = &playField;

    FieldParts field = BuildField(scene, playField.transform(), *sling.pouchRest, a.target, a.shadeSquare, a.shadeCircle,
                                  a.starDecor, anim.Controller("target"), a.approachCurve);
    refs_.targetPool = field.targetPool;

    auto& spawner = scene.CreateObject("TargetSpawner").AddComponent<TargetSpawner>();
    refs_.spawner = &spawner;

    // Bonus.
    GameObject& bonus = scene.CreateObject("Bonus", &playField.transform());
    {
        auto& sprite = bonus.AddComponent<SpriteRenderer>();
        GameObject& shade = scene.CreateObject("Shade", &bonus.transform());
        shade.transform().localPosition = sv::SHADE_LOCAL;
        auto& shadeSprite = shade.AddComponent<SpriteRenderer>();
        auto& box = bonus.AddComponent<BoxCollider>();
        // A trigger reports the stone's entry without pushing it back.
        box.isTrigger = true;
        box.size = sv::BONUS_BOX;
        auto& b = bonus.AddComponent<Bonus>();
        b.spriteRenderer = &sprite;
        b.shadeRenderer = &shadeSprite;
        b.stoneDecor = &a.stoneBonus;
        b.clockDecor = &a.clockBonus;
        b.stoneShade = &a.stoneBonusShade;
        b.clockShade = &a.clockBonusShade;
        // Called after the four pictures are assigned, so the choice of type finds them in place.
        b.SetType(Bonus::BonusType::Stones);
        bonus.SetActive(false);
    }
    refs_.bonus = &bonus;

    // Bunny: its body (collider) is shown only while it lives.
    GameObject& bunny = scene.CreateObject("Bunny", &playField.transform());
    bunny.transform().localPosition = sv::FLY_TO_START;
    // Kinematic, so gravity and collisions do not move the bunny; its position comes from code.
    bunny.AddComponent<Rigidbody>().isKinematic = true;
    auto& bunnyScript = bunny.AddComponent<Bunny>();
    {
        GameObject& body = scene.CreateObject("BunnyBody", &bunny.transform());
        body.AddComponent<SpriteRenderer>().sprite = &a.bunny;
        auto& capsule = body.AddComponent<CapsuleCollider>();
        capsule.isTrigger = true;
        capsule.radius = sv::BUNNY_CAPSULE_RADIUS;
        capsule.height = sv::BUNNY_CAPSULE_HEIGHT;
        auto& bunnyAnim = body.AddComponent<Animator>();
        bunnyAnim.controller = &anim.Controller("bunny");
        bunnyScript.hash = &hash;
        bunnyScript.bunnyAnim = &bunnyAnim;
        // The script gets the child, not the object it sits on, so the body can be hidden while
        // the script's own object stays active.
        bunnyScript.bunny = &body;
        bunny.AddComponent<PlaceAtFieldCentre>().spawner = &spawner;
    }
    // Switched off only after the body and its links are complete; the level controller gets this
    // same object below.
    bunny.SetActive(false);
    refs_.bunny = &bunny;
    refs_.bunnyScript = &bunnyScript;

    // Miss zone behind and under the field, with its markers.
    GameObject& missZone = scene.CreateObject("MissZone");
    auto& missed = missZone.AddComponent<MissedCollider>();
    // Both boxes sit on one object and so report to the same MissedCollider. A stone that crosses
    // the floor and then the wall is still one miss, because the first entry marks it.
    for (auto [center, size] : {std::pair{sv::MISS_WALL_CENTER, sv::MISS_WALL_SIZE},
                                std::pair{sv::MISS_FLOOR_CENTER, sv::MISS_FLOOR_SIZE}}) {
        auto& box = missZone.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.center = center;
        box.size = size;
    }
    auto& missPool = scene.CreateObject("MissMarkers").AddComponent<ObjectsPooler>();
    Pool(missPool, sv::MISS_MARKER_POOL, SpritePrefab("MissMarker", &a.missMark, &anim.Controller("miss")));
    missed.missesPooler = &missPool;
    missed.missClip = &anim.Clip("miss");
    refs_.missZone = &missed;

    // Effect pools under the field, so their clones take play-field positions.
    auto effectPool = [&](const char* name, const Sprite* sprite, const char* controller) -> ObjectsPooler& {
        auto& pool = scene.CreateObject(name, &playField.transform()).AddComponent<ObjectsPooler>();
        Pool(pool, sv::EFFECT_POOL, SpritePrefab(name, sprite, &anim.Controller(controller)));
        return pool;
    };
    ObjectsPooler& hitsPool = effectPool("HitAnimations", &a.hitBurst, "hit");
    ObjectsPooler& hitFXPool = effectPool("HitEffects", &a.hitFX, "hit_fx");
    ObjectsPooler& centerShotPool = effectPool("BullsEyeEffects", &a.centerShot, "bulls_eye");
    ObjectsPooler& bonusFXPool = effectPool("BonusEffects", &a.bonusFX, "bonus_fx");
    auto& addScorePool = scene.CreateObject("ScorePopups", &playField.transform()).AddComponent<ObjectsPooler>();
    Pool(addScorePool, sv::EFFECT_POOL, ScorePopupPrefab());
    auto& starsPool = scene.CreateObject("FlyingStars", &playField.transform()).AddComponent<ObjectsPooler>();
    Pool(starsPool, sv::STAR_POOL, FlyingStarPrefab(&a.starFly));

    // The user interface: its screens are layouts under assets/ui/ (docs/ui.md), built under one
    // canvas; the game's fields are the elements that fill them, by name. The menu controller
    // comes first: the layouts' buttons call its operations.
    // The services' screens first: their back key is taken before the menus look at it.
    auto& overlay = scene.CreateObject("ServiceOverlay").AddComponent<ServiceOverlay>();
    auto& shareSheet = scene.CreateObject("ShareSheetScreen").AddComponent<ShareSheetScreen>();
    refs_.serviceOverlay = &overlay;
    auto& menu = scene.CreateObject("MenuController").AddComponent<MenuController>();
    refs_.menuController = &menu;
    UiOperations operations = MenuOperations(menu);
    // Added before any layout is built, since the rules below accept a button only if its
    // operation is already in this table.
    AddSkinOperations(operations);
    UiScreenSources sources;
    sources.resources = Application::HasServices() ? Application::services().resources : nullptr;
    // The rules answer whether a name used in a layout exists; the context further down turns such
    // a name into the actual sprite, controller or font. Both go through the same UiPicture
    // lookup, so a picture that passed the check is found again.
    sources.rules.knownPicture = [&a](std::string_view p) { return a.KnownUiPicture(p); };
    // Holds a reference to a local table, so `sources` must not be used after this constructor.
    // Both builders that take it, for the screens and for the overlay, are called before it ends.
    sources.rules.knownOperation = [&operations](std::string_view op) { return operations.find(op) != operations.end(); };
    // A message number is accepted if it has a name in the table of messages.
    sources.rules.knownMessage = [](int id) { return !Messages::Name(id).empty(); };
    sources.context.sprite = [&a](std::string_view p) { return a.UiPicture(p); };
    sources.context.controller = [&anim](std::string_view name) { return &anim.Controller(std::string(name)); };
    if (options.fonts) {
        sources.context.regular = options.fonts->regular.get();
        sources.context.bold = options.fonts->bold.get();
    }
    UiFieldMap fields(a.failures);
    // A field no layout fills gets a hidden stand-in, so the scene is still whole (and says why).
    fields.standIn = [&scene, &a](std::string_view name) -> GameObject& {
        // Carries one component of each kind that the fields below ask for, so a lookup for a
        // text, an animator or a button finds something whichever field is missing. The canvas may
        // itself be missing if the layouts could not be built, and the object then has no parent.
        GameObject& o = scene.CreateObject("StandIn_" + std::string(name),
                                           a.screens.canvas ? &a.screens.canvas->transform() : nullptr);
        o.AddComponent<RectTransform>();
        o.AddComponent<Image>();
        o.AddComponent<Text>();
        o.AddComponent<Button>();
        o.AddComponent<Animator>();
        o.SetActive(false);
        return o;
    };
    // Fills `fields`, from which all the lookups below read, so every manager that needs an
    // element of the interface is created after this call.
    BuildUiScreens(scene, sources, sv::CANVAS_REFERENCE, a.screens, fields, a.failures);
    refs_.screens = &a.screens;

    GameObject& stonesPanel = *fields.Object("stonesPanel");
    auto& stoneManager = stonesPanel.AddComponent<StoneManager>();
    stoneManager.stone1 = fields.Object("stoneManager.stone1");
    stoneManager.stone2 = fields.Object("stoneManager.stone2");
    stoneManager.stone3 = fields.Object("stoneManager.stone3");
    stoneManager.hash = &hash;
    stoneManager.stoneClip = &anim.Clip("stone_disappear");
    refs_.stoneManager = &stoneManager;

    auto& scoreManager = scene.CreateObject("ScoreManager").AddComponent<ScoreManager>();
    scoreManager.scoreText = fields.Get<Text>("scoreText", "text");
    scoreManager.scoreAnim = fields.Get<Animator>("scoreAnim", "animator");
    refs_.scoreManager = &scoreManager;

    auto& timer = fields.Object("timer")->AddComponent<Timer>();
    timer.timer = fields.Get<Text>("timer", "text");
    // The clock stores the score itself when the time runs out, which is why the score manager is
    // created before it.
    timer.scoreManager = &scoreManager;
    timer.hash = &hash;
    timer.anim = fields.Get<Animator>("timer", "animator");
    // Cream, and the colour its time bonus animation comes back to.
    if (timer.timer) timer.timer->color = sv::TIMER_TEXT_COLOR;
    refs_.timer = &timer;

    GameObject& starsObject = scene.CreateObject("StarsManager");
    // Target looks up the stars manager by this tag to tell it where the next star starts.
    starsObject.SetTag(std::string(Tags::StarsManager));
    auto& stars = starsObject.AddComponent<StarsManager>();
    stars.starsText = fields.Get<Text>("starsText", "text");
    stars.starsPooler = &starsPool;
    stars.starBlink = fields.Object("starBlink");
    stars.starsAnim = fields.Get<Animator>("starsAnim", "animator");
    stars.hash = &hash;
    stars.starFlyAnim = fields.Get<Animator>("starFlyAnim", "animator");
    stars.starFlyFromShareClip = &anim.Clip("fly_from_share");
    stars.soundFX = &soundFX;
    refs_.starsManager = &stars;

    // Wiring of the round.
    spawner.targetsPooler = field.targetPool;
    spawner.levelController = &lc;
    spawner.hash = &hash;
    spawner.scoreManager = &scoreManager;
    spawner.stoneManager = &stoneManager;
    spawner.soundFX = &soundFX;
    spawner.bonus = &bonus;
    spawner.timer = &timer;

    // The camera's component was created before the field, so the points it measures by are handed
    // over only now.
    positionCamera.leftVisiblePoint = field.leftVisiblePoint;
    positionCamera.rightVisiblePoint = field.rightVisiblePoint;
    positionCamera.flyToPosition = field.flyToPosition;
    positionCamera.testTarget = ObjectHandle(field.testTarget);
    positionCamera.testTargetLeftSide = field.testTargetLeftSide;
    positionCamera.testTargetRightSide = field.testTargetRightSide;
    positionCamera.testTargetUpSide = field.testTargetUpSide;
    positionCamera.targetSpawner = &spawner;

    // The sprite function may be kept after this constructor: it captures the Assets object, which
    // `assets_` owns for the life of the scene, and not a local variable.
    WireMenus(fields, {.menu = &menu,
                       .levelController = &lc,
                       .scoreManager = &scoreManager,
                       .starsManager = &stars,
                       .soundFX = &soundFX,
                       .hash = &hash,
                       .projectile = sling.projectile,
                       .animation = &anim,
                       .sprite = [&a](std::string_view p) { return a.UiPicture(p); }});
    // The default textures are passed separately from the sprites and materials a skin overwrites.
    // They are read here, before a skin has been applied, so the default look can be put back
    // later.
    WireSkins(scene, fields,
              {.menu = &menu,
               .shareSheet = &shareSheet,
               .starsManager = &stars,
               .soundFX = &soundFX,
               .hash = &hash,
               .animation = &anim,
               .randomBackground = &randomBackground,
               .cache = &a.cache,
               .sprite = [&a](std::string_view p) { return a.UiPicture(p); },
               .rubberMaterial = &a.rubberMaterial,
               .slingshotMaterial = &a.slingshotMaterial,
               .fork = &a.fork,
               .pouch = &a.pouch,
               .defaultFrame = a.slingshot.texture,
               .defaultFork = a.fork.texture,
               .defaultPouch = a.pouch.texture,
               .backdrops = kBackdrops,
               .failures = &a.failures});
    // Connects the buttons of the finished screens to the table of operations; what cannot be
    // connected is added to the failures.
    BindUiOperations(a.screens, operations, a.failures);
    // Built after the main screens, which it receives along with the same sources, and kept in a
    // separate set of screens.
    BuildServiceOverlay(scene, sources, sv::CANVAS_REFERENCE, a.screens, overlay, a.overlayScreens, a.failures);
    refs_.overlayScreens = &a.overlayScreens;

    // The controller is wired last because it refers to nearly everything above. It reaches the
    // targets, effects, bunny, stones, clock and menu only through these pointers, so a new part
    // of the round needs its line here as well.
    lc.spawner = &spawner;
    lc.hitClip = &anim.Clip("hit");
    lc.bonusFXClip = &anim.Clip("bonus_fx");
    lc.targetPooler = field.targetPool;
    lc.hitsPooler = &hitsPool;
    lc.hitFXPooler = &hitFXPool;
    lc.addScorePooler = &addScorePool;
    lc.centerShotPooler = &centerShotPool;
    lc.bonusFXPooler = &bonusFXPool;
    lc.scoreManager = &scoreManager;
    lc.starsManager = &stars;
    lc.menuController = &menu;
    lc.projectile = sling.projectile;
    lc.randomBackground = &randomBackground;
    lc.soundFX = &soundFX;
    lc.bunny = &bunny;
    lc.bunnyScript = &bunnyScript;
    lc.bunnDieClip = &anim.Clip("bunny_die");
    lc.stoneManager = &stoneManager;
    lc.timer = &timer;

    if (Application::HasServices() && Application::services().setServiceScreens) {
        // The one overlay fills both roles the application asks for. It is registered at the very
        // end, when its screens are built, and the flag lets the destructor know that there is
        // something to withdraw.
        Application::services().setServiceScreens(&overlay, &overlay);
        installedScreens_ = true;
    }

}

}  // namespace game
