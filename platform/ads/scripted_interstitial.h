// Interstitials as a test scripts them: every ad unit made is kept in `ads` (until it is
// destroyed), every load's request is kept, a load answers by itself only when told to, and a
// test raises any event itself, from any thread, with InterstitialAd::Raise.
//
//   platform::ScriptedInterstitialAds ads(queue);
//   ads.loadAnswer = ScriptedLoad::Loaded;          // loads succeed at the next drain
//   ... game->RequestAdMobInterstitial();
//   EXPECT_EQ(*ads.latest()->lastRequest()->Extra("npa"), "1");
//   std::thread([&] { ads.latest()->Raise(AdEvent::Closed); }).join();
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/interstitial.h"

namespace platform {

class ScriptedInterstitialAd;

enum class ScriptedLoad { Silent, Loaded, Failed };

class ScriptedInterstitialAds final : public InterstitialAds {
public:
    explicit ScriptedInterstitialAds(MainLoopQueue& queue) : queue_(queue) {}

    std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) override;

    void SetObserver(ServiceObserver* observer) { reporter_.SetObserver(observer); }
    // The newest ad unit still alive, or null.
    ScriptedInterstitialAd* latest() const { return ads.empty() ? nullptr : ads.back(); }

    ScriptedLoad loadAnswer = ScriptedLoad::Silent;
    std::string failMessage = "No fill";
    int created = 0;
    std::vector<ScriptedInterstitialAd*> ads;  // alive, oldest first

private:
    friend class ScriptedInterstitialAd;
    MainLoopQueue& queue_;
    ServiceReporter reporter_{"interstitial"};
};

class ScriptedInterstitialAd final : public InterstitialAd {
public:
    ~ScriptedInterstitialAd() override;
    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return loaded; }
    // Raises Opening when loaded; the test raises Closed.
    void Show() override;

    bool loaded = false;  // set by a delivered Loaded event; a test may set it too
    int loads = 0;
    int shows = 0;

private:
    friend class ScriptedInterstitialAds;
    ScriptedInterstitialAd(std::string adUnitId, ScriptedInterstitialAds& maker);
    void OnEvent(AdEvent event, std::string_view message) override;
    ScriptedInterstitialAds& maker_;
};

}  // namespace platform
