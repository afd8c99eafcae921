/*
 * Runs the game's own manager in a temporary scene over an in-memory copy of the preferences, then
 * reads its fields into JSON. The application's services and active scene are global, so they are
 * swapped before the manager is created and put back once the values are read.
 */
#include "app/profile_tools.h"

#include <nlohmann/json.hpp>

#include "game/foundation/event_manager.h"
#include "game/foundation/game_manager.h"

namespace app {

std::string ProfileJson(const platform::PrefStore& store) {
    platform::MemoryPrefStore copy;
    std::string error;
    copy.ReplaceAll(store.All(), &error);

    engine::PlatformServices& real = engine::Application::services();
    // A copy of the whole set, so that replacing two members leaves the installed object as it
    // was, ready to be installed again at the end.
    engine::PlatformServices services = real;
    services.prefs = &copy;
    services.appServices = nullptr;  // the tool starts no services
    engine::Application::Install(&services);

    // The ordered type keeps insertion order, so the output follows the assignments below.
    nlohmann::ordered_json out;
    {
        // This scope destroys the scene while the substitute services are still installed, so its
        // teardown does not run against the real store.
        engine::Scene scene;
        engine::Application::SetActiveScene(&scene);
        {
            engine::Scene::Construction block(scene);
            scene.CreateObject("GameManager").AddComponent<game::GameManager>();
        }
        game::GameManager& gm = *game::GameManager::Instance();
        out["firstStart"] = gm.firstStart;
        out["mode"] = gm.mode;
        out["bestScoreEndless"] = gm.bestScoreEndless;
        out["lastScoreEndless"] = gm.lastScoreEndless;
        out["bestScoreTime"] = gm.bestScoreTime;
        out["lastScoreTime"] = gm.lastScoreTime;
        out["bestScoreBunny"] = gm.bestScoreBunny;
        out["lastScoreBunny"] = gm.lastScoreBunny;
        out["stars"] = gm.starsCount;
        out["secondsToGift"] = gm.secondsToGift;
        out["skins"] = gm.PopulateIDarray();
        out["skins_count"] = gm.skins_count;
        out["currentSkin"] = gm.currSkinID;
        out["sfxVolume"] = gm.sfxVolume;
        out["language"] = game::GameManager::gameLang;
        out["consent"] = gm.consent;
        // Cleared before the scene is destroyed, so that no pointer to it stays behind as the
        // active one.
        engine::Application::SetActiveScene(nullptr);
    }
    engine::Application::Install(&real);
    return out.dump(2) + "\n";
}

}  // namespace app
