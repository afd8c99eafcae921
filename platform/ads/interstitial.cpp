/*
 * Takes an interstitial's events to the main loop and hands them to its handlers, and keeps the
 * extras of a request. Raise queues the event; the queued call looks up the ad through the shared
 * Link and passes the event to Deliver. The Link can outlive the ad, so an event still queued when
 * the ad is destroyed finds a null pointer and is dropped.
 */
#include "platform/ads/interstitial.h"

namespace platform {

namespace {

void Run(const std::function<void()>& handler) {
    // A copy runs: a handler may destroy the ad that holds it (the closed handler prepares the next).
    if (std::function<void()> copy = handler) copy();
}

}  // namespace

// The pointer leads into the request's own extras and holds only while they stay unchanged. Null
// means the key is absent, not that its value is empty.
const std::string* AdRequest::Extra(std::string_view key) const {
    for (const auto& [k, v] : extras)
        if (k == key) return &v;
    return nullptr;
}

AdRequest::Builder& AdRequest::Builder::AddExtra(std::string_view key, std::string_view value) {
    // A repeated key replaces the earlier value, so a key has one entry.
    for (auto& [k, v] : request_.extras) {
        if (k == key) {
            v = std::string(value);
            return *this;
        }
    }
    request_.extras.emplace_back(std::string(key), std::string(value));
    return *this;
}

std::string_view AdEventName(AdEvent event) {
    switch (event) {
        case AdEvent::Loaded: return "Loaded";
        case AdEvent::FailedToLoad: return "FailedToLoad";
        case AdEvent::Opening: return "Opening";
        case AdEvent::Closed: return "Closed";
        case AdEvent::LeavingApplication: return "LeavingApplication";
    }
    return "FailedToLoad";
}

InterstitialAd::InterstitialAd(std::string adUnitId, MainLoopQueue& queue, ServiceReporter& reporter)
    : adUnitId_(std::move(adUnitId)), reporter_(reporter), link_(std::make_shared<Link>()) {
    link_->ad = this;
    link_->queue = &queue;
}

InterstitialAd::~InterstitialAd() {
    std::lock_guard lock(link_->mutex);
    link_->ad = nullptr;
}

void InterstitialAd::Raise(AdEvent event, std::string message) {
    std::lock_guard lock(link_->mutex);
    if (!link_->ad) return;
    link_->queue->Post([link = link_, event, message = std::move(message)] {
        InterstitialAd* ad = nullptr;
        {
            // Released before Deliver runs, because a handler may destroy the ad and the
            // destructor locks the same mutex.
            std::lock_guard inner(link->mutex);
            ad = link->ad;
        }
        // Ads are destroyed on the main loop only, so this one outlives the call.
        if (ad) ad->Deliver(event, message);
    });
}

void InterstitialAd::Deliver(AdEvent event, const std::string& message) {
    OnEvent(event, message);
    // Reported before the handlers run, since one of them may destroy the ad and adUnitId_ with
    // it. For the same reason no member may be used after a handler returns.
    reporter_.Answer(AdEventName(event), event != AdEvent::FailedToLoad, {{"adUnit", adUnitId_}, {"message", message}});
    switch (event) {
        case AdEvent::Loaded: Run(handlers_.onAdLoaded); break;
        case AdEvent::FailedToLoad:
            if (auto handler = handlers_.onAdFailedToLoad) handler(message);
            break;
        case AdEvent::Opening: Run(handlers_.onAdOpening); break;
        case AdEvent::Closed: Run(handlers_.onAdClosed); break;
        case AdEvent::LeavingApplication: Run(handlers_.onAdLeavingApplication); break;
    }
}

}  // namespace platform
