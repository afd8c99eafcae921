// The game scene: builds every object of the play scene with its components and scene values,
// and owns the runtime systems it runs on. Every number a designer would tune lives in
// game/scene/scene_values.h, in one place per object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/foundation/common.h"

namespace engine {
class AnimationLibrary;
class AssetCache;
class AudioBackend;
class AudioSystem;
class Camera;
class InputSystem;
class PhysicsWorld;
class RenderDevice;
class Renderer;
class UiSystem;
struct UiFonts;
}  // namespace engine

namespace game {

class Bunny;
class EventManager;
class GameManager;
class LevelController;
class MenuController;
class MissedCollider;
class ObjectsPooler;
class PositionCamera;
class Projectile;
class ScoreManager;
class ServiceOverlay;
class SoundBank;
class SoundFX;
class StarsManager;
class StoneManager;
class TargetSpawner;
class Timer;
struct UiScreens;

// What the app, the headless runner and the tests reach directly.
struct GameSceneRefs {
    Camera* camera = nullptr;
    PositionCamera* positionCamera = nullptr;
    Projectile* projectile = nullptr;  // on the pouch object
    GameObject* playField = nullptr;   // parent of targets and bonus
    LevelController* levelController = nullptr;
    MenuController* menuController = nullptr;
    TargetSpawner* spawner = nullptr;
    ObjectsPooler* targetPool = nullptr;
    ObjectsPooler* stonePool = nullptr;
    GameObject* bonus = nullptr;
    GameObject* bunny = nullptr;
    Bunny* bunnyScript = nullptr;
    MissedCollider* missZone = nullptr;
    ScoreManager* scoreManager = nullptr;
    StoneManager* stoneManager = nullptr;
    Timer* timer = nullptr;
    StarsManager* starsManager = nullptr;
    SoundFX* soundFX = nullptr;
    GameManager* gameManager = nullptr;
    EventManager* eventManager = nullptr;
    PhysicsWorld* physics = nullptr;
    InputSystem* input = nullptr;
    UiSystem* ui = nullptr;
    Renderer* renderer = nullptr;
    AudioSystem* audio = nullptr;
    AssetCache* assets = nullptr;
    const UiScreens* screens = nullptr;  // the screens as built from their layouts
    // The online services' own screens, over everything; the app's services draw through it.
    ServiceOverlay* serviceOverlay = nullptr;
    const UiScreens* overlayScreens = nullptr;
};

struct GameSceneOptions {
    // Null backends are used when these are not given (tests, headless runs).
    RenderDevice* renderDevice = nullptr;
    AudioBackend* audioBackend = nullptr;
    // The clips to play; without them the scene renders its own from the installed resources.
    // Must outlive the scene.
    const SoundBank* sounds = nullptr;
    // The app's asset cache, with its loaders; when not given, the scene keeps one of its own over
    // the installed resources with the headless loaders (pictures by their SVG size).
    AssetCache* assets = nullptr;
    // The UI's faces, loaded by the app; when not given, texts are not laid out (headless).
    const UiFonts* fonts = nullptr;
};

class GameScene {
public:
    // Builds the scene into `scene` (which becomes the active scene). The platform services must
    // be installed. Awake/OnEnable run when this returns; Start runs in the first Tick. Every
    // picture is loaded and uploaded here; one that could not be loaded is in assetFailures().
    GameScene(Scene& scene, const GameSceneOptions& options = {});
    ~GameScene();
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    const GameSceneRefs& refs() const { return refs_; }
    // "<asset path>: <what is wrong>" for every file the scene could not use; the scene is still
    // whole (with stand-ins), and an app refuses to start on the first line.
    std::vector<std::string> assetFailures() const;
    // The clips and controllers, by name, with the scene's pictures: windows built later take theirs here.
    AnimationLibrary& animation();
    Scene& scene() { return scene_; }

private:
    struct Assets;
    Scene& scene_;
    std::unique_ptr<Assets> assets_;
    GameSceneRefs refs_;
    bool installedScreens_ = false;
};

}  // namespace game
