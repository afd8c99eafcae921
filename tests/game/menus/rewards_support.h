// What the rewards and games-service scenarios share: a launch with the services' doubles in
// place (a network that answers, so the start-up check turns the rewarded videos on), a recorder
// of analytics events with their parameters, and a player who scores a chosen number of points.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/widgets.h"
#include "game/foundation/game_manager.h"
#include "game/menus/menu_controller.h"
#include "game/round/score_manager.h"
#include "game/stars_skins/stars_manager.h"
#include "platform/ads/rewarded_video.h"
#include "platform/games_service/scripted_games_service.h"
#include "platform/http/http_client.h"
#include "tests/game/round/rounds_scenario.h"
#include "tests/platform/service_testing.h"

namespace rewards {

struct Event {
    std::string name;
    std::vector<std::pair<std::string, int>> params;
};

class Analytics final : public platform::AnalyticsObserver {
public:
    explicit Analytics(platform::NullAnalytics& analytics) : analytics_(analytics) { analytics_.SetObserver(this); }
    ~Analytics() override { analytics_.SetObserver(nullptr); }
    void OnAnalyticsEvent(std::string_view name, std::span<const platform::AnalyticsParam> params) override {
        Event e{std::string(name), {}};
        for (const platform::AnalyticsParam& p : params) e.params.emplace_back(std::string(p.name), p.value);
        events.push_back(std::move(e));
    }
    int Count(std::string_view name) const {
        int n = 0;
        for (const Event& e : events) n += e.name == name ? 1 : 0;
        return n;
    }
    // Every event but the ones a round sends on its own.
    std::vector<std::string> Names(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < events.size(); ++i) out.push_back(events[i].name);
        return out;
    }
    std::vector<Event> events;

private:
    platform::NullAnalytics& analytics_;
};

// One launch after another on the same store, with the services installed before each.
class Launches {
public:
    Launches() {
        platform.services.gamesService = &games;
        platform.services.rewardedVideo = &video;
        platform.services.http = &http;
        http.fallback = {.completed = true, .status = 200, .bytes = 9, .body = "<html/>", .error = ""};
        games.SetObserver(&serviceLines);
        video.SetObserver(&serviceLines);
    }
    ~Launches() {
        player.reset();
        events.reset();
        game.reset();
        platform.Relaunch();
    }

    test_support::GameHarness& Launch(bool firstStart = false) {
        player.reset();
        events.reset();
        game = std::make_unique<test_support::GameHarness>(platform, firstStart);
        events = std::make_unique<test_support::EventRecorder>();
        player = std::make_unique<rounds::Player>(*game, *events);
        game->Frames(3);
        return *game;
    }
    // Quits as a player does (the exit button, then OK), runs the quit steps as the app does
    // when its loop ends, and starts the next launch.
    test_support::GameHarness& QuitAndLaunch() {
        EXPECT_TRUE(game->Click("ExitButton"));
        game->Seconds(0.5f);
        EXPECT_TRUE(game->Click("MessageOkButton"));
        EXPECT_TRUE(engine::Application::quitRequested());
        platform.scene().Quit();
        player.reset();
        events.reset();
        game.reset();
        platform.Relaunch();
        engine::Application::ResetQuit();
        return Launch();
    }

    game::GameManager& gm() const { return *game->refs().gameManager; }
    game::MenuController& menu() const { return *game->refs().menuController; }
    engine::GameObject& Object(const char* name) const { return *game->scene().FindByName(name); }
    bool Shown(const char* name) const { return Object(name).activeInHierarchy(); }
    std::string Label(const char* name) const {
        return std::string(Object(name).GetComponent<engine::Text>()->text());
    }
    int Stars() const { return game->refs().starsManager->GetStarsCount(); }
    int Score() const { return game->refs().scoreManager->score; }

    // Plays shots in the round under way until it has scored `points`: bull's-eyes while the
    // next one fits, plain hits after. `retryMisses` for the modes where a miss costs nothing;
    // `standing` waits for each target to stand before leading it.
    void ScoreTo(int points, bool retryMisses = false, bool standing = true) {
        int streak = 0;
        int misses = 0;
        while (Score() < points) {
            const int nextCentre = std::min(2 * (streak + 1), 10);
            const bool centre = points - Score() >= nextCentre;
            const rounds::Outcome got = player->ShootMoving(centre ? 0.0f : 0.6f, standing);
            if (got == rounds::Outcome::Centre) {
                ++streak;
            } else if (got == rounds::Outcome::Hit) {
                streak = 0;
            } else if (retryMisses && (got == rounds::Outcome::Miss || got == rounds::Outcome::None || got == rounds::Outcome::Bonus) &&
                       misses < 20) {
                ++misses;
                streak = 0;
            } else {
                ADD_FAILURE() << "a shot gave " << rounds::OutcomeName(got) << " at a score of " << Score();
                return;
            }
            if (Score() > points) {
                ADD_FAILURE() << "a shot went past " << points << ": " << Score();
                return;
            }
        }
    }
    // Ends an endless round with a miss and waits for the main panel.
    void MissToPanel() {
        ASSERT_NE(player->WaitForStandingTarget(), nullptr);
        ASSERT_EQ(player->Miss(), rounds::Outcome::Miss);
        game->Seconds(1.1f);
        ASSERT_TRUE(Shown("MainPanel"));
    }
    // Picks a mode in the modes window, as a player does.
    void ChooseMode(const char* button) {
        ASSERT_TRUE(game->Click("ModesButton"));
        game->Seconds(0.6f);
        ASSERT_TRUE(game->Click(button));
        game->Seconds(0.3f);
        ASSERT_TRUE(game->Click("ModesCloseButton"));
        game->Seconds(0.6f);
    }

    test_support::TestPlatform platform;
    platform::ScriptedGamesService games{platform.mainLoop};
    platform::ScriptedRewardedVideo video{platform.mainLoop};
    platform::ScriptedHttpClient http{platform.mainLoop};
    platform::service_testing::ReportLines serviceLines;
    Analytics analytics{platform.analytics};
    std::unique_ptr<test_support::GameHarness> game;
    std::unique_ptr<test_support::EventRecorder> events;
    std::unique_ptr<rounds::Player> player;
};

}  // namespace rewards
