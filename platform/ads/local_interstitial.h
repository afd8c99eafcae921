// Interstitials on this machine: nothing is fetched from anywhere. A load succeeds after a
// short delay, or fails when the connectivity check has not succeeded ("Network Error") or the
// service is set to fail ("No fill"); show puts up one of the game's own house ads, drawn by the
// UI (ad_screens.h), and closing it raises the closed event.
//
// The delay runs on a worker thread, which raises the load's event as an ad SDK would; where
// runs must repeat (the headless game) it is read from the clock at each drain of the main loop.
//
//   platform::LocalInterstitialAds ads({.online = [&] { return connectivityOk; },
//                                       .houseAds = {{"Protect the bunny", "…", "icons/bunny"}}},
//                                      mainLoop, clock);
//   ads.SetScreens(&overlay);
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ads/ad_screens.h"
#include "platform/ads/interstitial.h"

namespace platform {

class Clock;

struct LocalInterstitialSettings {
    double loadDelaySeconds = 0.5;
    std::function<bool()> online;  // whether the connectivity check has succeeded; unset: it has not
    bool failLoads = false;
    std::vector<HouseAd> houseAds;  // shown in turn; none: an empty card
    bool useWorkerThread = true;    // false: the delay is read from the clock at each drain
};

class LocalInterstitialAds final : public InterstitialAds {
public:
    // The clock is read only without the worker thread. Ads must not outlive their maker.
    LocalInterstitialAds(LocalInterstitialSettings settings, MainLoopQueue& queue, const Clock& clock);
    ~LocalInterstitialAds() override;

    std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) override;

    void SetScreens(AdScreens* screens) { screens_ = screens; }
    void SetObserver(ServiceObserver* observer) { reporter_.SetObserver(observer); }
    LocalInterstitialSettings& settings() { return settings_; }

private:
    friend class LocalInterstitialAd;
    HouseAd NextHouseAd();

    LocalInterstitialSettings settings_;
    MainLoopQueue& queue_;
    const Clock& clock_;
    ServiceReporter reporter_{"interstitial"};
    AdScreens* screens_ = nullptr;
    std::size_t nextHouseAd_ = 0;
};

class LocalInterstitialAd final : public InterstitialAd {
public:
    ~LocalInterstitialAd() override;
    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return loaded_; }
    void Show() override;

private:
    friend class LocalInterstitialAds;
    LocalInterstitialAd(std::string adUnitId, LocalInterstitialAds& maker);
    void OnEvent(AdEvent event, std::string_view message) override;
    // The load's outcome, decided at the load, raised on whichever thread the delay ended.
    void Settle(std::uint64_t attempt, bool online, bool fail);
    void PollClock(std::uint64_t attempt, std::int64_t dueTicks, bool online, bool fail);

    LocalInterstitialAds& maker_;
    bool loaded_ = false;
    bool showing_ = false;
    std::atomic<std::uint64_t> attempt_{0};  // a newer load makes an older one's outcome void
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the clock polls and the screen
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace platform
