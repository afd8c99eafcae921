/*
 * Lets a test drive interstitials by hand while recording what the game asked for. Loads and shows
 * are counted and reported at once, but loaded turns true through OnEvent when a raised Loaded
 * event is delivered, unless the test sets it directly.
 */
#include "platform/ads/scripted_interstitial.h"

#include <algorithm>

namespace platform {

std::unique_ptr<InterstitialAd> ScriptedInterstitialAds::CreateInterstitial(std::string_view adUnitId) {
    reporter_.Call("CreateInterstitial", {{"adUnit", adUnitId}});
    ++created;
    auto ad = std::unique_ptr<ScriptedInterstitialAd>(new ScriptedInterstitialAd(std::string(adUnitId), *this));
    // A plain pointer beside the caller's ownership; the ad's destructor takes it out again, so
    // the maker must outlive its ads.
    ads.push_back(ad.get());
    return ad;
}

ScriptedInterstitialAd::ScriptedInterstitialAd(std::string adUnitId, ScriptedInterstitialAds& maker)
    : InterstitialAd(std::move(adUnitId), maker.queue_, maker.reporter_), maker_(maker) {}

ScriptedInterstitialAd::~ScriptedInterstitialAd() { std::erase(maker_.ads, this); }

void ScriptedInterstitialAd::LoadAd(const AdRequest& request) {
    KeepRequest(request);
    std::vector<ServiceField> fields{{"adUnit", adUnitId()}};
    for (const auto& [key, value] : request.extras) fields.push_back({key, value});
    reporter().Call("LoadAd", fields);
    ++loads;
    loaded = false;
    // Silent matches neither test, which leaves the load pending until the test raises an event.
    if (maker_.loadAnswer == ScriptedLoad::Loaded) Raise(AdEvent::Loaded);
    if (maker_.loadAnswer == ScriptedLoad::Failed) Raise(AdEvent::FailedToLoad, maker_.failMessage);
}

void ScriptedInterstitialAd::Show() {
    reporter().Call("Show", {{"adUnit", adUnitId()}, {"loaded", loaded}});
    ++shows;
    if (!loaded) return;
    // Used up by this show, so a second Show needs another load.
    loaded = false;
    Raise(AdEvent::Opening);
}

void ScriptedInterstitialAd::OnEvent(AdEvent event, std::string_view) {
    if (event == AdEvent::Loaded) loaded = true;
}

}  // namespace platform
