// The current skin on the slingshot: at the launch, the frame texture loaded off the main loop
// from SkinTextures/slignshot_diffuse<id>, the fork and pouch with it, the rubber colour by id;
// a skin whose texture is missing or damaged keeps skin 0's look and the log says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_request.h"
#include "engine/assets/standard_loaders.h"
#include "engine/core/name_ids.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/sprite_renderer.h"
#include "game/foundation/int_array_encoding.h"
#include "game/stars_skins/skinner.h"
#include "tests/support/game_harness.h"

namespace {

namespace fs = std::filesystem;
using test_support::GameHarness;
using test_support::TestPlatform;

// The expected paths and colours are read from the art manifest, so a change of artwork there
// needs no change in these tests.
nlohmann::json Manifest() {
    std::ifstream in(fs::path(TARVONIX_ASSETS_DIR) / "art/skins/skins.json");
    return nlohmann::json::parse(in);
}

// What the slingshot shows at one moment: the texture paths of its three parts and the colour of
// its bands.
struct Look {
    std::string frame, fork, pouch;
    glm::vec4 rubber;
};

Look LookOf(const GameHarness& game) {
    const engine::Scene& scene = game.scene();
    // Handles both kinds of part. An object with a mesh renderer gives the texture of the material
    // it draws with; otherwise the sprite's texture is used, and a missing sprite or texture gives
    // an empty string. The named object itself must exist.
    auto texture = [&](const char* name) -> std::string {
        const engine::GameObject* o = scene.FindByName(name);
        if (auto* m = o->GetComponent<engine::MeshRenderer>()) return m->drawnMaterial().mainTexture->path;
        const auto* s = o->GetComponent<engine::SpriteRenderer>();
        return s && s->sprite && s->sprite->texture ? s->sprite->texture->path : "";
    };
    const auto* band = scene.FindByName("LeftRubber")->GetComponent<engine::LineRenderer>();
    return {texture("Slingshot"), texture("Fork"), texture("PouchLook"),
            band->sharedMaterial->GetColor(engine::PropertyId("_Color"))};
}

// Expects #rrggbb and skips the # by starting at position 1. For example, #ff8000 gives 1.0, 128 /
// 255 = about 0.502 and 0.0, with alpha fixed at 1.
glm::vec4 Hex(const std::string& s) {
    return glm::vec4(std::stoi(s.substr(1, 2), nullptr, 16) / 255.0f, std::stoi(s.substr(3, 2), nullptr, 16) / 255.0f,
                     std::stoi(s.substr(5, 2), nullptr, 16) / 255.0f, 1.0f);
}

// Has to run before the GameHarness is built, so that the game starts on this profile. Only skins
// 0 and 7 are owned, but the current id is written unchecked, which lets a test start on a skin
// that does not exist.
void Launch(TestPlatform& platform, int current) {
    platform.prefs.SetInt("skins_count", 2);
    platform.prefs.SetString("skins_id_aray", game::EncodeIntArray(std::vector<int>{0, 7}));
    platform.prefs.SetInt("current_skin", current);
}

TEST(Skinner, SkinSevenLoadsItsTextureOffTheMainLoopAndColoursTheBandsWithEntrySeven) {
    EXPECT_EQ(game::Skinner::TexturePath(7), "SkinTextures/slignshot_diffuse7");
    // The entry is picked by its position in the array, so the manifest's order has to follow the
    // skin ids.
    const nlohmann::json seven = Manifest()["skins"][7];
    TestPlatform platform;
    Launch(platform, 7);
    // Opened before the harness is built so that lines logged during the launch are caught too.
    platform::ScopedLogCapture log;
    GameHarness game(platform);
    // Before the first frame nothing is applied: the scene's own skin 0.
    EXPECT_EQ(LookOf(game).frame, "art/slingshot/skin0_frame.svg");
    game.Frames(1);  // the menu applies the skin at its start: the texture is on its way
    // Colour and texture part ways in this frame: the bands already have skin 7's colour, which
    // needs no load, while the frame still shows skin 0.
    EXPECT_EQ(LookOf(game).frame, "art/slingshot/skin0_frame.svg");
    EXPECT_EQ(LookOf(game).rubber, Hex(seven["rubber"].get<std::string>())) << "the colour is set at once";
    game.Frames(1);
    const Look look = LookOf(game);
    // Frame, fork and pouch must all have changed by the second frame, with no mix of skins 0 and
    // 7 left.
    EXPECT_EQ(look.frame, seven["frame"].get<std::string>());
    EXPECT_EQ(look.fork, seven["fork"].get<std::string>());
    EXPECT_EQ(look.pouch, seven["pouch"].get<std::string>());
    const auto info = test_support::LinesAt(log, platform::LogLevel::Info);
    EXPECT_EQ(std::count(info.begin(), info.end(), "Loading: 0 %"), 1) << "one frame of waiting, said once";
    EXPECT_TRUE(test_support::LinesAt(log, platform::LogLevel::Warning).empty());
}

// A copy of the assets folder, made of links but for one file: written as given, or left out
// when there is no content.
class AssetsWith {
public:
    // The replaced path is relative to the assets folder. A null content leaves the file out,
    // while an empty string would still create it, with nothing inside.
    AssetsWith(const fs::path& replaced, const char* content) {
        const fs::path source = TARVONIX_ASSETS_DIR;
        Mirror(source, fs::path(root_.path()), replaced, content);
    }
    std::string path() const { return root_.path(); }

private:
    // Walks down the replaced path one folder at a time and links everything beside it. For
    // art/skins/07_ice/frame.svg it makes real folders art, skins and 07_ice, links their other
    // entries, and treats only frame.svg differently.
    static void Mirror(const fs::path& from, const fs::path& to, const fs::path& replaced, const char* content) {
        const fs::path next = *replaced.begin();
        for (const auto& e : fs::directory_iterator(from)) {
            const fs::path name = e.path().filename();
            if (name != next) {
                // A link to a folder brings in all that lies below it, so there is no need to
                // descend. Folders on the replaced path are never linked, because writing through
                // such a link would change the real assets.
                fs::create_symlink(e.path(), to / name);
            } else if (std::distance(replaced.begin(), replaced.end()) == 1) {
                // Reached only when one component is left, which is the file itself. Because the
                // loop runs over entries of the source folder, a name that does not exist there is
                // never created.
                if (content) std::ofstream(to / name) << content;
            } else {
                fs::create_directory(to / name);
                // Takes the first component off for the next level: art/skins/07_ice relative to
                // art is skins/07_ice.
                Mirror(e.path(), to / name, replaced.lexically_relative(next), content);
            }
        }
    }
    // Owns the folder of the copy, so this object has to live as long as a game that loads from
    // it.
    test_support::TempDir root_;
};

// One way for a skin's texture to be unavailable, with the skin to start on and the words the
// warning must contain.
struct BadCase {
    const char* name;
    int current;
    const char* changed;  // a file under assets/ written as `content`, or left out; empty for none
    const char* content;
    const char* why;  // in the warning
};

class SkinnerKeepsSkinZero : public ::testing::TestWithParam<BadCase> {};

TEST_P(SkinnerKeepsSkinZero, WhenTheTextureCannotBeHadAndSaysWhy) {
    const BadCase& k = GetParam();
    // Declared before the platform and the game, so it is destroyed after them and the copied
    // assets stay in place while the game runs.
    std::unique_ptr<AssetsWith> assets;
    if (*k.changed) assets = std::make_unique<AssetsWith>(k.changed, k.content);
    TestPlatform platform(assets ? assets->path() : std::string(TARVONIX_ASSETS_DIR));
    Launch(platform, k.current);
    platform::ScopedLogCapture log;
    GameHarness game(platform);
    // A good texture is on the slingshot after two frames. Five leave room beyond that, so finding
    // skin 0 here means the load failed and is not merely pending.
    game.Frames(5);
    const Look look = LookOf(game);
    // All three parts are checked even when one file is at fault. With only the pouch missing, the
    // frame and fork of skin 7 must not appear either.
    EXPECT_EQ(look.frame, "art/slingshot/skin0_frame.svg");
    EXPECT_EQ(look.fork, "art/slingshot/skin0_fork.svg");
    EXPECT_EQ(look.pouch, "art/slingshot/skin0_pouch.svg");
    const auto warnings = test_support::LinesAt(log, platform::LogLevel::Warning);
    const std::string resource = game::Skinner::TexturePath(k.current);
    // Exactly one such line, so a failed load is neither silent nor repeated every frame. Other
    // warnings may be present and are printed if the count is wrong.
    ASSERT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [&](const std::string& w) { return w.rfind("Cannot load " + resource + " (", 0) == 0; }),
              1)
        << ::testing::PrintToString(warnings);
    for (const std::string& w : warnings)
        if (w.rfind("Cannot load", 0) == 0) {
            EXPECT_NE(w.find(k.why), std::string::npos) << w;
            EXPECT_NE(w.find("the slingshot keeps skin 0's look"), std::string::npos) << w;
        }
}

// The reasons for damaged or missing files end in a colon and a space: the warning must name the
// file and go on to say something, but the wording after that is left open. Id 40 is past the last
// skin and needs no changed file.
INSTANTIATE_TEST_SUITE_P(Cases, SkinnerKeepsSkinZero,
                         ::testing::Values(BadCase{"NoSuchSkin", 40, "", nullptr, "no such resource"},
                                           BadCase{"DamagedFrame", 7, "art/skins/07_ice/frame.svg", "<svg this is not",
                                                   "art/skins/07_ice/frame.svg: "},
                                           BadCase{"MissingPouch", 7, "art/skins/07_ice/pouch.svg", nullptr,
                                                   "art/skins/07_ice/pouch.svg: "}),
                         [](const auto& p) { return std::string(p.param.name); });

// The request on its own: done from the second poll when settled, with the asset or the reason.
TEST(AssetRequest, ASettledLoadIsDoneAtItsSecondPollWithItsAssetOrItsReason) {
    platform::Resources resources(TARVONIX_ASSETS_DIR);
    engine::AssetCache cache(resources);
    engine::RegisterHeadlessLoaders(cache);
    // The last argument asks for a settled load, which reports itself done at its second poll and
    // not as soon as its worker ends.
    auto good = engine::LoadAsync<engine::Texture>(cache, "art/skins/07_ice/frame.svg", true);
    auto missing = engine::LoadAsync<engine::Texture>(cache, "art/skins/07_ice/nothing.svg", true);
    // This path climbs out of the assets root and is refused. The refusal still keeps to the two
    // polls and does not come back at once.
    auto outside = engine::LoadAsync<engine::Texture>(cache, "../secret.svg", true);
    // Each isDone() call counts as a poll, so the order and number of these checks matter. One
    // more call here would make the next expectation fail.
    EXPECT_FALSE(good->isDone());
    EXPECT_FALSE(missing->isDone());
    EXPECT_TRUE(good->isDone());
    EXPECT_TRUE(missing->isDone());
    ASSERT_NE(good->asset(), nullptr);
    EXPECT_EQ(good->asset()->width, 560);
    EXPECT_EQ(good->asset()->height, 784);
    // A failed load also ends as done. A null asset together with an error text is what sets it
    // apart from a good one.
    EXPECT_EQ(missing->asset(), nullptr);
    EXPECT_FALSE(missing->error().empty());
    EXPECT_EQ(outside->isDone(), false);
    EXPECT_TRUE(outside->isDone());
    EXPECT_EQ(outside->error(), "the path leaves the assets folder");
    EXPECT_EQ(cache.size(), 0u) << "the cache itself is not touched";

    // However soon its worker ends, a settled request says only what its polls said: the same
    // frames log the same progress.
    auto quick = engine::LoadAsync<engine::Texture>(cache, "art/skins/07_ice/frame.svg", true);
    // Long enough for the worker to have finished in the background, which is the case where a
    // request might give its result away too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(quick->progress(), 0.0f);
    EXPECT_EQ(quick->asset(), nullptr);
    EXPECT_FALSE(quick->isDone());
    // The first poll changes nothing that can be seen. Progress jumps from 0 to 1 at the second,
    // together with the asset.
    EXPECT_EQ(quick->progress(), 0.0f);
    EXPECT_TRUE(quick->isDone());
    EXPECT_EQ(quick->progress(), 1.0f);
    EXPECT_NE(quick->asset(), nullptr);
}

TEST(AssetRequest, AnUnsettledLoadEndsOnItsOwnAndMayOutliveItsCache) {
    platform::Resources resources(TARVONIX_ASSETS_DIR);
    // Declared outside the block so that the request survives the cache, which is destroyed at the
    // closing brace, perhaps while the load is still running.
    std::unique_ptr<engine::AssetRequest<engine::Texture>> request;
    {
        engine::AssetCache cache(resources);
        engine::RegisterHeadlessLoaders(cache);
        // Without the last argument the request is unsettled: it is done when its worker is, after
        // a number of polls that cannot be foretold. That is why the test loops until done and
        // does not count.
        request = engine::LoadAsync<engine::Texture>(cache, "art/skins/11_dragon/frame.svg");
    }
    while (!request->isDone()) std::this_thread::yield();
    EXPECT_FLOAT_EQ(request->progress(), 1.0f);
    // The texture must be held by the request itself, since the cache that started the load no
    // longer exists.
    ASSERT_NE(request->asset(), nullptr);
    EXPECT_EQ(request->asset()->width, 560);
}

}  // namespace
