// Interstitial ads as the game calls them: an ad unit created for an ad unit id, five event
// handlers, a request (with network extras such as "npa" = "1"), load, is-loaded, show.
//
// An ad SDK raises its events on threads of its own; here every event is handed to the main
// loop and its handler runs there, never inside the call that caused it and never after the ad
// has been destroyed. LocalInterstitialAds shows the game's own house ads; the scripted double
// lets a test raise any event from any thread.
//
//   std::unique_ptr<InterstitialAd> ad = ads.CreateInterstitial(ADMOB_INTERSTITIAL_ID);
//   ad->SetHandlers({.onAdLoaded = [this] { HandleOnInterLoaded(); },
//                    .onAdFailedToLoad = [this](std::string_view message) { ... }, ...});
//   ad->LoadAd(AdRequest::Builder().AddExtra("npa", "1").Build());
//   if (ad->IsLoaded()) ad->Show();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/loop/main_loop_queue.h"
#include "platform/services/service_observer.h"

namespace platform {

struct AdRequest {
    std::vector<std::pair<std::string, std::string>> extras;  // in the order added

    // The value of a network extra, or null.
    const std::string* Extra(std::string_view key) const;

    class Builder;
};

class AdRequest::Builder {
public:
    // A key added again replaces its value.
    Builder& AddExtra(std::string_view key, std::string_view value);
    AdRequest Build() const { return request_; }

private:
    AdRequest request_;
};

enum class AdEvent { Loaded, FailedToLoad, Opening, Closed, LeavingApplication };
std::string_view AdEventName(AdEvent event);  // "Loaded", "FailedToLoad", …

struct InterstitialHandlers {
    std::function<void()> onAdLoaded;
    std::function<void(std::string_view message)> onAdFailedToLoad;
    std::function<void()> onAdOpening;
    std::function<void()> onAdClosed;
    std::function<void()> onAdLeavingApplication;
};

class InterstitialAd {
public:
    // Destroy on the main loop: from then on no handler of this ad runs, whatever is pending.
    virtual ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void SetHandlers(InterstitialHandlers handlers) { handlers_ = std::move(handlers); }
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Nothing happens when nothing is loaded.
    virtual void Show() = 0;

    const std::string& adUnitId() const { return adUnitId_; }
    // The request of the latest load, kept as it was given.
    const std::optional<AdRequest>& lastRequest() const { return lastRequest_; }

    // Safe from any thread: the event is handed to the main loop, where the handler runs
    // (after the observer hears of it), unless the ad is gone by then.
    void Raise(AdEvent event, std::string message = {});

protected:
    InterstitialAd(std::string adUnitId, MainLoopQueue& queue, ServiceReporter& reporter);
    void KeepRequest(const AdRequest& request) { lastRequest_ = request; }
    // Runs on the main loop just before the handler: the implementation's own bookkeeping.
    virtual void OnEvent(AdEvent, std::string_view) {}
    ServiceReporter& reporter() { return reporter_; }

private:
    // Shared with posted events: the ad's death is seen through it from any thread.
    struct Link {
        std::mutex mutex;
        InterstitialAd* ad = nullptr;
        MainLoopQueue* queue = nullptr;
    };
    void Deliver(AdEvent event, const std::string& message);

    std::string adUnitId_;
    ServiceReporter& reporter_;
    InterstitialHandlers handlers_;
    std::optional<AdRequest> lastRequest_;
    std::shared_ptr<Link> link_;
};

// Makes ad units. The interstitial SDK's entry point.
class InterstitialAds {
public:
    virtual ~InterstitialAds() = default;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) = 0;
};

}  // namespace platform
