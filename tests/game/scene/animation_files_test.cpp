// The game's animation files: every one under assets/animation reads with the game's own pictures;
// every trigger and state of the id table leads to a clip that plays and changes something; each
// monster has an idle of its own and shows its own look; loops meet themselves; and every wait the
// game takes from a clip is the length of the clip the waiting object's animator plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animation_library.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/core/name_ids.h"
#include "engine/render/sprite.h"
#include "game/foundation/hash_ids.h"
#include "game/foundation/objects_pooler.h"
#include "game/menus/menu_controller.h"
#include "game/round/bunny.h"
#include "game/round/level_controller.h"
#include "game/round/missed_collider.h"
#include "game/round/stone_manager.h"
#include "game/stars_skins/stars_manager.h"
#include "tests/support/game_harness.h"

namespace {

namespace fs = std::filesystem;
using engine::AnimationClip;
using engine::AnimationHash;
using engine::AnimatorController;

const fs::path kAnimation = fs::path(TARVONIX_ASSETS_DIR) / "animation";

std::vector<std::string> Stems(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The clip of the state a trigger leads to (from any state or from the given one).
const AnimationClip* ClipOfTrigger(const AnimatorController& c, std::string_view trigger) {
    for (const auto& t : c.transitions())
        if (t.triggerHash == AnimationHash(trigger) && t.to != AnimatorController::NO_STATE) return c.state(t.to).clip;
    return nullptr;
}

const AnimationClip* DefaultClip(const AnimatorController& c) {
    const int s = c.defaultState();
    return s == AnimatorController::NO_STATE ? nullptr : c.state(s).clip;
}

bool Stepped(const engine::AnimationCurve& curve) {
    for (const auto& k : curve.Keys())
        if (!std::isfinite(k.outTangent) || !std::isfinite(k.inTangent)) return true;
    return false;
}

// How far a track's value travels over the clip, sampled every 10 ms.
float Travel(const engine::AnimationTrack& track, float length) {
    float lo = track.curve.Evaluate(0.0f), hi = lo;
    for (float t = 0.0f; t <= length; t += 0.01f) {
        const float v = track.curve.Evaluate(t);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return hi - lo;
}

// A clip that plays: it lasts, and over that time it moves something or shows a picture.
::testing::AssertionResult Plays(const AnimationClip* clip) {
    if (!clip) return ::testing::AssertionFailure() << "no clip";
    if (!(clip->length > 0.0f)) return ::testing::AssertionFailure() << clip->name << " lasts no time";
    for (const auto& track : clip->tracks)
        if (Travel(track, clip->length) > 1e-3f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << clip->name << " changes nothing over its " << clip->length << " s";
}

std::string MonsterPicture(int id) {
    char path[40];
    std::snprintf(path, sizeof path, "art/targets/monster_%02d.svg", id);
    return path;
}

class AnimationFiles : public ::testing::Test {
protected:
    engine::AnimationLibrary& library() { return game.gameScene().animation(); }
    const AnimatorController& Controller(std::string_view name) { return library().Controller(name); }
    test_support::TestPlatform platform;
    test_support::GameHarness game{platform};
};

TEST_F(AnimationFiles, EveryFileReadsWithTheGamesPictures) {
    const std::vector<std::string> clips = Stems(kAnimation / "clips");
    const std::vector<std::string> controllers = Stems(kAnimation / "controllers");
    ASSERT_GE(clips.size(), 40u);
    ASSERT_GE(controllers.size(), 25u);
    EXPECT_TRUE(game.gameScene().assetFailures().empty());  // what the scene itself uses
    for (const std::string& name : clips) library().Clip(name);
    for (const std::string& name : controllers) library().Controller(name);
    EXPECT_EQ(library().failures(), std::vector<std::string>{});
    // Nothing on the disk that no controller plays: a clip nobody uses is a mistake waiting.
    std::set<const AnimationClip*> played;
    for (const std::string& name : controllers) {
        const AnimatorController& c = Controller(name);
        for (int i = 0; i < c.StateCount(); ++i) played.insert(c.state(i).clip);
    }
    for (const std::string& name : clips) EXPECT_TRUE(played.count(&library().Clip(name))) << name << " is played by no controller";
}

// Every trigger of the id table, with the controller of the object that receives it.
struct TriggerCase {
    const char* trigger;
    const char* controller;
};

std::vector<TriggerCase> TriggerCases() {
    std::vector<TriggerCase> cases = {
        {"MainPanelOut", "main_panel"},    {"TargetDefault", "target"},        {"Shake", "stars_counter"},
        {"FlyFromShare", "reward_star"},   {"CustomizeOut", "customize_screen"}, {"Handle", "handle"},
        {"MessageWindowOut", "message_window"}, {"SkinItem", "skin_item"},     {"SettingsOut", "settings"},
        {"CreditsOut", "credits"},         {"CreditsOut", "consent"},          {"HighScoresOut", "high_scores"},
        {"ModesOut", "game_modes"},        {"GameMode", "game_mode"},          {"BunnyIdle2", "bunny"},
        {"BunnyDamage", "bunny"},          {"StoneDisappear", "stone_icon"},   {"TimerUp", "timer"},
    };
    static const std::vector<std::string> monsters = [] {
        std::vector<std::string> names;
        for (int id = 1; id <= game::Constants::MAX_TARGET_ANIMATIONS; ++id) names.push_back("TargetMonster" + std::to_string(id));
        return names;
    }();
    for (const std::string& m : monsters) cases.push_back({m.c_str(), "target"});
    return cases;
}

TEST_F(AnimationFiles, EveryTriggerOfTheIdTablePlaysAnAnimation) {
    const std::vector<TriggerCase> cases = TriggerCases();
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(std::string(c.trigger) + " on " + c.controller);
        const AnimatorController& controller = Controller(c.controller);
        ASSERT_GE(controller.FindTrigger(AnimationHash(c.trigger)), 0) << "no transition uses it";
        EXPECT_TRUE(Plays(ClipOfTrigger(controller, c.trigger)));
    }
    // The table covers every trigger id the game sets, and the one state it asks about.
    const game::HashIDs& hash = *game.refs().levelController->gameObject().GetComponent<game::HashIDs>();
    std::vector<int> ids = {hash.mainPanelOutTrigger,  hash.targetDefaultTrigger, hash.shakeTrigger,
                            hash.flyFromShareTrigger,  hash.customizeOutTrigger,  hash.handleTrigger,
                            hash.messageWindowOutTrigger, hash.skinItemTrigger,   hash.settingsOutTrigger,
                            hash.creditsOutTrigger,    hash.highscoresOutTrigger, hash.modesOutTrigger,
                            hash.gameModeTrigger,      hash.bunnyIdle2Trigger,    hash.bunnyDamageTrigger,
                            hash.stoneDisappearTrigger, hash.timerUpTrigger};
    ids.insert(ids.end(), hash.targetMonsterTriggers.begin(), hash.targetMonsterTriggers.end());
    std::set<int> covered;
    for (const TriggerCase& c : cases) covered.insert(AnimationHash(c.trigger));
    for (int id : ids) EXPECT_TRUE(covered.count(id)) << "trigger id " << id << " has no case";

    const AnimatorController& bunny = Controller("bunny");
    ASSERT_EQ(bunny.defaultState(), bunny.FindState(hash.bunnyIdle1State));
    EXPECT_TRUE(DefaultClip(bunny)->loop);
    EXPECT_TRUE(Plays(DefaultClip(bunny)));
}

TEST_F(AnimationFiles, EachMonsterShowsItsOwnLookWithAnIdleOfItsOwn) {
    const AnimatorController& target = Controller("target");
    std::vector<std::vector<float>> signatures;
    for (int id = 0; id <= game::Constants::MAX_TARGET_ANIMATIONS; ++id) {
        const std::string trigger = id == 0 ? "TargetDefault" : "TargetMonster" + std::to_string(id);
        SCOPED_TRACE(trigger);
        const AnimationClip* clip = ClipOfTrigger(target, trigger);
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->loop);  // it stays alive as long as the target stands
        // Its own look: the one picture it shows, on the look, not on the target's volumes.
        ASSERT_EQ(clip->sprites.size(), 1u);
        EXPECT_EQ(clip->sprites[0]->texture->path, id == 0 ? "art/targets/target_default.svg" : MonsterPicture(id));
        std::vector<float> signature;
        for (const auto& track : clip->tracks) {
            EXPECT_EQ(track.path, "Look");
            if (track.propertyId == engine::animated_property::SPRITE) continue;
            // Alive but still aimable: the bull's-eye never leaves the centre zone.
            const float travel = Travel(track, clip->length);
            if (track.propertyId == engine::animated_property::LOCAL_POSITION_X ||
                track.propertyId == engine::animated_property::LOCAL_POSITION_Y) {
                EXPECT_LT(travel, 0.25f);
            }
            if (track.propertyId == engine::animated_property::LOCAL_EULER_ANGLES_Z) {
                EXPECT_LE(travel, 16.0f);
            }
            for (int i = 0; i < 24; ++i) signature.push_back(track.curve.Evaluate(clip->length * static_cast<float>(i) / 24.0f));
            signature.push_back(static_cast<float>(track.propertyId));
        }
        EXPECT_TRUE(Plays(clip));
        signature.push_back(clip->length);
        signatures.push_back(signature);
    }
    for (std::size_t a = 0; a < signatures.size(); ++a)
        for (std::size_t b = a + 1; b < signatures.size(); ++b)
            EXPECT_NE(signatures[a], signatures[b]) << "looks " << a << " and " << b << " move alike";
}

TEST_F(AnimationFiles, LoopsMeetThemselvesAtTheSeam) {
    int loops = 0;
    for (const std::string& name : Stems(kAnimation / "clips")) {
        const AnimationClip& clip = library().Clip(name);
        if (!clip.loop) continue;
        ++loops;
        for (const auto& track : clip.tracks) {
            if (Stepped(track.curve)) continue;  // a step may jump at the seam on purpose
            EXPECT_NEAR(track.curve.Evaluate(0.0f), track.curve.Evaluate(clip.length), 1e-5f)
                << name << ", " << track.path << " property " << track.propertyId;
        }
    }
    EXPECT_GE(loops, 20);
}

// The waits: what each waiting component holds is the clip its object's animator plays.
TEST_F(AnimationFiles, EveryWaitIsTheLengthOfTheClipThatPlays) {
    game.Frames(2);  // the pools have made their clones
    const game::GameSceneRefs& r = game.refs();
    auto clone = [](const game::ObjectsPooler* pool) -> const AnimatorController& {
        return *pool->pooledObjects.front()->GetComponent<engine::Animator>()->controller;
    };
    const game::LevelController& lc = *r.levelController;
    struct Wait {
        const char* what;
        const AnimationClip* waited;
        const AnimationClip* played;
    };
    const Wait waits[] = {
        {"hit animation", lc.hitClip, DefaultClip(clone(lc.hitsPooler))},
        {"bonus effect", lc.bonusFXClip, DefaultClip(clone(lc.bonusFXPooler))},
        {"miss marker", r.missZone->missClip, DefaultClip(clone(r.missZone->missesPooler))},
        {"stone icon", r.stoneManager->stoneClip,
         ClipOfTrigger(*r.stoneManager->stone1->GetComponent<engine::Animator>()->controller, "StoneDisappear")},
        {"bunny's death", lc.bunnDieClip, ClipOfTrigger(*r.bunnyScript->bunnyAnim->controller, "BunnyDamage")},
        {"main panel's exit", r.menuController->mainPanelClip,
         ClipOfTrigger(*r.menuController->mainPanelAnim->controller, "MainPanelOut")},
        {"reward star", r.starsManager->starFlyFromShareClip,
         ClipOfTrigger(*r.starsManager->starFlyAnim->controller, "FlyFromShare")},
    };
    for (const Wait& w : waits) {
        SCOPED_TRACE(w.what);
        ASSERT_NE(w.waited, nullptr);
        EXPECT_EQ(w.waited, w.played);
        EXPECT_TRUE(Plays(w.waited));
    }
    // The other effects stay no longer than the fixed waits that hide them.
    EXPECT_LE(DefaultClip(clone(lc.hitFXPooler))->length, 2.0f);
    EXPECT_LE(DefaultClip(clone(lc.centerShotPooler))->length, 1.0f);
}

// The windows and panels the menus build: the clip each one's wait is to take (docs/animation.md)
// is the clip its closing trigger, or its opening, plays.
TEST_F(AnimationFiles, TheMenusWaitsAreTheClipsTheirWindowsPlay) {
    struct Window {
        const char* controller;
        const char* trigger;  // "" for the state it opens in
        const char* waitClip;
    };
    const Window windows[] = {
        {"main_panel", "MainPanelOut", "main_panel_out"},
        {"message_window", "", "message_window_in"},
        {"settings", "SettingsOut", "settings_out"},
        {"credits", "CreditsOut", "window_out"},
        {"consent", "CreditsOut", "window_out"},
        {"high_scores", "HighScoresOut", "window_out"},
        {"game_modes", "ModesOut", "window_out"},
        {"customize_screen", "CustomizeOut", "customize_out"},
        {"customize_panel", "", "customize_panel_in"},
        {"new_item", "", "new_item"},
        {"no_more", "", "no_more"},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.controller);
        const AnimatorController& c = Controller(w.controller);
        const AnimationClip* played = *w.trigger ? ClipOfTrigger(c, w.trigger) : DefaultClip(c);
        EXPECT_EQ(played, &library().Clip(w.waitClip));
        EXPECT_TRUE(Plays(played));
    }
    // The question window waits its opening clip's length after it is told to close.
    EXPECT_EQ(ClipOfTrigger(Controller("message_window"), "MessageWindowOut")->length,
              library().Clip("message_window_in").length);
    EXPECT_TRUE(library().failures().empty()) << library().failures().front();
}

// A scene over files that are missing or wrong is still whole: it names each file once, and a
// round played on its stand-ins neither crashes nor waits forever.
TEST(AnimationFilesBroken, TheSceneNamesTheFilesAndPlaysOnItsStandIns) {
    test_support::TempDir dir;
    const fs::path assets = fs::path(dir.path()) / "assets";
    fs::create_directories(assets);
    for (const auto& entry : fs::directory_iterator(TARVONIX_ASSETS_DIR))
        if (entry.path().filename() == "animation") fs::copy(entry.path(), assets / "animation", fs::copy_options::recursive);
        else fs::create_directory_symlink(entry.path(), assets / entry.path().filename());
    dir.Write("assets/animation/clips/hit.json", R"({"length": -1, "tracks": [{"property": "alpha", "keys": [[0, 1]]}]})");
    dir.Write("assets/animation/controllers/target.json", R"({"states": [{"name": "Idle"}], "transitions": [{"from": "any", "trigger": "TargetDefault", "to": "Default"}]})");
    fs::remove(assets / "animation/clips/miss.json");

    test_support::TestPlatform platform(assets.string());
    test_support::GameHarness game(platform);
    EXPECT_EQ(game.gameScene().assetFailures(),
              (std::vector<std::string>{
                  "animation/controllers/target.json: transition 1 (TargetDefault) leads to 'Default', which is not a state",
                  "animation/clips/miss.json: there is no such file, or it cannot be read",
                  "animation/clips/hit.json: its length -1 s is negative",
              }));
    test_support::EventRecorder events;
    game.Frames(3);
    game.Play();
    for (int shot = 0; shot < 3; ++shot) {
        game.Seconds(1.0f);
        game.Pull({0.0f, -700.0f});
    }
    game.Seconds(3.0f);
    EXPECT_GE(events.ids.size(), 1u);  // the stones flew and were judged
}

}  // namespace
