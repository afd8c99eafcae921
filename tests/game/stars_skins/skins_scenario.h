// The customize screen as a player reaches it: a profile with stars and owned skins, the game
// launched on it, the main panel's customize button, and what the lottery, the collection, the
// slingshot and the share sheet show afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/audio/audio_clip.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/int_array_encoding.h"
#include "game/stars_skins/customize.h"
#include "game/stars_skins/customize_panel.h"
#include "game/stars_skins/skin_item.h"
#include "game/stars_skins/skinner.h"
#include "game/stars_skins/stars_manager.h"
#include "platform/analytics/analytics.h"
#include "platform/games_service/scripted_games_service.h"
#include "platform/share/share_sheet.h"
#include "tests/game/round/rounds_scenario.h"
#include "tests/support/game_harness.h"

namespace skins {

constexpr int kSkins = 16;

// Every analytics event with its parameters, in order.
class AnalyticsLog final : public platform::AnalyticsObserver {
public:
    struct Event {
        std::string name;
        std::vector<std::pair<std::string, int>> params;
    };
    explicit AnalyticsLog(platform::Analytics& analytics) : analytics_(analytics) { analytics_.SetObserver(this); }
    ~AnalyticsLog() override { analytics_.SetObserver(nullptr); }
    void OnAnalyticsEvent(std::string_view name, std::span<const platform::AnalyticsParam> params) override {
        Event e{std::string(name), {}};
        for (const auto& p : params) e.params.emplace_back(std::string(p.name), p.value);
        events.push_back(std::move(e));
    }
    std::vector<std::string> Names(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < events.size(); ++i) out.push_back(events[i].name);
        return out;
    }
    std::vector<Event> events;

private:
    platform::Analytics& analytics_;
};

struct Profile {
    int stars = 0;
    std::vector<int> owned{0};
    int current = 0;
};

inline std::vector<int> AllBut(std::initializer_list<int> missing) {
    std::vector<int> ids;
    for (int id = 0; id < kSkins; ++id)
        if (std::find(missing.begin(), missing.end(), id) == missing.end()) ids.push_back(id);
    return ids;
}

class Customizing {
public:
    explicit Customizing(const Profile& profile, bool withGamesService = false) {
        platform.services.dataDir = data.path();
        platform.services.shareSheet = &sheet;
        sheet.SetDesktop(&desktop);
        platform.prefs.SetInt("stars_count", profile.stars);
        platform.prefs.SetInt("skins_count", static_cast<int>(profile.owned.size()));
        platform.prefs.SetString("skins_id_aray", game::EncodeIntArray(profile.owned));
        platform.prefs.SetInt("current_skin", profile.current);
        if (withGamesService) {
            games = std::make_unique<platform::ScriptedGamesService>(platform.mainLoop);
            platform.services.gamesService = games.get();
        }
        game = std::make_unique<test_support::GameHarness>(platform);
        game->Seconds(1.0f);  // the main panel is up
    }

    engine::GameObject* Object(std::string_view name) const { return game->scene().FindByName(name); }
    bool Shown(std::string_view name) const {
        const engine::GameObject* o = Object(name);
        return o && o->activeInHierarchy();
    }
    template <class T>
    T& Find(std::string_view name) const {
        engine::GameObject* o = Object(name);
        EXPECT_NE(o, nullptr) << name;
        T* c = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << name;
        return *c;
    }
    game::Customize& lottery() const { return Find<game::Customize>("LotteryPanel"); }
    game::CustomizePanel& collection() const { return Find<game::CustomizePanel>("CustomizePanel"); }
    game::GameManager& gm() const { return *game->refs().gameManager; }
    int stars() const { return game->refs().starsManager->GetStarsCount(); }
    std::string Label(std::string_view name) const { return std::string(Find<engine::Text>(name).text()); }
    // The spin's length and the label's, as the lottery times them.
    float rollSeconds() const { return lottery().rollSound->length(); }
    float newSeconds() const { return lottery().newClip->length; }

    // From the main panel, the customize button; the screen is up once its opening has played.
    void Open() {
        ASSERT_TRUE(game->Click("CustomizeButton"));
        game->Seconds(0.6f);
    }
    // Closes the customize screen and waits until it is gone.
    void Close() {
        ASSERT_TRUE(game->Click("CustomizeCloseButton"));
        game->Seconds(1.0f);
    }
    bool Pull() { return game->Click("HandleButton"); }

    // The cells as the collection holds them, in order.
    std::vector<int> CellIds() const {
        std::vector<int> ids;
        for (const game::SkinItem* cell : collection().skinItems) ids.push_back(cell->ID);
        return ids;
    }
    std::vector<int> SelectedIds() const {
        std::vector<int> ids;
        for (const game::SkinItem* cell : collection().skinItems)
            if (cell->IsSelected()) ids.push_back(cell->ID);
        return ids;
    }
    // Cursors in the scene, shown or not, not on their way out.
    std::vector<engine::GameObject*> Cursors() const {
        std::vector<engine::GameObject*> out;
        for (const auto& o : game->scene().objects())
            if (!o->destroyed() && o->CompareTag("Cursor")) out.push_back(o.get());
        return out;
    }

    test_support::TempDir data;
    platform::ShareSheet sheet;
    platform::RecordingShareDesktop desktop;
    test_support::TestPlatform platform;
    rounds::Recorder recorder{platform};
    AnalyticsLog analytics{platform.analytics};
    std::unique_ptr<platform::ScriptedGamesService> games;
    std::unique_ptr<test_support::GameHarness> game;
};

}  // namespace skins
