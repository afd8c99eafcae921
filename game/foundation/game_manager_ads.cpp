// The game manager's advertising: the interstitial's life cycle (prepared, loaded, shown,
// closed and prepared again), the consent's effect on its request, and the start-up
// connectivity check that turns the rewarded videos on.
#include <memory>

#include "game/foundation/connectivity_probe.h"
#include "game/foundation/game_manager.h"
#include "game/services/utilz.h"
#include "platform/analytics/analytics.h"
#include "platform/http/http_client.h"
#include "platform/log/log.h"

namespace game {

namespace {

using platform::Log;

void AdLog(std::string_view text) { Log::Info(std::string(GameManager::AD_LOG_TAG) + std::string(text)); }

std::string ConnectivityCheckUrl() {
    const std::string& setting = Application::services().connectivityCheckUrl;
    return setting.empty() ? std::string(Constants::CONNECTIVITY_CHECK_URL) : setting;
}

std::string_view AdUnitId() {
    const std::string& setting = Application::services().interstitialAdUnitId;
    return setting.empty() ? Constants::ADMOB_INTERSTITIAL_ID : std::string_view(setting);
}

}  // namespace

void GameManager::InitAds(bool checkInternet) {
    // Without an HTTP client (tests that leave the network out) there is nothing to check with.
    if (checkInternet && Application::services().http) StartSequence(CheckInternetConnection());
    RequestAdMobInterstitial();
}

Sequence GameManager::CheckInternetConnection() {
    const std::string url = ConnectivityCheckUrl();
    // Lives in this sequence's frame: every try reuses its request and its buffers.
    ConnectivityProbe probe;
    while (!videoAdsInitialized) {
        const double started = scene().time().fixedTime;
        probe.Send(*Application::services().http, url);
        co_await WaitUntil([pending = &probe] { return pending->answered(); });

        // Only the body counts: any answer with one means the network is there.
        if (probe.bytes() > 0) {
            Log::Info("Internet seems to be working!");
            Utilz::InitializeVideoAds();
            videoAdsInitialized = true;
            co_return;
        }
        Log::Info(probe.Line("Internet ERROR!: "));
        const double elapsed = scene().time().fixedTime - started;
        if (elapsed < CONNECTIVITY_RETRY_SECONDS)
            co_await WaitSeconds{static_cast<float>(CONNECTIVITY_RETRY_SECONDS - elapsed)};
    }
}

void GameManager::RequestAdMobInterstitial() {
    platform::InterstitialAds* ads = Application::services().interstitialAds;
    interstitial.reset();
    if (ads) {
        interstitial = ads->CreateInterstitial(AdUnitId());
        // The ad runs its handlers on the main loop and never after it is destroyed, which
        // happens at the latest with this manager.
        platform::InterstitialAd* ad = interstitial.get();
        interstitial->SetHandlers({
            .onAdLoaded = [this, ad] { HandleOnInterLoaded(ad); },
            .onAdFailedToLoad = [this, ad](std::string_view message) { HandleOnInterFailedToLoad(ad, message); },
            .onAdOpening = [this, ad] { HandleOnInterOpened(ad); },
            .onAdClosed = [this, ad] { HandleOnInterClosed(ad); },
            .onAdLeavingApplication = [this, ad] { HandleOnInterLeavingApplication(ad); },
        });
    }
    platform::AdRequest::Builder builder;
    if (consent == Constants::CONSENT_DISAGREE) builder.AddExtra("npa", "1");
    request = builder.Build();
    AdLog("request INTER");
}

void GameManager::LoadInterstitial() {
    AdLog("loading INTER");
    if (interstitial && request) interstitial->LoadAd(*request);
}

void GameManager::ShowInterstitial() {
    Log::Info("------ INTER AD -------");
    if (interstitial && interstitial->IsLoaded()) {
        ShowADMobInterstitial();
        return;
    }
    NoInterstitial();
    RequestAdMobInterstitial();
}

void GameManager::ShowADMobInterstitial() {
    Log::Info("ADMOB INTERSTITIAL!");
    if (interstitial) interstitial->Show();
}

void GameManager::NoInterstitial() {
    if (platform::Analytics* analytics = Application::services().analytics)
        analytics->LogEvent(Constants::ANALYTIC_EVENT_NO_INTER_AD);
    Log::Info("NO INTERSTITIAL LOADED!");
}

void GameManager::HandleOnInterLoaded(platform::InterstitialAd*) { AdLog("INTER Loaded"); }

void GameManager::HandleOnInterFailedToLoad(platform::InterstitialAd*, std::string_view message) {
    AdLog("INTER Failed to Load");
    AdLog("Message --- " + std::string(message));
}

void GameManager::HandleOnInterOpened(platform::InterstitialAd*) { AdLog("INTER Opened"); }

void GameManager::HandleOnInterClosed(platform::InterstitialAd*) {
    AdLog("INTER Closed");
    RequestAdMobInterstitial();
}

void GameManager::HandleOnInterLeavingApplication(platform::InterstitialAd*) { AdLog("INTER Leaving APP"); }

}  // namespace game
