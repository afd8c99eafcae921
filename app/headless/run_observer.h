// Watches a headless run through every observer the game, the engine and the platform offer:
// writes the trace lines (when a trace is open) and keeps the counts of the summary.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless/trace_writer.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/game_trace.h"
#include "platform/analytics/analytics.h"
#include "platform/log/log.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/service_observer.h"

namespace app::headless {

// "endless", "time", "bunny"; "mode N" for anything else.
std::string ModeName(int mode);

struct RunStats {
    struct Round {
        int mode = 0;
        int score = 0;           // its result as stored in the profile (the latest, if stored again)
        bool hasResult = false;  // false while it is still in play
    };
    std::vector<Round> rounds;  // each round that started, in order
    int shots = 0;
    int hits = 0;
    int bullseyes = 0;
    int errors = 0;  // error lines logged
    int warnings = 0;
    int roundsEndedUnseen = 0;  // rounds stopped whose main panel has not come up yet
};

class RunObserver final : public game::GameTraceSink,
                          public game::EventObserver,
                          public game::SoundObserver,
                          public platform::PrefObserver,
                          public platform::AnalyticsObserver,
                          public platform::ServiceObserver,
                          public platform::LogSink {
public:
    // trace may be null: then only the counts are kept. dataDir, when not empty, is written as
    // "$DATA" in logged text, so that runs in different folders give the same trace.
    RunObserver(TraceWriter* trace, std::string dataDir) : trace_(trace), dataDir_(std::move(dataDir)) {}

    void SetDataDir(std::string dataDir) { dataDir_ = std::move(dataDir); }
    // Written as "$CLOUD" in the services' texts, as the data directory is "$DATA".
    void SetCloudDir(std::string cloudDir) { cloudDir_ = std::move(cloudDir); }
    RunStats& stats() { return stats_; }
    const RunStats& stats() const { return stats_; }
    TraceWriter* trace() { return trace_; }

    // game::GameTraceSink
    void Score(int value, int points) override;
    void Popup(std::string_view text, glm::vec4 color) override;
    void Stones(int count) override;
    void Stars(int count) override;
    void TimerText(std::string_view text) override;
    void RoundStart(int mode) override;
    void RoundResult(int mode, int score) override;
    void RoundStop(int mode, int score) override;
    void Spawning(bool on) override;
    void Shot(glm::vec3 impulse, float drag) override;
    void TargetCreated(std::string_view entry, std::string_view move, int monster, bool star, glm::vec2 from,
                       glm::vec2 to) override;
    void BonusPlaced(std::string_view type, glm::vec2 pos) override;
    void Panel(std::string_view name, bool active) override;
    void File(std::string_view relativePath) override;

    // game::EventObserver
    void OnPublish(int eventNumber) override;
    // game::SoundObserver
    void OnSound(std::string_view op) override;
    // platform::PrefObserver
    void OnPrefSet(std::string_view key, const platform::PrefValue& value) override;
    void OnPrefFlush() override;
    // platform::AnalyticsObserver
    void OnAnalyticsEvent(std::string_view name, std::span<const platform::AnalyticsParam> params) override;
    // platform::ServiceObserver
    void OnService(const platform::ServiceReport& report) override;
    // platform::LogSink
    void Write(platform::LogLevel level, std::string_view text) override;

private:
    // The text with this run's folders and wall-clock stamps replaced by their names ($CLOUD,
    // $DATA, $STAMP); `text` itself when none occurs.
    std::string_view Redacted(std::string_view text);

    TraceWriter* trace_;
    std::string dataDir_;
    std::string cloudDir_;
    std::string redacted_;
    RunStats stats_;
    std::string scratch_;
};

}  // namespace app::headless
