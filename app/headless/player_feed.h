// The inputs of a played run, as the headless and the window game both feed them to the scene:
// a script's or a replay's lines at their times, the autoplay's taps and pulls, and (in a window)
// the player's own pointer and back key. Every input is traced and recorded as it is fed.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless/input_feed.h"
#include "app/headless/script.h"

namespace engine {
class Scene;
class Session;
}  // namespace engine

namespace game {
struct GameSceneRefs;
}

namespace app::headless {

class OutputFile;
class RunObserver;

class PlayerFeed final : public InputFeed {
public:
    // record may be null. A pull's drag takes one step a frame, round(seconds / stepSeconds)
    // steps (the frame time of a headless run, the display's refresh period in a window).
    PlayerFeed(engine::Session& session, engine::Scene& scene, const game::GameSceneRefs& refs, RunObserver& observer,
               OutputFile* record, Script script, double stepSeconds);

    void Press(glm::vec2 position) override;
    void Move(glm::vec2 position) override;
    void Release() override;
    bool Click(std::string_view name) override;
    // Down now, up a frame later (a real key's own release is not needed).
    void KeyBack() override;
    void Pull(glm::vec2 drag, float seconds) override;
    bool Busy() const override { return !gestures_.empty(); }

    // Before frame `frame`: moves the gestures under way on by a step.
    void StepGestures(std::uint64_t frame);
    // Feeds the script's inputs that are due before frame `frame` (headless: by frame, with
    // FrameOfTime at the fixed frame time; a window: those whose time has come at `time`).
    // False once a quit line is reached.
    bool FeedScript(std::uint64_t frame, double time, bool byFrame);
    bool scriptDone() const { return nextInput_ >= script_.inputs.size(); }
    const Script& script() const { return script_; }
    // The record's last line, at the frame the run ended before.
    void RecordQuit();
    // What the feed's own warnings start with ("Headless: ", "Window: ").
    void SetLogPrefix(std::string prefix) { logPrefix_ = std::move(prefix); }

private:
    struct Gesture {
        enum class Type { Pull, KeyUp } type = Type::Pull;
        std::uint64_t start = 0;  // the press's frame
        glm::vec2 press{0.0f};
        glm::vec2 drag{0.0f};
        int steps = 0;
    };

    void Record(ScriptInput input);
    void TracePointer(std::string_view op, glm::vec2 position);
    void TraceKey(bool down);

    engine::Session& session_;
    engine::Scene& scene_;
    const game::GameSceneRefs& refs_;
    RunObserver& observer_;
    OutputFile* record_;
    Script script_;
    double stepSeconds_;
    std::size_t nextInput_ = 0;
    std::uint64_t frame_ = 0;
    std::vector<Gesture> gestures_;
    glm::vec2 pointer_{0.0f};
    std::string logPrefix_ = "Headless: ";
};

}  // namespace app::headless
