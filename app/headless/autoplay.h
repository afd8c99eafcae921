// The built-in player of headless runs: it plays with a finger's inputs only (taps on buttons
// and pulls on the pouch) and from what is on screen (where the target, the bonus and the
// pouch are, whether the main or pause panel is up, whether a stone is still flying). It starts
// rounds from the main panel and aims each stone by solving the pull for the point it wants to
// hit, leading moving targets; its skill sets how far its aim wanders.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "app/headless/aim.h"
#include "app/headless/input_feed.h"

namespace engine {
class GameObject;
}

namespace game {
struct GameSceneRefs;
}

namespace app::headless {

// The bot's own generator (splitmix64): the game's generator is never drawn from, so that a
// run with the bot makes the same draws as the same inputs without it.
class BotRandom {
public:
    explicit BotRandom(std::uint64_t seed) : state_(seed) {}
    double Uniform();   // 0 ≤ u < 1
    double Gaussian();  // mean 0, deviation 1

private:
    std::uint64_t Next();
    std::uint64_t state_;
};

struct AutoplaySettings {
    float skill = 0.8f;           // 0 … 1
    float menuPause = 0.7f;       // seconds the main panel is looked at before Play
    float reclickAfter = 3.0f;    // a tap that changed nothing is tried again after this
    float settleSeconds = 0.45f;  // a target is watched this long before it is shot at
    float minPullSeconds = 0.2f;
    float maxPullSeconds = 0.3f;
    float pauseAfterShot = 0.25f;   // from the stone's end to the next press, at the least
    // Whenever it could shoot this long without a shot (a target up, the slingshot live), it
    // shoots at once as best it can, whatever else it would wait for.
    float patience = 2.5f;
    float aimSpread = 1.5f;         // world units of aim deviation at skill 0: 1.5 × (1 − skill)^0.8
    float targetFrontDepth = 0.5f;  // targets are aimed at this far in front of their centre
};

class Autoplay {
public:
    Autoplay(const game::GameSceneRefs& refs, AutoplaySettings settings, std::uint64_t seed, float frameSeconds);

    // Looks at the scene as the previous frame left it and feeds what it does for the next.
    void BeforeFrame(double time, InputFeed& feed);

    int pullsMade() const { return pulls_; }
    int clicksMade() const { return clicks_; }

private:
    struct Sample {
        double time;
        glm::vec3 position;
    };
    struct Track {
        const engine::GameObject* object = nullptr;
        double firstSeen = 0.0;
        double stillSince = -1.0;
        std::vector<Sample> samples;  // the latest last
    };
    struct PouchSample {
        double time;
        glm::vec2 screen;
    };

    void Observe(Track& track, const engine::GameObject* object, double time);
    const engine::GameObject* CurrentTarget() const;
    bool StoneInFlight(float planeZ) const;
    bool PouchSettled() const;
    // Where the tracked object will be `ahead` seconds after its latest sample; nothing while its
    // motion is changing too unevenly to be read.
    std::optional<glm::vec3> Predict(const Track& track, float ahead) const;
    void ReadLaunchModel();
    // `anyway`: shoots even at a motion it cannot read (where it is seen) or a point out of reach
    // (the nearest pull found).
    bool TryShoot(InputFeed& feed, const Track& track, float aimZ, bool anyway);

    const game::GameSceneRefs& refs_;
    AutoplaySettings settings_;
    BotRandom random_;
    float frameSeconds_;
    LaunchModel model_;
    bool modelRead_ = false;

    // Samples kept, by time: enough for the speed read over three stretches of 0.1 s.
    std::size_t samplesKept_ = 0;
    std::size_t pouchSamplesKept_ = 0;
    Track target_;
    Track bonus_;
    std::vector<PouchSample> pouchScreen_;  // the latest last
    double readySince_ = -1.0;  // since when it could have shot without shooting
    double retryAfter_ = -1.0;  // a shot found out of reach is looked for again from then
    double panelSince_ = -1.0;
    double lastClick_ = -1.0;
    bool clickedThisShowing_ = false;
    bool answeredConsent_ = false;
    double consentSince_ = -1.0;
    double overlaySince_ = -1.0;  // a service's own screen up since then; -1: none
    double lastStoneSeen_ = -1.0;
    int pulls_ = 0;
    int clicks_ = 0;
};

}  // namespace app::headless
