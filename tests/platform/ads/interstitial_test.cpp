// Interstitials: the request's extras kept, the delayed load and its failures, the house ad and
// its close, and events raised from other threads arriving on the main loop only.
#include "platform/ads/interstitial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ads/local_interstitial.h"
#include "platform/ads/scripted_interstitial.h"
#include "platform/clock/clock.h"
#include "tests/platform/service_testing.h"

namespace platform {
namespace {

using service_testing::DrainUntil;
using service_testing::ReportLines;

// Writes each event the handlers get, with whether it came on the test's (main) thread.
struct EventLog {
    // The handlers capture this log by pointer, so the log has to stay where it is and outlive
    // every event still queued for the ad.
    InterstitialHandlers Handlers() {
        // Each call returns a closure with its own copy of the name, so the handlers stay valid
        // after this function has returned.
        auto note = [this](std::string what) {
            return [this, what] { Note(what); };
        };
        return {.onAdLoaded = note("Loaded"),
                .onAdFailedToLoad = [this](std::string_view message) { Note("FailedToLoad " + std::string(message)); },
                .onAdOpening = note("Opening"),
                .onAdClosed = note("Closed"),
                .onAdLeavingApplication = note("LeavingApplication")};
    }
    void Note(const std::string& what) {
        events.push_back(what);
        // The flag is only ever set, so one event on a wrong thread shows at the end however many
        // correct ones follow.
        if (std::this_thread::get_id() != main) offMain = true;
    }
    std::vector<std::string> events;
    // Taken when the log is constructed, so the log must be created on the thread that drains the
    // queue.
    std::thread::id main = std::this_thread::get_id();
    bool offMain = false;
};

// Screens that display nothing: they keep each house ad and its close callback, so a test decides
// when and how the ad ends.
class HouseAdScreens final : public AdScreens {
public:
    void PlayRewardClip(const RewardClip&, std::function<void(ClipEnd)>) override {}
    void ShowHouseAd(const HouseAd& ad, std::function<void(HouseAdEnd)> closed) override {
        shown.push_back(ad);
        // Each show overwrites the callback of the one before, so `close` belongs to the latest
        // ad.
        close = std::move(closed);
    }
    std::vector<HouseAd> shown;
    std::function<void(HouseAdEnd)> close;
};

TEST(AdRequest, KeepsItsExtrasInOrderAndALaterValueReplacesAnEarlierOne) {
    const AdRequest request = AdRequest::Builder().AddExtra("npa", "0").AddExtra("max_ad_content_rating", "G")
                                  .AddExtra("npa", "1").Build();
    ASSERT_EQ(request.extras.size(), 2u);
    // The second "npa" overwrote the value in place: the key still comes first, ahead of the
    // rating added between the two, and the size is 2, not 3.
    EXPECT_EQ(request.extras[0].first, "npa");
    ASSERT_NE(request.Extra("npa"), nullptr);
    EXPECT_EQ(*request.Extra("npa"), "1");
    EXPECT_EQ(request.Extra("other"), nullptr);
    EXPECT_TRUE(AdRequest::Builder().Build().extras.empty());
}

// Tests create their ads as locals, so these are destroyed before the queue, clock and log of the
// fixture that they refer to.
class LocalInterstitial : public ::testing::Test {
protected:
    // With the worker thread off, a load moves on only through Advance. Two house ads are given so
    // that a second show can be told from the first.
    LocalInterstitialSettings Settings(bool online, bool fail = false) {
        return {.loadDelaySeconds = 0.5,
                .online = [online] { return online; },
                .failLoads = fail,
                .houseAds = {{"Protect the bunny", "A new mode", "icons/bunny"}, {"Skins", "Win one", ""}},
                .useWorkerThread = false};
    }
    // The clock moves before the single drain, so that drain already sees the new time. An event
    // posted during it waits for the next one, which is why the tests follow up with Advance(0.0).
    void Advance(double seconds) {
        clock.Set(clock.NowTicks() + static_cast<std::int64_t>(seconds * kTicksPerSecond));
        queue.Drain();
    }
    MainLoopQueue queue;
    ManualClock clock{TicksFromCivil(2026, 12, 24, 10, 0, 0)};
    EventLog log;
};

TEST_F(LocalInterstitial, LoadsAfterTheDelayAndKeepsTheRequest) {
    LocalInterstitialAds ads(Settings(true), queue, clock);
    ReportLines reports;
    ads.SetObserver(&reports);
    auto ad = ads.CreateInterstitial("ad-unit");
    ad->SetHandlers(log.Handlers());
    ad->LoadAd(AdRequest::Builder().AddExtra("npa", "1").Build());
    ASSERT_TRUE(ad->lastRequest());
    EXPECT_EQ(*ad->lastRequest()->Extra("npa"), "1");
    EXPECT_EQ(ad->adUnitId(), "ad-unit");

    Advance(0.0);
    // 0.4 s of the 0.5 s delay have passed, so the load is still pending.
    Advance(0.4);
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_TRUE(log.events.empty());
    Advance(0.1);  // due: decided at this drain, delivered at the next
    Advance(0.0);
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_EQ(log.events, std::vector<std::string>{"Loaded"});
    EXPECT_EQ(reports.lines, (std::vector<std::string>{
                                 "interstitial CreateInterstitial adUnit=ad-unit",
                                 "interstitial LoadAd adUnit=ad-unit npa=1",
                                 "interstitial Loaded ok adUnit=ad-unit",
                             }));
}

TEST_F(LocalInterstitial, FailsWithoutConnectivityOrWhenSetToFail) {
    struct Case {
        bool online;
        bool fail;
        const char* event;
    };
    // The last case is both offline and set to fail: the connectivity check comes first, so the
    // message is the network error and not "No fill".
    for (const Case& c : {Case{false, false, "FailedToLoad Network Error"}, Case{true, true, "FailedToLoad No fill"},
                          Case{false, true, "FailedToLoad Network Error"}}) {
        SCOPED_TRACE(c.event);
        // A fresh log for each case, so the exact comparison below sees no events of the case
        // before.
        EventLog events;
        LocalInterstitialAds ads(Settings(c.online, c.fail), queue, clock);
        auto ad = ads.CreateInterstitial("ad-unit");
        ad->SetHandlers(events.Handlers());
        ad->LoadAd(AdRequest::Builder().Build());
        Advance(1.0);
        Advance(0.0);
        EXPECT_EQ(events.events, std::vector<std::string>{c.event});
        EXPECT_FALSE(ad->IsLoaded());
        ad->Show();  // nothing loaded: nothing happens
        Advance(0.0);
        EXPECT_EQ(events.events.size(), 1u);
    }
    // Without an online check at all the check has not succeeded.
    LocalInterstitialSettings none = Settings(true);
    none.online = nullptr;
    EventLog events;
    LocalInterstitialAds ads(none, queue, clock);
    auto ad = ads.CreateInterstitial("ad-unit");
    ad->SetHandlers(events.Handlers());
    ad->LoadAd({});
    Advance(1.0);
    Advance(0.0);
    EXPECT_EQ(events.events, std::vector<std::string>{"FailedToLoad Network Error"});
}

TEST_F(LocalInterstitial, ShowPutsUpAHouseAdAndItsCloseRaisesClosed) {
    LocalInterstitialAds ads(Settings(true), queue, clock);
    HouseAdScreens screens;
    ads.SetScreens(&screens);
    auto ad = ads.CreateInterstitial("ad-unit");
    ad->SetHandlers(log.Handlers());
    ad->LoadAd({});
    // Exactly the delay: a load is due once its time is reached, not only when it has passed.
    Advance(0.5);
    Advance(0.0);
    ASSERT_TRUE(ad->IsLoaded());

    ad->Show();
    // The loaded state drops inside Show itself, while the Opening event waits for the next drain.
    EXPECT_FALSE(ad->IsLoaded());  // shown once
    ASSERT_EQ(screens.shown.size(), 1u);
    EXPECT_EQ(screens.shown[0].title, "Protect the bunny");
    EXPECT_EQ(log.events, std::vector<std::string>{"Loaded"});  // nothing inside the call
    queue.Drain();
    EXPECT_EQ(log.events.back(), "Opening");
    screens.close(HouseAdEnd::Closed);
    screens.close(HouseAdEnd::Clicked);  // counts for nothing
    queue.Drain();
    EXPECT_EQ(log.events, (std::vector<std::string>{"Loaded", "Opening", "Closed"}));

    // The next ad shows the next card; following it leaves the application, then closes.
    ad->LoadAd({});
    Advance(0.5);
    Advance(0.0);
    ad->Show();
    EXPECT_EQ(screens.shown.back().title, "Skins");
    // One click gives two events, and a single drain delivers both, LeavingApplication before
    // Closed.
    screens.close(HouseAdEnd::Clicked);
    queue.Drain();
    EXPECT_EQ(log.events, (std::vector<std::string>{"Loaded", "Opening", "Closed", "Loaded", "Opening",
                                                    "LeavingApplication", "Closed"}));
}

TEST_F(LocalInterstitial, WithoutScreensAShownAdClosesAtOnce) {
    LocalInterstitialAds ads(Settings(true), queue, clock);
    auto ad = ads.CreateInterstitial("ad-unit");
    ad->SetHandlers(log.Handlers());
    ad->LoadAd({});
    Advance(0.5);
    Advance(0.0);
    // SetScreens was not called, so no close callback will ever come; Show itself must queue
    // Closed behind Opening, or a game waiting for the close would be stuck.
    ad->Show();
    queue.Drain();
    EXPECT_EQ(log.events, (std::vector<std::string>{"Loaded", "Opening", "Closed"}));
}

TEST_F(LocalInterstitial, ANewerLoadOrTheAdsEndVoidsAPendingOne) {
    LocalInterstitialAds ads(Settings(true), queue, clock);
    auto ad = ads.CreateInterstitial("ad-unit");
    ad->SetHandlers(log.Handlers());
    ad->LoadAd({});
    Advance(0.3);
    // Restarts the delay: the first load was due at 0.5 s, this one is due at 0.3 + 0.5 = 0.8 s.
    ad->LoadAd({});
    Advance(0.3);  // the first load would be due now
    EXPECT_TRUE(log.events.empty());
    Advance(0.3);
    Advance(0.0);
    // Exactly one event by 0.9 s: the replaced load did not report as well.
    EXPECT_EQ(log.events, std::vector<std::string>{"Loaded"});

    ad->LoadAd({});
    // The load is still pending here; the drains after its due time must neither report it nor
    // touch the destroyed ad.
    ad.reset();
    Advance(1.0);
    Advance(0.0);
    EXPECT_EQ(log.events.size(), 1u);
}

TEST(LocalInterstitialThread, TheWorkersEventArrivesOnTheMainLoop) {
    MainLoopQueue queue;
    ManualClock clock(0);
    // The manual clock stays at 0 in this test, so the worker's 0.05 s pass in real time.
    LocalInterstitialAds ads({.loadDelaySeconds = 0.05, .online = [] { return true; }, .useWorkerThread = true}, queue,
                             clock);
    EventLog log;
    auto ad = ads.CreateInterstitial("ad-unit");
    ad->SetHandlers(log.Handlers());
    ad->LoadAd({});
    ASSERT_TRUE(DrainUntil(queue, [&] { return ad->IsLoaded(); }));
    EXPECT_EQ(log.events, std::vector<std::string>{"Loaded"});
    EXPECT_FALSE(log.offMain);

    // An ad destroyed while its worker still waits: no event, and the destructor does not hang.
    ad->LoadAd({});
    ad.reset();
    // Twice the load delay, so a worker that had survived the ad would have posted its event by
    // now.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    queue.Drain();
    EXPECT_EQ(log.events.size(), 1u);
}

TEST(ScriptedInterstitial, EventsRaisedFromManyThreadsAllArriveOnTheMainLoop) {
    MainLoopQueue queue;
    ScriptedInterstitialAds ads(queue);
    auto ad = ads.CreateInterstitial("ad-unit");
    std::atomic<int> handled{0};
    std::thread::id main = std::this_thread::get_id();
    // Atomic, so that a handler wrongly run on another thread is recorded without a data race in
    // the test itself.
    std::atomic<bool> offMain{false};
    auto count = [&] {
        ++handled;
        if (std::this_thread::get_id() != main) offMain = true;
    };
    // The four copies of `count` capture by reference and so share one total.
    ad->SetHandlers({.onAdLoaded = count, .onAdOpening = count, .onAdClosed = count, .onAdLeavingApplication = count});
    std::vector<std::thread> sdk;
    constexpr int kPerThread = 500;
    for (AdEvent event : {AdEvent::Loaded, AdEvent::Opening, AdEvent::Closed, AdEvent::LeavingApplication}) {
        // `event` is copied because the loop variable changes, while `ad` is a reference and must
        // not be reset before the joins.
        sdk.emplace_back([&ad, event] {
            for (int i = 0; i < kPerThread; ++i) ad->Raise(event);
        });
    }
    // The main loop keeps draining while the SDK's threads raise.
    EXPECT_TRUE(DrainUntil(queue, [&] { return handled == 4 * kPerThread; }));
    // After the joins nothing more can be raised, so the last drain would bring out any surplus
    // event and push the total past 4 × 500 = 2000.
    for (std::thread& t : sdk) t.join();
    queue.Drain();
    EXPECT_EQ(handled, 4 * kPerThread);
    EXPECT_FALSE(offMain);
}

TEST(ScriptedInterstitial, KeepsRequestsAndDropsEventsOfADestroyedAd) {
    MainLoopQueue queue;
    ScriptedInterstitialAds ads(queue);
    // Set before LoadAd, so the load is answered without the test raising Loaded.
    ads.loadAnswer = ScriptedLoad::Loaded;
    EventLog log;
    auto ad = ads.CreateInterstitial("ad-unit");
    ad->SetHandlers(log.Handlers());
    ad->LoadAd(AdRequest::Builder().AddExtra("npa", "1").Build());
    EXPECT_EQ(ads.latest(), ad.get());
    EXPECT_EQ(*ads.latest()->lastRequest()->Extra("npa"), "1");
    queue.Drain();
    EXPECT_TRUE(ad->IsLoaded());
    ad->Show();
    queue.Drain();
    // Show brings only Opening here; the close comes when the test raises it.
    EXPECT_EQ(log.events, (std::vector<std::string>{"Loaded", "Opening"}));

    // Joined before the reset, so Closed is already raised but not yet delivered when the ad goes.
    // The drain must drop it, leaving two events.
    std::thread([&] { ad->Raise(AdEvent::Closed); }).join();
    ad.reset();
    queue.Drain();
    EXPECT_EQ(log.events.size(), 2u);
    EXPECT_EQ(ads.latest(), nullptr);
}

TEST(ScriptedInterstitial, TheClosedHandlerMayReplaceTheAdThatRaisedIt) {
    MainLoopQueue queue;
    ScriptedInterstitialAds ads(queue);
    std::unique_ptr<InterstitialAd> current;
    int closed = 0;
    // A named std::function rather than auto, because the lambda calls itself through the handler
    // it installs.
    std::function<void()> prepare = [&] {
        current = ads.CreateInterstitial("ad-unit");  // drops the ad whose handler is running
        current->SetHandlers({.onAdClosed = [&] {
            ++closed;
            prepare();
        }});
    };
    prepare();
    current->Raise(AdEvent::Closed);
    // The handler runs in this drain and puts a second ad in `current`, so the next Raise goes to
    // that one.
    queue.Drain();
    current->Raise(AdEvent::Closed);
    queue.Drain();
    EXPECT_EQ(closed, 2);
    // One ad from the first prepare() and one from each of the two closes; the replaced ads have
    // left the list, so one remains.
    EXPECT_EQ(ads.created, 3);
    EXPECT_EQ(ads.ads.size(), 1u);
}

}  // namespace
}  // namespace platform
