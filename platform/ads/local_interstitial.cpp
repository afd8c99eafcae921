/*
 * Imitates an ad network with a timed load and a house ad. LoadAd numbers the attempt and waits on
 * a worker thread or by polling the clock from the main loop; Settle then raises the outcome as an
 * event. Raised events come back through OnEvent on the main loop, where loaded_ turns true and
 * showing_ turns false, so a load counts only once its event is delivered. Show uses up the loaded
 * ad and raises the events of its display.
 */
#include "platform/ads/local_interstitial.h"

#include <chrono>

#include "platform/clock/clock.h"

namespace platform {

LocalInterstitialAds::LocalInterstitialAds(LocalInterstitialSettings settings, MainLoopQueue& queue, const Clock& clock)
    : settings_(std::move(settings)), queue_(queue), clock_(clock) {}

LocalInterstitialAds::~LocalInterstitialAds() = default;

std::unique_ptr<InterstitialAd> LocalInterstitialAds::CreateInterstitial(std::string_view adUnitId) {
    reporter_.Call("CreateInterstitial", {{"adUnit", adUnitId}});
    return std::unique_ptr<InterstitialAd>(new LocalInterstitialAd(std::string(adUnitId), *this));
}

// The counter is shared by all ads of this maker: with three house ads, successive calls take 0,
// 1, 2, then 0 again. The empty check also keeps the modulo from dividing by zero.
HouseAd LocalInterstitialAds::NextHouseAd() {
    if (settings_.houseAds.empty()) return {};
    return settings_.houseAds[nextHouseAd_++ % settings_.houseAds.size()];
}

LocalInterstitialAd::LocalInterstitialAd(std::string adUnitId, LocalInterstitialAds& maker)
    : InterstitialAd(std::move(adUnitId), maker.queue_, maker.reporter_), maker_(maker) {}

LocalInterstitialAd::~LocalInterstitialAd() {
    {
        // Set under the mutex so that a worker about to wait cannot miss it. The joins below must
        // end while the members the workers use still exist.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void LocalInterstitialAd::LoadAd(const AdRequest& request) {
    KeepRequest(request);
    std::vector<ServiceField> fields{{"adUnit", adUnitId()}};
    for (const auto& [key, value] : request.extras) fields.push_back({key, value});
    reporter().Call("LoadAd", fields);

    loaded_ = false;
    const std::uint64_t attempt = ++attempt_;
    // Read on the main loop now: the online check and the fail setting belong to the game's side.
    const bool online = maker_.settings_.online && maker_.settings_.online();
    const bool fail = maker_.settings_.failLoads;
    const double delay = maker_.settings_.loadDelaySeconds;
    if (maker_.settings_.useWorkerThread) {
        workers_.emplace_back([this, attempt, delay, online, fail] {
            std::unique_lock lock(mutex_);
            // Gives the predicate's value: true when the ad is being destroyed, false when the
            // delay ran out.
            const bool stopped = wake_.wait_for(lock, std::chrono::duration<double>(delay), [this] { return stopping_; });
            if (stopped) return;
            lock.unlock();
            Settle(attempt, online, fail);
        });
    } else {
        // A delay of 0.5 s is 5,000,000 ticks of 100 ns.
        const auto due = maker_.clock_.NowTicks() + static_cast<std::int64_t>(delay * kTicksPerSecond);
        PollClock(attempt, due, online, fail);
    }
}

void LocalInterstitialAd::PollClock(std::uint64_t attempt, std::int64_t dueTicks, bool online, bool fail) {
    maker_.queue_.Post([this, alive = std::weak_ptr<bool>(alive_), attempt, dueTicks, online, fail] {
        // The weak pointer is tested first, because the ad and its attempt_ may be gone when the
        // task runs.
        if (alive.expired() || attempt != attempt_) return;
        if (maker_.clock_.NowTicks() < dueTicks) return PollClock(attempt, dueTicks, online, fail);
        Settle(attempt, online, fail);
    });
}

void LocalInterstitialAd::Settle(std::uint64_t attempt, bool online, bool fail) {
    // Attempt 1 ends here silently if attempt 2 began during the wait. Being offline outranks the
    // fail setting.
    if (attempt != attempt_) return;
    if (!online) {
        Raise(AdEvent::FailedToLoad, "Network Error");
    } else if (fail) {
        Raise(AdEvent::FailedToLoad, "No fill");
    } else {
        Raise(AdEvent::Loaded);
    }
}

void LocalInterstitialAd::OnEvent(AdEvent event, std::string_view) {
    if (event == AdEvent::Loaded) loaded_ = true;
    if (event == AdEvent::Closed) showing_ = false;
}

void LocalInterstitialAd::Show() {
    reporter().Call("Show", {{"adUnit", adUnitId()}, {"loaded", loaded_}});
    // showing_ holds until Closed is delivered, so another Show before that does nothing, even
    // with a new ad loaded.
    if (!loaded_ || showing_) return;
    loaded_ = false;  // an ad is shown once
    showing_ = true;
    Raise(AdEvent::Opening);
    if (!maker_.screens_) {
        // Nowhere to draw it: it closes at once, so the game's cycle goes on.
        Raise(AdEvent::Closed);
        return;
    }
    maker_.screens_->ShowHouseAd(maker_.NextHouseAd(), [this, alive = std::weak_ptr<bool>(alive_),
                                                         answered = std::make_shared<bool>(false)](HouseAdEnd end) {
        // Drops an answer that comes after the ad's destruction, and a second answer for the same
        // show.
        if (alive.expired() || *answered) return;
        *answered = true;
        if (end == HouseAdEnd::Clicked) Raise(AdEvent::LeavingApplication);
        Raise(AdEvent::Closed);
    });
}

}  // namespace platform
