// Interstitials, consent and the connectivity check through the real scene: the request's
// extras by consent, a show with nothing loaded, the close that prepares the next ad, the ad's
// events raised from other threads, and the check's spacing in game time against a server on
// loopback that answers when the test says so.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/foundation/game_manager.h"
#include "platform/ads/rewarded_video.h"
#include "platform/ads/scripted_interstitial.h"
#include "platform/http/http_client.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/service_testing.h"
#include "tests/support/game_harness.h"

namespace {

using game::Constants;
using game::GameManager;
using platform::AdEvent;
using platform::LogLevel;
using test_support::GameHarness;
using test_support::LinesAt;

const std::string kTag = "============== TARVONIX ==============::: ";

// Keeps the names of the events in the order they arrive and drops their parameters. Each name is
// copied into a string, because the view it comes in need not outlive the call.
class AnalyticsRecorder final : public platform::AnalyticsObserver {
public:
    void OnAnalyticsEvent(std::string_view name, std::span<const platform::AnalyticsParam>) override {
        names.emplace_back(name);
    }
    int Count(std::string_view name) const { return static_cast<int>(std::count(names.begin(), names.end(), name)); }
    std::vector<std::string> names;
};

// The lines of the interstitial machinery, in order.
std::vector<std::string> AdLines(const platform::ScopedLogCapture& log) {
    // Filters the log down to the ad lines, so a test can compare the whole sequence exactly
    // without other Info lines getting in the way. Tagged lines are taken by their prefix, the
    // three untagged ones by their full text.
    std::vector<std::string> out;
    for (const std::string& line : LinesAt(log, LogLevel::Info))
        if (line.rfind(kTag, 0) == 0 || line == "------ INTER AD -------" || line == "ADMOB INTERSTITIAL!" ||
            line == "NO INTERSTITIAL LOADED!")
            out.push_back(line);
    return out;
}

// Puts scripted ad services on the platform in its constructor but leaves the game to Launch, so a
// test can first script how a load ends. The game must be gone before these services are, which
// the destructor sees to.
class Advertising : public ::testing::Test {
protected:
    Advertising() {
        platform.services.interstitialAds = &ads;
        platform.services.rewardedVideo = &video;
        platform.analytics.SetObserver(&analytics);
        ads.SetObserver(&reports);
    }
    ~Advertising() override {
        // The game's ad goes with the scene, before the service that made it.
        game.reset();
        platform.Relaunch();
        // The recorder is declared after the platform and so destroyed before it. Without this the
        // platform would be left pointing at a recorder that no longer exists.
        platform.analytics.SetObserver(nullptr);
    }
    // An empty optional leaves the preference unwritten, as on a first start, which is a different
    // case from storing CONSENT_NOT_SET. Two frames then run, so the log and counts include the
    // launch's own work.
    GameManager* Launch(std::optional<int> consent) {
        if (consent) platform.prefs.SetInt("consent", *consent);
        game = std::make_unique<GameHarness>(platform);
        game->Frames(2);
        return game->refs().gameManager;
    }
    // Every reported LoadAd's extras, as "key=value" words.
    std::vector<std::string> Loads() const {
        // Keeps the whole line, ad unit included, so one comparison covers the unit, the extras
        // and the number of loads.
        std::vector<std::string> loads;
        for (const std::string& line : reports.lines)
            if (line.rfind("interstitial LoadAd", 0) == 0) loads.push_back(line);
        return loads;
    }

    test_support::TestPlatform platform;
    platform::ScriptedInterstitialAds ads{platform.mainLoop};
    platform::ScriptedRewardedVideo video{platform.mainLoop};
    platform::service_testing::ReportLines reports;
    AnalyticsRecorder analytics;
    std::unique_ptr<GameHarness> game;
};

struct ConsentCase {
    const char* name;
    // Empty for a player who has no stored preference at all.
    std::optional<int> stored;
    bool npa;
};

class AdvertisingConsent : public Advertising, public ::testing::WithParamInterface<ConsentCase> {};

// The launch prepares an ad and loads nothing; the consent shows only in the request that
// LoadInterstitial then hands to it. The request is checked twice, as the ad received it and as
// the service reported it.
TEST_P(AdvertisingConsent, TheAdPreparedAtLaunchAsksForNonPersonalisedAdsOnlyAfterARefusal) {
    const ConsentCase& c = GetParam();
    platform::ScopedLogCapture log;
    GameManager* gm = Launch(c.stored);
    EXPECT_EQ(ads.created, 1);
    ASSERT_NE(ads.latest(), nullptr);
    EXPECT_EQ(ads.latest()->adUnitId(), Constants::ADMOB_INTERSTITIAL_ID);
    EXPECT_EQ(ads.latest()->loads, 0) << "prepared, not loaded";
    EXPECT_EQ(AdLines(log), std::vector<std::string>{kTag + "request INTER"});

    gm->LoadInterstitial();
    // The ad holds a request only once it has been asked to load, so this has to be established
    // before the request is dereferenced.
    ASSERT_TRUE(ads.latest()->lastRequest());
    const platform::AdRequest& request = *ads.latest()->lastRequest();
    if (c.npa) {
        // The size is checked before the value, so the refusal must add this one extra and nothing
        // else.
        ASSERT_EQ(request.extras.size(), 1u);
        EXPECT_EQ(*request.Extra("npa"), "1");
        EXPECT_EQ(Loads(), std::vector<std::string>{"interstitial LoadAd adUnit=tarvonix-local-interstitial npa=1"});
    } else {
        EXPECT_TRUE(request.extras.empty());
        EXPECT_EQ(Loads(), std::vector<std::string>{"interstitial LoadAd adUnit=tarvonix-local-interstitial"});
    }
    EXPECT_EQ(AdLines(log).back(), kTag + "loading INTER");
}

INSTANTIATE_TEST_SUITE_P(Cases, AdvertisingConsent,
                         ::testing::Values(ConsentCase{"NeverAsked", std::nullopt, false},
                                           ConsentCase{"NotSet", Constants::CONSENT_NOT_SET, false},
                                           ConsentCase{"Agreed", Constants::CONSENT_AGREE, false},
                                           ConsentCase{"Refused", Constants::CONSENT_DISAGREE, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// Ads made go 1, 2, 3: one at launch and one for each answer. The load after each answer has to go
// to the newest ad with the extras of that answer, first none, then npa.
TEST_F(Advertising, AnAnswerToTheConsentPreparesANewAdThatHonoursIt) {
    GameManager* gm = Launch(Constants::CONSENT_DISAGREE);
    gm->SetConsent(Constants::CONSENT_AGREE);
    EXPECT_EQ(platform.prefs.GetInt("consent"), Constants::CONSENT_AGREE);
    EXPECT_EQ(ads.created, 2);
    // The created counter runs over all ads ever made, while this list holds those still alive, so
    // 2 against 1 means the launch's ad was released.
    EXPECT_EQ(ads.ads.size(), 1u) << "the earlier ad is dropped";
    gm->LoadInterstitial();
    EXPECT_TRUE(ads.latest()->lastRequest()->extras.empty());

    gm->SetConsent(Constants::CONSENT_DISAGREE);
    EXPECT_EQ(ads.created, 3);
    gm->LoadInterstitial();
    EXPECT_EQ(*ads.latest()->lastRequest()->Extra("npa"), "1");
}

TEST_F(Advertising, AShowWithNothingLoadedIsCountedAndPreparesAFreshAd) {
    GameManager* gm = Launch(Constants::CONSENT_DISAGREE);
    // Capturing starts after the launch, so the "request INTER" line of the launch is not in the
    // log and the one expected below belongs to the fresh ad.
    platform::ScopedLogCapture log;
    gm->ShowInterstitial();
    game->Frames(2);
    EXPECT_EQ(analytics.Count("no_inter"), 1);
    EXPECT_EQ(AdLines(log), (std::vector<std::string>{"------ INTER AD -------", "NO INTERSTITIAL LOADED!",
                                                      kTag + "request INTER"}));
    EXPECT_EQ(ads.created, 2);
    // The latest ad is now the fresh one, which waits unloaded for a later call.
    EXPECT_EQ(ads.latest()->loads, 0);
    EXPECT_EQ(ads.latest()->shows, 0) << "nothing is shown";
    gm->LoadInterstitial();
    EXPECT_EQ(*ads.latest()->lastRequest()->Extra("npa"), "1") << "the fresh ad keeps the consent";
}

TEST_F(Advertising, AFailedLoadIsLoggedWithItsMessageAndNotRetried) {
    // Scripted before Launch, so the first load already fails with this message.
    ads.loadAnswer = platform::ScriptedLoad::Failed;
    ads.failMessage = "Network Error";
    GameManager* gm = Launch(Constants::CONSENT_AGREE);
    platform::ScopedLogCapture log;
    gm->LoadInterstitial();
    // Far more frames than the failure needs to arrive. The rest give a retry the chance to show
    // itself, and the load count must still be 1.
    game->Frames(30);
    EXPECT_EQ(ads.latest()->loads, 1);
    EXPECT_EQ(AdLines(log), (std::vector<std::string>{kTag + "loading INTER", kTag + "INTER Failed to Load",
                                                      kTag + "Message --- Network Error"}));
    // An ad whose load failed counts as nothing loaded, so showing it ends in the same analytics
    // event as never having loaded it.
    gm->ShowInterstitial();
    EXPECT_EQ(analytics.Count("no_inter"), 1);
}

TEST_F(Advertising, ALoadedAdShownAndClosedFromAnotherThreadPreparesTheNextWithoutLoadingIt) {
    ads.loadAnswer = platform::ScriptedLoad::Loaded;
    GameManager* gm = Launch(Constants::CONSENT_AGREE);
    platform::ScopedLogCapture log;
    gm->LoadInterstitial();
    // The load's answer goes through the main loop, so the ad is not ready until frames have run.
    game->Frames(2);
    ASSERT_TRUE(gm->interstitial->IsLoaded());
    // Kept to raise the close on this very ad. The handler of the close replaces the ad, so the
    // pointer must not be used after the frames that follow it.
    platform::ScriptedInterstitialAd* shown = ads.latest();

    gm->ShowInterstitial();
    EXPECT_EQ(shown->shows, 1);
    game->Frames(2);
    // The ad SDK's thread reports the close; the handler runs on the main loop.
    std::thread([shown] { shown->Raise(AdEvent::Closed); }).join();
    // The thread has been joined, so the event has certainly been raised by now. That the count is
    // still 1 shows it is waiting in the queue and not handled on the raising thread.
    EXPECT_EQ(ads.created, 1) << "nothing before the main loop runs";
    game->Frames(2);

    EXPECT_EQ(AdLines(log),
              (std::vector<std::string>{kTag + "loading INTER", kTag + "INTER Loaded", "------ INTER AD -------",
                                        "ADMOB INTERSTITIAL!", kTag + "INTER Opened", kTag + "INTER Closed",
                                        kTag + "request INTER"}));
    EXPECT_EQ(analytics.Count("no_inter"), 0);
    EXPECT_EQ(ads.created, 2);
    ASSERT_EQ(ads.ads.size(), 1u);
    EXPECT_EQ(ads.latest()->loads, 0) << "loaded at the next round start, not now";
    // The game's own ad is the new one here, which has not been loaded. The ad that was shown is
    // no longer in the list.
    EXPECT_FALSE(gm->interstitial->IsLoaded());
}

TEST_F(Advertising, EveryAdEventFromAnyThreadReachesItsHandlerOnTheMainLoop) {
    GameManager* gm = Launch(Constants::CONSENT_AGREE);
    platform::ScopedLogCapture log;
    // Taken on the test's thread before the other thread starts, so that thread only raises events
    // and never touches the game's pointer.
    platform::InterstitialAd* ad = gm->interstitial.get();
    std::thread([ad] {
        ad->Raise(AdEvent::Loaded);
        ad->Raise(AdEvent::FailedToLoad, "No fill");
        ad->Raise(AdEvent::Opening);
        ad->Raise(AdEvent::LeavingApplication);
        ad->Raise(AdEvent::Closed);
        // The events are handled in the order raised, so the close has already replaced this ad
        // when the turn comes to this one. The expected log therefore has a single "INTER Loaded",
        // the first.
        ad->Raise(AdEvent::Loaded);  // after the close: its ad is gone by then
    }).join();
    // All six events are queued at this point, and none may have been handled before a frame runs.
    EXPECT_TRUE(AdLines(log).empty());
    game->Frames(2);
    EXPECT_EQ(AdLines(log),
              (std::vector<std::string>{kTag + "INTER Loaded", kTag + "INTER Failed to Load", kTag + "Message --- No fill",
                                        kTag + "INTER Opened", kTag + "INTER Leaving APP", kTag + "INTER Closed",
                                        kTag + "request INTER"}));
}

// The connectivity check, with an HTTP client that answers as told.
class ConnectivityScripted : public Advertising {
protected:
    // The client is put in place in the constructor, before any test launches the game, because
    // the first check goes out during the launch.
    ConnectivityScripted() {
        platform.services.http = &http;
        http.SetObserver(&httpReports);
    }
    // Game time, which stops with a time scale of 0. The spacing of the checks is measured in it.
    double Now() { return game->scene().time().time; }
    int Gets() const { return static_cast<int>(http.requests.size()); }

    platform::ScriptedHttpClient http{platform.mainLoop};
    platform::service_testing::ReportLines httpReports;
};

struct BodyCase {
    const char* name;
    platform::HttpResult answer;
    bool online;
};

class ConnectivityBody : public ConnectivityScripted, public ::testing::WithParamInterface<BodyCase> {};

// Whether the device is online is decided by the body alone: a 404 with text counts as online, a
// 204 without any does not. Success also starts the rewarded videos, once, and ends the tries.
TEST_P(ConnectivityBody, OnlyABodyCountsWhateverTheStatus) {
    const BodyCase& c = GetParam();
    // The same answer is given to the first request and, as the fallback, to all later ones, so a
    // failing case fails each time it tries.
    http.results.push_back(c.answer);
    http.fallback = c.answer;
    platform::ScopedLogCapture log;
    GameManager* gm = Launch(Constants::CONSENT_AGREE);
    game->Seconds(5.0f);
    EXPECT_EQ(gm->videoAdsInitialized, c.online);
    EXPECT_EQ(video.initializations, c.online ? 1 : 0);
    EXPECT_EQ(Gets(), c.online ? 1 : 3) << "tries at 0, 2 and 4 s until one succeeds";
    if (c.online) {
        EXPECT_TRUE(log.Contains("Internet seems to be working!"));
        EXPECT_EQ(video.gameId, Constants::VIDEO_ADS_GAME_ID);
    } else {
        EXPECT_EQ(log.Count("Internet ERROR!: " + c.answer.error), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectivityBody,
    ::testing::Values(BodyCase{"PageFound", {true, 200, 1256, "<html>", ""}, true},
                      BodyCase{"ErrorPageWithABody", {true, 404, 9, "not found", "HTTP 404"}, true},
                      BodyCase{"NoContent", {true, 204, 0, "", ""}, false},
                      BodyCase{"NoResponse", {false, 0, 0, "", "Could not resolve host: example.com"}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConnectivityScripted, TheAddressIsASettingAndThePauseHoldsTheRetry) {
    // Set before the launch, since the first request is made while the game starts.
    platform.services.connectivityCheckUrl = "https://check.tarvonix.test/ping";
    http.fallback = {false, 0, 0, "", "Connection refused"};
    Launch(Constants::CONSENT_AGREE);
    // The first try has already been made by the time Launch returns.
    ASSERT_EQ(Gets(), 1);
    EXPECT_EQ(http.requests[0].url, "https://check.tarvonix.test/ping");
    EXPECT_TRUE(http.requests[0].caFile.empty()) << "the system's authorities";

    game->Seconds(1.0f);
    // Paused about halfway through the two seconds of waiting. Ten seconds of frames then pass
    // without a second request, and the wait goes on from where it stood.
    game->scene().time().timeScale = 0.0f;  // paused: game time stands still
    game->Seconds(10.0f);
    EXPECT_EQ(Gets(), 1);
    game->scene().time().timeScale = 1.0f;
    while (Gets() == 1 && Now() < 5.0) game->Frames(1);
    EXPECT_EQ(Gets(), 2);
    // The little room either side is for the length of a frame, since a try can only start on one.
    EXPECT_NEAR(Now(), 2.0, 0.04) << "two seconds of game time after the first try";
}

// What the HTTP client was asked and answered, at which game time and in which frame. An answer
// arrives at the start of a frame, before its time moves on: its time is the game's when the
// server answered.
class TimedReports final : public platform::ServiceObserver {
public:
    // Takes a function and not the time itself, because the reports are attached before there is a
    // game to read the time from.
    explicit TimedReports(std::function<const engine::Time*()> time) : time_(std::move(time)) {}
    void OnService(const platform::ServiceReport& report) override {
        // Null while the game is still being built, which is when the first check is made. That
        // call is then recorded at time 0 and frame 0.
        const engine::Time* t = time_();
        (report.ok ? answers : calls).push_back(t ? t->time : 0.0);
        (report.ok ? answerFrames : callFrames).push_back(t ? t->frameCount : 0);
        // A report without a result is a request going out, one with a result is its answer. Calls
        // and answers therefore fill separate lists, and the same index in a list of times and its
        // list of frames means the same event.
        if (report.ok) outcomes.push_back(*report.ok);
    }
    std::vector<double> calls, answers;
    std::vector<std::uint64_t> callFrames, answerFrames;
    std::vector<bool> outcomes;

private:
    std::function<const engine::Time*()> time_;
};

// The real client against a server on loopback that answers when the game's clock says so: the
// request is held at the server until the game has waited the given time, and the frames then
// wait for the answer, so the times below are game times whatever the machine's speed.
class ConnectivityLoopback : public Advertising {
protected:
    // The address can be asked of the server here because the members are complete when the
    // constructor's body runs. The game is not launched yet, so it starts with this client and
    // address.
    ConnectivityLoopback() {
        platform.services.http = &http;
        platform.services.connectivityCheckUrl = server.Url("/check");
        http.SetObserver(&timed);
    }
    // Zero before the game exists, so the helpers below can be called at any time.
    double Now() const { return game ? game->scene().time().time : 0.0; }
    // Goes on a frame at a time and can overshoot by part of a frame, so the tests allow a little
    // more than the time they ask for.
    void FramesUntil(double time) {
        while (Now() < time) game->Frames(1);
    }
    // Lets the held request go and waits (bounded, wall clock) until its answer is queued.
    bool AnswerNow() {
        // One deadline for both waits together. No frames run meanwhile, so however long the
        // machine takes, game time stands still.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The server must have read every request made so far before anything is released, or the
        // release could come ahead of the request it is meant for.
        while (server.requestsRead() < static_cast<int>(timed.calls.size())) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        server.Release();
        // Something in the main loop's queue means the answer has arrived but has not been
        // handled. The caller's next frame delivers it.
        while (platform.mainLoop.Empty()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Frames until the check has made `count` requests, at most `seconds` of game time.
    void FramesUntilCalls(std::size_t count, double seconds) {
        // The limit keeps a check that never comes from looping for ever. The caller has to check
        // the number of calls afterwards.
        const double end = Now() + seconds;
        while (timed.calls.size() < count && Now() < end) game->Frames(1);
    }

    // The replies are used in order: two connections closed without an answer, then a page with a
    // body. They give the outcomes false, false, true that the test expects.
    platform::http_testing::LoopbackServer server{{
        {platform::http_testing::Reply::Kind::Close, 0, "", true},
        {platform::http_testing::Reply::Kind::Close, 0, "", true},
        {platform::http_testing::Reply::Kind::Respond, 0, platform::http_testing::Ok("<html>up</html>").response, true},
    }};
    // Looks the game up at each report, so it gives null before the launch and the running game's
    // clock after it.
    TimedReports timed{[this]() -> const engine::Time* { return game ? &game->scene().time() : nullptr; }};
    platform::CurlHttpClient http{platform.mainLoop};
};

// Traced in game time: the first request fails after 0.5 s, so 1.5 s of the two-second spacing
// remain. The second fails after 3 s, past the spacing, so the third goes out in the same frame.
// The third succeeds and no fourth follows.
TEST_F(ConnectivityLoopback, RetriesTwoSecondsAfterEachStartAndStopsForGoodOnceOnline) {
    platform::ScopedLogCapture log;
    // Built directly and not through Launch, which would run two frames. The check must have been
    // made before any frame has.
    game = std::make_unique<GameHarness>(platform);
    GameManager* gm = game->refs().gameManager;
    ASSERT_EQ(timed.calls.size(), 1u) << "the check starts with the game manager";
    const double start1 = timed.calls[0];

    // A failure after 0.5 s: the next try comes 1.5 s later.
    FramesUntil(start1 + 0.5);
    ASSERT_TRUE(AnswerNow());
    // The answer is only queued until this frame runs, and it is timed here.
    game->Frames(1);
    ASSERT_EQ(timed.answers.size(), 1u);
    const double failed1 = timed.answers[0];
    EXPECT_GE(failed1 - start1, 0.5);
    EXPECT_LT(failed1 - start1, 0.55);
    FramesUntilCalls(2, 3.0);
    ASSERT_EQ(timed.calls.size(), 2u);
    const double start2 = timed.calls[1];
    // The spacing counts from the start of the previous try and not from its failure: 2 s less the
    // 0.5 s already spent waiting for the answer.
    EXPECT_NEAR(start2 - failed1, 1.5, 0.05);
    EXPECT_GE(start2 - start1, 2.0);
    EXPECT_LT(start2 - start1, 2.04);

    // A failure after 3 s: the next try at once.
    FramesUntil(start2 + 3.0);
    // The two seconds ran out a second ago, but a request still without an answer holds the next
    // one back.
    ASSERT_EQ(timed.calls.size(), 2u) << "one request at a time";
    ASSERT_TRUE(AnswerNow());
    game->Frames(1);
    ASSERT_EQ(timed.answers.size(), 2u);
    const double failed2 = timed.answers[1];
    EXPECT_GE(failed2 - start2, 3.0);
    EXPECT_LT(failed2 - start2, 3.05);
    ASSERT_EQ(timed.calls.size(), 3u);
    EXPECT_EQ(timed.callFrames[2], timed.answerFrames[1]) << "in the frame that read the failure";
    // Two failures must not have started the videos.
    EXPECT_EQ(video.initializations, 0);

    // Then the site answers: the videos are initialised, once, and nothing more is asked.
    ASSERT_TRUE(AnswerNow());
    game->Frames(1);
    EXPECT_EQ(timed.outcomes, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(gm->videoAdsInitialized);
    EXPECT_EQ(video.initializations, 1);
    // Long enough for five more tries at two-second spacing, so the unchanged counts below show
    // that the checks have ended.
    game->Seconds(10.0f);
    EXPECT_EQ(timed.calls.size(), 3u);
    // Counted by the server itself, independently of what the client reported.
    EXPECT_EQ(server.connections(), 3);
    EXPECT_EQ(video.initializations, 1);

    const auto info = LinesAt(log, LogLevel::Info);
    std::vector<std::string> check;
    for (const std::string& line : info)
        if (line.rfind("Internet", 0) == 0) check.push_back(line);
    ASSERT_EQ(check.size(), 3u);
    EXPECT_EQ(check[0].rfind("Internet ERROR!: ", 0), 0u);
    // Longer than the bare prefix, so some error text follows it. The text itself is not compared.
    EXPECT_GT(check[0].size(), std::string("Internet ERROR!: ").size()) << "with the transport's error";
    EXPECT_EQ(check[1].rfind("Internet ERROR!: ", 0), 0u);
    EXPECT_EQ(check[2], "Internet seems to be working!");
    EXPECT_EQ(server.requestLines().front(), "GET /check HTTP/1.1");
}

}  // namespace
